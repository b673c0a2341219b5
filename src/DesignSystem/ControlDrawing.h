#pragma once

#include <QColor>
#include <QRectF>

class QPainter;
class QWidget;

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

    // The keyboard's place: a line of the accent inside `ring`, drawn only while the keyboard
    // has put the focus on `control` (KeyboardFocus). A container draws it inside its own edge;
    // a control without room inside gets it around its shape (FocusRing).
    static void focusRing(
        QPainter& painter, const QWidget& control, const QRectF& ring, double radius);
    static constexpr double focusRingWidth = 2;
    // How far a ring drawn around a shape reaches beyond it: the line and a gap as wide.
    static constexpr double focusRingReach = 2 * focusRingWidth;
    static QRectF around(const QRectF& shape);
    // The ring inside an edge of that corner radius, apart from it by the same line and gap:
    // for a tile whose border shows something else (being chosen).
    static void focusRingInside(
        QPainter& painter, const QWidget& control, const QRectF& edge, double radius);

    // The opacity of a disabled control, unless its own description says otherwise.
    static constexpr double disabledOpacity = 0.4;
};

} // namespace quendle
