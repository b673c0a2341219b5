#pragma once

#include <QIcon>
#include <QImage>

namespace quendle {

// The status item's image in its four states. A Linux tray cannot tint a template image, so the
// states that would be templates are drawn in the palette's ink for the desktop's scheme.
class MenuBarIcon {
public:
    MenuBarIcon() = delete;

    enum class State { idle, recording, needsAttention, offline };

    static constexpr int width = 22;
    static constexpr int height = 16;

    // The 22 by 16 drawing at the given pixel ratio (its size in pixels is scaled, its device
    // pixel ratio set). A new image on every call, so colours are read anew.
    static QImage image(State state, qreal devicePixelRatio = 1);
    // The states whose drawing takes the panel's ink (the template images of other systems).
    static bool isTemplate(State state);
    // The image padded to a square, centred, as trays expect, at one and two pixels per point.
    static QIcon trayIcon(State state);

    // Draws one state into `rect` of a painter whose y grows downward.
    static void draw(QPainter& painter, State state, const QRectF& rect);
};

} // namespace quendle
