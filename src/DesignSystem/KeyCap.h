#pragma once

#include <QLabel>

namespace quendle {

// One key symbol in a small key cap.
class KeyCap : public QLabel {
    Q_OBJECT
public:
    explicit KeyCap(const QString& symbol, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace quendle
