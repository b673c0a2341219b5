#pragma once

#include "HUD/HUDPosition.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <optional>

namespace quendle {

// Where the overlay goes, in Qt's screen coordinates (y grows downward). Pure, so that every
// case is tested without a screen.
class OverlayPlacement {
public:
    OverlayPlacement() = delete;

    struct Screen {
        QRectF frame;
        // The part not covered by panels and docks.
        QRectF available;
    };

    static constexpr double margin = 8;
    static constexpr double aboveBottom = 24;
    static constexpr double belowPointer = 28;

    // The top-left corner for a panel of `size`: above the bottom of the pointer's screen or
    // under the pointer, kept inside the screen. None when it stays where it is (position `off`,
    // or no screen at all). Without a screen under the pointer the first screen is used.
    // The screen under the pointer, else the first; none without screens.
    static std::optional<Screen> screenAt(const QPointF& pointer, const QList<Screen>& screens);
    static std::optional<QPointF> origin(HUDPosition position, const QPointF& pointer,
        const QList<Screen>& screens, const QSizeF& size);
    // Keeps `margin` from every edge of `within`; when the panel does not fit, its left and top
    // edges stay on screen.
    static QPointF clamp(const QPointF& origin, const QSizeF& size, const QRectF& within);
    // The frame for a new size that keeps the horizontal centre and the bottom edge of `frame`,
    // clamped into `within` when the panel is on a screen.
    static QRectF resized(
        const QRectF& frame, const QSizeF& size, const std::optional<QRectF>& within);
};

} // namespace quendle
