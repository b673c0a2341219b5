/*
 * Draws a one-pixel line that leaves a gap on the leading side.
 */
#include "DesignSystem/CardDivider.h"

#include "DesignSystem/Palette.h"

#include <QPainter>

namespace quendle {

CardDivider::CardDivider(QWidget* parent)
    : CardDivider(14, parent)
{
}

CardDivider::CardDivider(int indent, QWidget* parent)
    : QWidget(parent)
    , m_indent(indent)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CardDivider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const auto indent = layoutDirection() == Qt::LeftToRight ? m_indent : 0;
    // The line's length is the same in both directions; only its start moves. With a width of 300
    // and an indent of 14 it covers 14 to 300 left to right, and 0 to 286 right to left.
    painter.fillRect(QRect(indent, 0, width() - m_indent, 1), Palette::hairline());
}

} // namespace quendle
