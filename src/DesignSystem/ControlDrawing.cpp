#include "DesignSystem/ControlDrawing.h"

#include "DesignSystem/KeyboardFocus.h"
#include "DesignSystem/Palette.h"

#include <QPainter>

namespace quendle {

void ControlDrawing::fillRounded(
    QPainter& painter, const QRectF& rect, double radius, const QColor& colour)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRoundedRect(rect, radius, radius);
}

void ControlDrawing::strokeInside(
    QPainter& painter, const QRectF& rect, double radius, double width, const QColor& colour)
{
    // Qt draws a pen of width 0 as a one-pixel line, so a zero width has to return early to draw
    // nothing.
    if (!(width > 0))
        return;
    const auto half = width / 2;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(colour, width));
    // A pen is centred on its path, so the path moves in by half the width. The radius shrinks
    // equally to keep the corners parallel: width 1 and radius 14 give an inset of 0.5 and a
    // radius of 13.5.
    painter.drawRoundedRect(rect.adjusted(half, half, -half, -half), std::max(0.0, radius - half),
        std::max(0.0, radius - half));
}

void ControlDrawing::shadow(
    QPainter& painter, const QRectF& rect, double radius, double blur, double dy, double opacity)
{
    if (!(opacity > 0))
        return;
    // Two layers stand in for the blur: the shape itself and a slightly larger, fainter one.
    const auto moved = rect.translated(0, dy);
    fillRounded(painter, moved.adjusted(-blur, -blur, blur, blur), radius + blur,
        Palette::systemBlack(opacity / 2));
    fillRounded(painter, moved, radius, Palette::systemBlack(opacity / 2));
}

void ControlDrawing::knob(QPainter& painter, const QRectF& rect, double shadowBlur, double border)
{
    const auto radius = rect.height() / 2;
    // The shadow comes first, since the opaque shape drawn next has to cover its middle.
    shadow(painter, rect, radius, shadowBlur, 1, 0.25);
    fillRounded(painter, rect, radius, Palette::systemWhite());
    strokeInside(painter, rect, radius, border, Palette::systemBlack(0.08));
}

void ControlDrawing::focusRing(
    QPainter& painter, const QWidget& control, const QRectF& ring, double radius)
{
    if (!KeyboardFocus::isShownOn(control))
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(1);
    strokeInside(painter, ring, radius, focusRingWidth, Palette::accent());
    painter.restore();
}

void ControlDrawing::focusRingInside(
    QPainter& painter, const QWidget& control, const QRectF& edge, double radius)
{
    const double inset = focusRingReach;
    focusRing(painter, control, edge.adjusted(inset, inset, -inset, -inset), radius - inset);
}

QRectF ControlDrawing::around(const QRectF& shape)
{
    return shape.adjusted(-focusRingReach, -focusRingReach, focusRingReach, focusRingReach);
}

} // namespace quendle
