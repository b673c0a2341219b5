#pragma once

#include <QColor>

namespace quendle {

// Every colour the program draws itself. Each one is resolved to its light or dark variant at
// the moment it is read, from the desktop's colour scheme; nothing is cached, so a drawing
// follows a change of scheme the next time it draws. Every colour of a text reads at 4.5:1 or
// more on each surface of the windows (window, title bar, cards, controls, key caps and the
// tab bar's plate), in its scheme; so does system white on the accent.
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
    // Text in the accent's hue (links, the words the accent marks): the accent itself in the
    // light scheme, a lighter blue in the dark one, where the accent is dark enough to carry
    // white text.
    static QColor link();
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
