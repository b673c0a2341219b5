#include "XcbConnection.h"

#include <cstdlib>
#include <memory>

namespace quendle {

XcbConnection::XcbConnection()
{
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    // xcb_connect does not return null on failure but a connection in an error state, which still
    // has to be released.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;
    }
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // DISPLAY may name a screen: ":0.1" gives screenNumber 1, so the iterator moves on once from
    // the first screen.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    m_connection = connection;
    m_root = screens.data->root;
}

XcbConnection::~XcbConnection()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

xcb_window_t XcbConnection::createHiddenWindow(uint32_t eventMask) const
{
    // The id is made on the client and the request is only queued, so the server may not know the
    // window yet when this returns; sync makes sure that it does.
    const xcb_window_t window = xcb_generate_id(m_connection);
    // An input-only window must have depth and border width 0. The value list holds one entry for
    // the one bit set in the mask.
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, m_root, 0, 0, 1, 1, 0,
        XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &eventMask);
    return window;
}

void XcbConnection::sync() const
{
    // The server handles requests in order, so the reply to this cheap one proves that the earlier
    // ones are done. The answer itself is dropped, and freeing null is harmless.
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

xcb_atom_t XcbConnection::atom(const char* name) const
{
    // The 0 lets the server create the atom if the name is new, so XCB_NONE means a failed
    // request.
    const auto cookie = xcb_intern_atom(m_connection, 0, uint16_t(qstrlen(name)), name);
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(m_connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : XCB_NONE;
}

QByteArray XcbConnection::atomName(xcb_atom_t atom) const
{
    const auto cookie = xcb_get_atom_name(m_connection, atom);
    const std::unique_ptr<xcb_get_atom_name_reply_t, decltype(&std::free)> reply(
        xcb_get_atom_name_reply(m_connection, cookie, nullptr), &std::free);
    if (!reply)
        return {};
    // The name in the reply has no terminating NUL, so its length must be passed.
    return QByteArray(
        xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()));
}

std::optional<XcbConnection::Property> XcbConnection::property(
    xcb_window_t window, xcb_atom_t property, xcb_atom_t type, bool remove) const
{
    // Replies are not bound by the request size, so one request reads even a large value.
    const auto cookie
        = xcb_get_property(m_connection, remove ? 1 : 0, window, property, type, 0, 0x1fffffff);
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(m_connection, cookie, nullptr), &std::free);
    if (!reply || reply->type == XCB_NONE)
        return std::nullopt;
    Property value;
    value.type = reply->type;
    value.format = reply->format;
    // The length is in bytes already, whatever the format.
    value.data = QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
        xcb_get_property_value_length(reply.get()));
    return value;
}

} // namespace quendle
