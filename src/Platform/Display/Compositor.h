#pragma once

namespace quendle {

// Whether the desktop blends translucent windows with what lies below them.
class Compositor {
public:
    Compositor() = delete;

    // On X11: a compositing manager owns the _NET_WM_CM_S<screen> selection. Other platforms
    // (the offscreen one of the tests, Wayland) always composite.
    static bool isRunning();
};

} // namespace quendle
