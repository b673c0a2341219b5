#pragma once

#include <QList>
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
    // does in the tests' generous deadline.
    static bool focus(QWidget& window);
    // A left click at a point of the screen, as the user's mouse would make it.
    static void clickAt(const QPoint& global);
    // The two halves of a click, which may happen at different points (a press that is dragged
    // off a button before it is let go).
    static void pressAt(const QPoint& global);
    static void releaseAt(const QPoint& global);
    // The top-level window that the X server finds at a point of the screen, as it would send a
    // click there (a window's input shape counts); 0 for the root window.
    static unsigned long topLevelAt(const QPoint& global);
    // Whether a click at the point would reach the widget's top-level window now: mapped,
    // placed, shaped and above the others there, in a window manager's frame or not.
    static bool clickReaches(const QWidget& window, const QPoint& global);
    // Waits until it would.
    static bool waitUntilClickReaches(const QWidget& window, const QPoint& global);
    // Whether the window manager is bypassed for the window (it is on every workspace and in no
    // taskbar or pager).
    static bool isOverrideRedirect(QWidget& window);
    // The top-level windows of the screen, bottom first.
    static QList<unsigned long> stackingOrder();
    // A round trip through the X server on the program's own connection, through one of its
    // shown windows: when it returns, the server has carried out every request the program made
    // before (a focus it asked for, a window it mapped), and the program has taken in every event
    // that came of them. A test that holds that something did not happen waits for this.
    static bool roundTrip(const QWidget& window);
};

} // namespace quendle::test
