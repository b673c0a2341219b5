/*
 * Checks how the frontmost application is named from X11 window properties. A helper writes those
 * properties over its own connection and points _NET_ACTIVE_WINDOW on the root window at its
 * hidden window; the reader must then find the name through the root. Properties are set before
 * the window is announced, and each write is synced so that the reader's next query sees it.
 */
#include "Platform/Workspace/X11FrontmostApplication.h"
#include "Platform/X11/XcbConnection.h"

#include <cstdlib>
#include <gmock/gmock.h>

using namespace quendle;

namespace {

// Plays the window manager: a window with the given properties, named as the active one.
class ActiveWindow {
public:
    ActiveWindow()
        : m_window(m_x.createHiddenWindow())
    {
    }
    ~ActiveWindow()
    {
        // Root window properties outlive the client that set them, so a later test would find a
        // dead window named as active. The flush sends the queued requests before the connection
        // closes.
        xcb_delete_property(m_x.get(), m_x.root(), m_x.atom("_NET_ACTIVE_WINDOW"));
        xcb_destroy_window(m_x.get(), m_window);
        xcb_flush(m_x.get());
    }

    void setProperty(const char* name, const char* type, const QByteArray& value)
    {
        xcb_change_property(m_x.get(), XCB_PROP_MODE_REPLACE, m_window, m_x.atom(name),
            m_x.atom(type), 8, uint32_t(value.size()), value.constData());
        m_x.sync();
    }
    void announce(bool active = true)
    {
        // An inactive state is a property holding XCB_NONE, which must read the same as no
        // property at all.
        const xcb_window_t value = active ? m_window : XCB_NONE;
        xcb_change_property(m_x.get(), XCB_PROP_MODE_REPLACE, m_x.root(),
            m_x.atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32, 1, &value);
        m_x.sync();
    }

private:
    // Must stay ahead of m_window, whose initialiser creates the window on this connection.
    XcbConnection m_x;
    xcb_window_t m_window = XCB_NONE;
};

TEST(FrontmostApplicationX11Test, NamesTheActiveWindowsApplication)
{
    X11FrontmostApplication frontmost;
    EXPECT_EQ(frontmost.identifier(), std::nullopt) << "no window manager, no active window";

    ActiveWindow window;
    // WM_CLASS holds instance and class, each ended by a null byte: 21 + 1 + 14 + 1 = 37. The
    // explicit length keeps QByteArray from stopping at the first null.
    window.setProperty(
        "WM_CLASS", "STRING", QByteArray("gnome-terminal-server\0Gnome-terminal\0", 37));
    window.announce();
    EXPECT_EQ(frontmost.identifier(), QStringLiteral("Gnome-terminal"));

    // WM_CLASS is still set, so this shows that the GTK id wins over the class.
    window.setProperty("_GTK_APPLICATION_ID", "UTF8_STRING", "org.gnome.Terminal");
    EXPECT_EQ(frontmost.identifier(), QStringLiteral("org.gnome.Terminal"));

    window.announce(false);
    EXPECT_EQ(frontmost.identifier(), std::nullopt);
}

TEST(FrontmostApplicationX11Test, FallsBackToTheInstanceNameWithoutAClass)
{
    ActiveWindow window;
    window.setProperty("WM_CLASS", "STRING", QByteArray("scratchpad\0\0", 12));
    window.announce();
    EXPECT_EQ(X11FrontmostApplication().identifier(), QStringLiteral("scratchpad"));
}

} // namespace
