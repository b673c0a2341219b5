#pragma once

#include <QWidget>

namespace quendle {

// The hairline between two rows of a card, indented on the leading side.
class CardDivider : public QWidget {
    Q_OBJECT
public:
    explicit CardDivider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace quendle
