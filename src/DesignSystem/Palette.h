#pragma once

#include <QColor>

namespace quendle {

// Every colour the program draws itself. Each one is resolved to its light or dark variant at
// the moment it is read, from the desktop's colour scheme; nothing is cached, so a drawing
// follows a change of scheme the next time it draws.
class Palette {
public:
    Palette() = delete;

    static bool isDark();

    static QColor ink();
    static QColor secondary();
    static QColor tertiary();
    static QColor window();
    static QColor titleBar();
    static QColor group();
    static QColor control();
    static QColor controlBorder();
    static QColor hairline();
    static QColor selection();
    static QColor track();
    static QColor sketchLines();
    static QColor desktop();
    static QColor hudMiniature();
    static QColor dockChrome();
    static QColor hud();
    static QColor hudEdge();
    static QColor accent();
    static QColor recording();
    static QColor success();
    static QColor warningInk();
    static QColor warningBackground();
    static QColor warningDot();
    // The logo keeps its light look on a dark desktop.
    static QColor markInk();
    static QColor markTile();

    // The plain white and black of the drawing system, not the warm ones of the palette.
    static QColor systemWhite(double opacity = 1);
    static QColor systemBlack(double opacity = 1);
};

} // namespace quendle
