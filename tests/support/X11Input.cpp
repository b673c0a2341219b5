#include "support/X11Input.h"

#include "support/FinishTask.h"

#include <QGuiApplication>
#include <QTest>
#include <QWidget>
// Xlib's macros clash with names of the headers above; it comes last.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace quendle::test {

namespace {
Display* display()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}
} // namespace

unsigned long X11Input::inputFocus()
{
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display(), &focus, &revert);
    return focus;
}

bool X11Input::focus(QWidget& window)
{
    const auto id = Window(window.winId());
    XSetInputFocus(display(), id, RevertToParent, CurrentTime);
    XSync(display(), False);
    return QTest::qWaitFor([&] { return inputFocus() == id; }, generousDeadlineMs);
}

void X11Input::clickAt(const QPoint& global)
{
    pressAt(global);
    releaseAt(global);
}

void X11Input::pressAt(const QPoint& global)
{
    XTestFakeMotionEvent(display(), -1, global.x(), global.y(), CurrentTime);
    XTestFakeButtonEvent(display(), 1, True, CurrentTime);
    XFlush(display());
}

void X11Input::releaseAt(const QPoint& global)
{
    XTestFakeMotionEvent(display(), -1, global.x(), global.y(), CurrentTime);
    XTestFakeButtonEvent(display(), 1, False, CurrentTime);
    XFlush(display());
}

unsigned long X11Input::topLevelAt(const QPoint& global)
{
    const Window root = DefaultRootWindow(display());
    int x = 0;
    int y = 0;
    Window child = 0;
    XTranslateCoordinates(display(), root, root, global.x(), global.y(), &x, &y, &child);
    return child;
}

// Down from the root through the windows the X server finds at the point: a window manager's
// frame holds the window it manages.
bool X11Input::clickReaches(const QWidget& window, const QPoint& global)
{
    const auto id = Window(window.window()->winId());
    const Window root = DefaultRootWindow(display());
    for (Window above = root;;) {
        int x = 0;
        int y = 0;
        Window child = 0;
        XTranslateCoordinates(display(), root, above, global.x(), global.y(), &x, &y, &child);
        if (child == id)
            return true;
        if (child == 0)
            return false;
        above = child;
    }
}

bool X11Input::waitUntilClickReaches(const QWidget& window, const QPoint& global)
{
    return spinUntil([&] { return clickReaches(window, global); });
}

bool X11Input::isOverrideRedirect(QWidget& window)
{
    XWindowAttributes attributes {};
    return XGetWindowAttributes(display(), Window(window.winId()), &attributes)
        && attributes.override_redirect;
}

QList<unsigned long> X11Input::stackingOrder()
{
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    QList<unsigned long> order;
    if (XQueryTree(display(), DefaultRootWindow(display()), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i)
            order.append(children[i]);
        XFree(children);
    }
    return order;
}

} // namespace quendle::test
