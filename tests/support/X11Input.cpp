#include "support/X11Input.h"

#include "support/FinishTask.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QTest>
#include <QWidget>
// Xlib's macros clash with names of the headers above; it comes last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <xcb/xproto.h>

namespace quendle::test {

namespace {
Display* display()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

// Notes when the program's event handling reaches the change of one property of one window.
class PropertyChangeSeen final : public QAbstractNativeEventFilter {
public:
    PropertyChangeSeen(Window window, Atom property)
        : m_window(window)
        , m_property(property)
    {
        qGuiApp->installNativeEventFilter(this);
    }
    ~PropertyChangeSeen() override { qGuiApp->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if (type != "xcb_generic_event_t" || (event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto* change = static_cast<const xcb_property_notify_event_t*>(message);
        seen = seen || (change->window == m_window && change->atom == m_property);
        return false;
    }

    bool seen = false;

private:
    Window m_window;
    Atom m_property;
};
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
    // The server has handled the request after this, but focus can still move, hence the polling
    // below.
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
    // Root to root leaves the coordinates unchanged; only the child is wanted, and it is 0 where
    // no mapped window lies.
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
        // Xlib lists children bottom first, so appending keeps that order.
        for (unsigned i = 0; i < count; ++i)
            order.append(children[i]);
        XFree(children);
    }
    return order;
}

// The server answers requests and sends events in the order it got them, and the program takes
// its events in that order: the change of a property, asked for now, comes back after all of it.
bool X11Input::roundTrip(const QWidget& window)
{
    const auto id = Window(window.window()->winId());
    const Atom marker = XInternAtom(display(), "_QUENDLE_TEST_ROUND_TRIP", False);
    PropertyChangeSeen change(id, marker);
    const unsigned char value = 1;
    XChangeProperty(display(), id, marker, XA_INTEGER, 8, PropModeReplace, &value, 1);
    XFlush(display());
    if (!spinUntil([&] { return change.seen; }))
        return false;
    // What the events set off inside the program (an activation) is delivered in the same turn.
    QCoreApplication::processEvents();
    return true;
}

} // namespace quendle::test
