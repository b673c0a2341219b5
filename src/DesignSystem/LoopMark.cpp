#include "DesignSystem/LoopMark.h"

#include <QColor>
#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cmath>

namespace quendle {

namespace {
QPainterPath designLoop()
{
    QPainterPath loop(QPointF(6, 44));
    loop.cubicTo(QPointF(16, 44), QPointF(24, 40), QPointF(30, 30));
    loop.cubicTo(QPointF(35, 22), QPointF(40, 15), QPointF(34, 13));
    loop.cubicTo(QPointF(27, 11), QPointF(22, 22), QPointF(30, 31));
    loop.cubicTo(QPointF(35, 37), QPointF(40, 44), QPointF(47, 44));
    return loop;
}

QPainterPath designCursor()
{
    QPainterPath cursor(QPointF(54, 34));
    cursor.lineTo(QPointF(54, 48));
    return cursor;
}

constexpr double inkWidth = 48;
constexpr double inkHeight = 36;
constexpr double designCentre = 30;
} // namespace

LoopMark::Paths LoopMark::paths(const QRectF& target, double strokeWidth, bool yDown)
{
    const auto scale = std::min(
        target.width() / (inkWidth + strokeWidth), target.height() / (inkHeight + strokeWidth));
    QTransform transform;
    transform.translate(target.center().x(), target.center().y());
    transform.scale(scale, yDown ? scale : -scale);
    transform.translate(-designCentre, -designCentre);
    return { transform.map(designLoop()), transform.map(designCursor()), strokeWidth * scale };
}

void LoopMark::stroke(
    QPainter& painter, const Paths& paths, const QColor& loopInk, const QColor& cursorInk)
{
    if (!(paths.lineWidth > 0) || !std::isfinite(paths.lineWidth))
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    QPen pen(loopInk, paths.lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.drawPath(paths.loop);
    pen.setColor(cursorInk);
    painter.setPen(pen);
    painter.drawPath(paths.cursor);
    painter.restore();
}

} // namespace quendle
