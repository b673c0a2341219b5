#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace quendle {

// The shapes every shared control is drawn from.
class ControlDrawing {
public:
    ControlDrawing() = delete;

    static void fillRounded(
        QPainter& painter, const QRectF& rect, double radius, const QColor& colour);
    // A border inside the shape, so that it never reaches beyond it. A zero width draws nothing.
    static void strokeInside(
        QPainter& painter, const QRectF& rect, double radius, double width, const QColor& colour);
    // A soft shadow under a rounded shape: offset down by `dy`, spread by `blur`.
    static void shadow(QPainter& painter, const QRectF& rect, double radius, double blur, double dy,
        double opacity);
    // A round knob in system white with its shadow and, when given, a thin border.
    static void knob(QPainter& painter, const QRectF& rect, double shadowBlur, double border);
};

} // namespace quendle
