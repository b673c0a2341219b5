#pragma once

#include <QPoint>

class QWidget;

namespace quendle::test {

// The X server's keyboard focus and pointer, for tests that must see what the desktop sees.
class X11Input {
public:
    X11Input() = delete;

    // The window that has the X input focus.
    static unsigned long inputFocus();
    // Gives a shown window the X input focus and waits until it has it; false when it never
    // does within three seconds.
    static bool focus(QWidget& window);
    // A left click at a point of the screen, as the user's mouse would make it.
    static void clickAt(const QPoint& global);
};

} // namespace quendle::test
