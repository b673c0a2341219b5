#include "WindowActivation.h"

#include <QGuiApplication>
#include <QScopeGuard>
#include <QWindow>
#include <X11/Xlib.h>
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

namespace quendle {

namespace {

constexpr quint32 sourceApplication = 1;

// The offscreen platform answers to the X11 interface as well, without a connection.
QNativeInterface::QX11Application* x11()
{
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* platform = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return platform && platform->connection() ? platform : nullptr;
}

template <typename Reply> using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;
template <typename Reply> ReplyPtr<Reply> owned(Reply* reply)
{
    return { reply, &std::free };
}

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    const auto cookie = xcb_intern_atom(connection, 0, uint16_t(qstrlen(name)), name);
    const auto reply = owned(xcb_intern_atom_reply(connection, cookie, nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_window_t rootOf(xcb_connection_t* connection, xcb_window_t window)
{
    const auto reply
        = owned(xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
    return reply ? reply->root : xcb_window_t(XCB_WINDOW_NONE);
}

// The server's time as stamped on a property change of a window of our own, on a
// connection of its own so that the notification does not land in Qt's event queue.
std::optional<quint32> timeOfPropertyChange(const char* displayName)
{
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(displayName, &screenNumber);
    const auto disconnect = qScopeGuard([connection] { xcb_disconnect(connection); });
    if (xcb_connection_has_error(connection))
        return std::nullopt;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem)
        return std::nullopt;

    const xcb_window_t window = xcb_generate_id(connection);
    const uint32_t eventMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screens.data->root, 0, 0, 1, 1, 0,
        XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &eventMask);
    const xcb_atom_t property = atom(connection, "_QUENDLE_TIMESTAMP");
    xcb_change_property(
        connection, XCB_PROP_MODE_APPEND, window, property, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(connection);
    // The server answers at once; the wait ends with no event if the connection breaks.
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
        const auto owner = owned(event);
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY)
            return reinterpret_cast<xcb_property_notify_event_t*>(event)->time;
    }
    return std::nullopt;
}

void sendActiveWindowRequest(xcb_connection_t* connection, xcb_window_t window, quint32 time)
{
    const xcb_window_t root = rootOf(connection, window);
    if (root == XCB_WINDOW_NONE)
        return;
    const QWindow* focused = QGuiApplication::focusWindow();
    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom(connection, "_NET_ACTIVE_WINDOW");
    message.data.data32[0] = sourceApplication;
    message.data.data32[1] = time;
    message.data.data32[2]
        = focused ? xcb_window_t(focused->winId()) : xcb_window_t(XCB_WINDOW_NONE);
    xcb_send_event(connection, 0, root,
        XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
        reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
}

} // namespace

std::optional<quint32> WindowActivation::serverTime()
{
    QNativeInterface::QX11Application* platform = x11();
    if (!platform)
        return std::nullopt;
    Display* display = platform->display();
    return timeOfPropertyChange(display ? DisplayString(display) : nullptr);
}

void WindowActivation::bringToFront(QWindow& window, std::optional<quint32> eventTime)
{
    window.raise();
    window.requestActivate();
    QNativeInterface::QX11Application* platform = x11();
    if (!platform)
        return;
    const std::optional<quint32> time = eventTime ? eventTime : serverTime();
    // Sent on Qt's own connection, after the raise and the map of the window, so that the
    // window manager sees them in that order.
    sendActiveWindowRequest(
        platform->connection(), xcb_window_t(window.winId()), time.value_or(XCB_CURRENT_TIME));
}

} // namespace quendle
