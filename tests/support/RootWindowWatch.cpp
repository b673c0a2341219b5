/*
 * Watches the X server over an xcb connection separate from Qt's, so a test can check from outside
 * what its windows did. The constructor selects events and makes a tiny helper window. Queries
 * such as stackingOrder() are then plain round trips, while awaitClientMessage() and serverTime()
 * both read the connection's one event queue. Either drops the events it doesn't want, so a client
 * message that arrives before a serverTime() call is gone afterwards.
 */
#include "RootWindowWatch.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <algorithm>
#include <cstdlib>
#include <memory>

namespace quendle::test {

namespace {
// xcb allocates replies and events with malloc, so they must go back through free, not delete.
struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <typename T> using Owned = std::unique_ptr<T, FreeDeleter>;
} // namespace

RootWindowWatch::RootWindowWatch()
{
    // On failure xcb_connect gives back an error object, not null, so the destructor can
    // disconnect in either case; isConnected() tells which it was.
    m_connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(m_connection))
        return;
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    const uint32_t rootMask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &rootMask);
    m_stampWindow = xcb_generate_id(m_connection);
    const uint32_t stampMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // Input-only and never mapped, so it shows nothing; it exists to raise property events for
    // serverTime().
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_stampWindow, m_root, 0, 0, 1, 1, 0,
        XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &stampMask);
    // A round trip, so the root window's mask holds before the test goes on.
    Owned<xcb_get_input_focus_reply_t>(
        xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

RootWindowWatch::~RootWindowWatch()
{
    xcb_disconnect(m_connection);
}

bool RootWindowWatch::isConnected() const
{
    return !xcb_connection_has_error(m_connection);
}

xcb_atom_t RootWindowWatch::atom(const char* name)
{
    const Owned<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, uint16_t(qstrlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::optional<RootWindowWatch::ClientMessage> RootWindowWatch::awaitClientMessage(
    const char* type, int timeoutMs)
{
    const xcb_atom_t wanted = atom(type);
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        while (const Owned<xcb_generic_event_t> event { xcb_poll_for_event(m_connection) }) {
            // The mask strips the bit that marks an event sent by a client: 161 & 0x7f is 33,
            // XCB_CLIENT_MESSAGE.
            if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
                continue;
            const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event.get());
            if (message->type != wanted)
                continue;
            ClientMessage found;
            found.window = message->window;
            for (int i = 0; i < 5; ++i)
                found.data[i] = message->data.data32[i];
            return found;
        }
        // Qt gets up to 10 ms per round, since the awaited message may depend on events it has yet
        // to handle.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return std::nullopt;
}

std::vector<xcb_window_t> RootWindowWatch::stackingOrder()
{
    const Owned<xcb_query_tree_reply_t> reply(
        xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr));
    if (!reply)
        return {};
    const xcb_window_t* children = xcb_query_tree_children(reply.get());
    return { children, children + xcb_query_tree_children_length(reply.get()) };
}

long RootWindowWatch::stackingPosition(xcb_window_t window)
{
    const std::vector<xcb_window_t> order = stackingOrder();
    const auto found = std::find(order.begin(), order.end(), window);
    return found == order.end() ? -1 : long(found - order.begin());
}

bool RootWindowWatch::isViewable(xcb_window_t window)
{
    const Owned<xcb_get_window_attributes_reply_t> reply(xcb_get_window_attributes_reply(
        m_connection, xcb_get_window_attributes(m_connection, window), nullptr));
    // A mapped window under an unmapped parent is not viewable; a window that is gone gives no
    // reply and so false.
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

quint32 RootWindowWatch::serverTime()
{
    const xcb_atom_t property = atom("_QUENDLE_TEST_STAMP");
    // Appending zero bytes leaves the property's content as it was, yet the server still sends a
    // PropertyNotify stamped with its time.
    xcb_change_property(m_connection, XCB_PROP_MODE_APPEND, m_stampWindow, property,
        XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(m_connection);
    // Blocks without a timeout; a null event means the connection broke, and the result is then 0.
    while (const Owned<xcb_generic_event_t> event { xcb_wait_for_event(m_connection) }) {
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY)
            return reinterpret_cast<const xcb_property_notify_event_t*>(event.get())->time;
    }
    return 0;
}

} // namespace quendle::test
