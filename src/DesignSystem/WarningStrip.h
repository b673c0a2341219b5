#pragma once

#include <QWidget>

class QLabel;

namespace quendle {

// A full-width amber strip with a dot and a sentence that is always shown in full.
class WarningStrip : public QWidget {
    Q_OBJECT
public:
    explicit WarningStrip(const QString& text, QWidget* parent = nullptr);
    QLabel* textLabel() const { return m_text; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_text;
};

} // namespace quendle
