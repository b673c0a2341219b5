/*
 * Paints a fixed 14 by 14 box in one of two states, and repaints only when setOn() really changes
 * the state.
 */
#include "DesignSystem/CheckMark.h"

#include "DesignSystem/ControlDrawing.h"
#include "DesignSystem/Palette.h"

#include <QPainter>
#include <QPainterPath>

namespace quendle {

CheckMark::CheckMark(bool isOn, QWidget* parent)
    : QWidget(parent)
    , m_isOn(isOn)
{
    setFixedSize(14, 14);
}

void CheckMark::setOn(bool isOn)
{
    if (isOn == m_isOn)
        return;
    m_isOn = isOn;
    update();
}

void CheckMark::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, 14, 14);
    ControlDrawing::fillRounded(painter, box, 5, m_isOn ? Palette::accent() : Palette::control());
    if (!m_isOn) {
        ControlDrawing::strokeInside(painter, box, 5, 1, Palette::controlBorder());
        return;
    }
    // The check, bold and white, about the size of a 9-point glyph.
    QPainterPath check(QPointF(4, 7.3));
    // With the 1.8-wide round pen the stroke spans about 3.1 to 11.1 across and 3.7 to 10.5 down,
    // so it stays inside the box.
    check.lineTo(QPointF(6.2, 9.6));
    check.lineTo(QPointF(10.2, 4.6));
    // fillRounded() left the accent brush set, and drawPath() would fill the angle of the check
    // with it.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Palette::systemWhite(), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(check);
}

} // namespace quendle
