#include "DesignSystem/RadioDot.h"

#include "DesignSystem/ControlDrawing.h"
#include "DesignSystem/Palette.h"

#include <QPainter>
#include <cmath>

namespace quendle {

RadioDot::RadioDot(bool isOn, double size, QWidget* parent)
    : QWidget(parent)
    , m_isOn(isOn)
    , m_size(size)
{
    setFixedSize(int(std::ceil(size)), int(std::ceil(size)));
}

void RadioDot::setOn(bool isOn)
{
    if (isOn == m_isOn)
        return;
    m_isOn = isOn;
    update();
}

void RadioDot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(0, 0, m_size, m_size);
    const auto radius = m_size / 2;
    ControlDrawing::fillRounded(
        painter, circle, radius, m_isOn ? Palette::accent() : Palette::control());
    if (m_isOn)
        ControlDrawing::fillRounded(
            painter, QRectF(radius - 3, radius - 3, 6, 6), 3, Palette::systemWhite());
    else
        ControlDrawing::strokeInside(painter, circle, radius, 1, Palette::controlBorder());
}

} // namespace quendle
