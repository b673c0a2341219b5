#include "HUD/OverlayPlacement.h"

#include <algorithm>

namespace quendle {

std::optional<OverlayPlacement::Screen> OverlayPlacement::screenAt(
    const QPointF& pointer, const QList<Screen>& screens)
{
    if (screens.isEmpty())
        return std::nullopt;
    const auto under = std::find_if(screens.begin(), screens.end(),
        [&](const Screen& screen) { return screen.frame.contains(pointer); });
    return under != screens.end() ? *under : screens.first();
}

std::optional<QPointF> OverlayPlacement::origin(
    HUDPosition position, const QPointF& pointer, const QList<Screen>& screens, const QSizeF& size)
{
    const auto screen = screenAt(pointer, screens);
    if (!screen || position == HUDPosition::off)
        return std::nullopt;
    const auto& area = screen->available;
    QPointF corner;
    if (position == HUDPosition::aboveDock)
        corner = QPointF(
            area.center().x() - size.width() / 2, area.bottom() - aboveBottom - size.height());
    else
        corner = QPointF(pointer.x() - size.width() / 2, pointer.y() + belowPointer);
    return clamp(corner, size, area);
}

QPointF OverlayPlacement::clamp(const QPointF& origin, const QSizeF& size, const QRectF& within)
{
    const auto x = std::min(
        std::max(origin.x(), within.left() + margin), within.right() - size.width() - margin);
    // The top limit is applied last and wins when the panel is too tall: height 100 in an area
    // from 0 to 80 gives y = 8.
    const auto y = std::max(
        std::min(origin.y(), within.bottom() - size.height() - margin), within.top() + margin);
    return QPointF(x, y);
}

QRectF OverlayPlacement::resized(
    const QRectF& frame, const QSizeF& size, const std::optional<QRectF>& within)
{
    // Growth goes upward: with the bottom at 500, going from height 30 to 70 moves the top from
    // 470 to 430.
    QPointF corner(frame.center().x() - size.width() / 2, frame.bottom() - size.height());
    if (within)
        corner = clamp(corner, size, *within);
    return QRectF(corner, size);
}

} // namespace quendle
