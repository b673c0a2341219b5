#include "StatusDot.h"

#include <QPainter>

namespace quendle {

StatusDot::StatusDot(TextColour::Member colour, QWidget* parent)
    : QWidget(parent)
    , m_colour(colour)
{
    setFixedSize(7, 7);
}

void StatusDot::setColour(TextColour::Member colour)
{
    if (m_colour == colour)
        return;
    m_colour = colour;
    update();
}

void StatusDot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_colour());
    painter.drawEllipse(QRectF(rect()));
}

} // namespace quendle
