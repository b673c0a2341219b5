#pragma once

#include <QPainterPath>
#include <QRectF>

class QPainter;
class QColor;

namespace quendle {

// The program's mark: a handwritten loop and a text cursor, designed in a 60 by 60 box with y
// growing downward, fitted into any rectangle.
class LoopMark {
public:
    LoopMark() = delete;

    struct Paths {
        QPainterPath loop;
        QPainterPath cursor;
        double lineWidth = 0;
    };

    // The ink (the box 6...54 by 12...48 plus half a stroke on each side) fitted and centred in
    // `target`. With `yDown` false the paths are for a target whose y grows upward.
    static Paths paths(const QRectF& target, double strokeWidth, bool yDown);

    // Strokes both paths with round caps and joins. A zero or invalid line width draws nothing:
    // a zero-width pen would otherwise be a one-pixel hairline.
    static void stroke(
        QPainter& painter, const Paths& paths, const QColor& loopInk, const QColor& cursorInk);
};

} // namespace quendle
