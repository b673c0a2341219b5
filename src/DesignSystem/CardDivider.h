#pragma once

#include <QWidget>

namespace quendle {

// The hairline between two rows of a card, indented on the leading side; with no indent, a
// rule across the whole width.
class CardDivider : public QWidget {
    Q_OBJECT
public:
    explicit CardDivider(QWidget* parent = nullptr);
    explicit CardDivider(int indent, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_indent = 14;
};

} // namespace quendle
