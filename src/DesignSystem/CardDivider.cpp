#include "DesignSystem/CardDivider.h"

#include "DesignSystem/Palette.h"

#include <QPainter>

namespace quendle {

CardDivider::CardDivider(QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CardDivider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const auto indent = layoutDirection() == Qt::LeftToRight ? 14 : 0;
    painter.fillRect(QRect(indent, 0, width() - 14, 1), Palette::hairline());
}

} // namespace quendle
