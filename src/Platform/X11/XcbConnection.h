#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <xcb/xcb.h>

namespace quendle {

// A connection of our own to the X server named by DISPLAY, closed when it goes. Qt's own
// connection belongs to the GUI thread and may not exist at all (offscreen), so the platform
// services that talk to X directly open one of these.
class XcbConnection {
public:
    XcbConnection();
    ~XcbConnection();
    XcbConnection(const XcbConnection&) = delete;
    XcbConnection& operator=(const XcbConnection&) = delete;

    bool isValid() const { return m_connection != nullptr; }
    xcb_connection_t* get() const { return m_connection; }
    xcb_window_t root() const { return m_root; }

    // An unmapped window of our own, to own a selection or receive one's data.
    xcb_window_t createHiddenWindow(uint32_t eventMask = 0) const;
    // Waits until the server has handled every request sent so far.
    void sync() const;

    xcb_atom_t atom(const char* name) const;
    QByteArray atomName(xcb_atom_t atom) const;

    struct Property {
        xcb_atom_t type = XCB_NONE;
        int format = 0;
        QByteArray data;
    };
    // The whole value of a window's property; none when the window or the property is missing.
    std::optional<Property> property(xcb_window_t window, xcb_atom_t property,
        xcb_atom_t type = XCB_GET_PROPERTY_TYPE_ANY, bool remove = false) const;

private:
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = XCB_NONE;
};

} // namespace quendle
