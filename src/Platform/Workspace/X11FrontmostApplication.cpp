/*
 * Names the active application by asking the X server in steps: the root window gives the active
 * window, whose properties give the desktop-file id or else the class. Each call opens its own
 * connection, closed on return, and any step that finds nothing leads to the fallback or to no
 * value.
 */
#include "X11FrontmostApplication.h"

#include "Platform/X11/XcbConnection.h"

#include <QByteArrayList>

namespace quendle {

namespace {

std::optional<xcb_window_t> activeWindow(const XcbConnection& x)
{
    const auto value = x.property(x.root(), x.atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
    // A property of another type comes back with no data, so the size is checked before a window
    // id is read from it.
    if (!value || value->data.size() < qsizetype(sizeof(xcb_window_t)))
        return std::nullopt;
    const auto window = *reinterpret_cast<const xcb_window_t*>(value->data.constData());
    // A window manager may set the property to None when no window has the focus.
    return window == XCB_NONE ? std::nullopt : std::optional(window);
}

std::optional<QString> desktopFileId(const XcbConnection& x, xcb_window_t window)
{
    const auto value = x.property(window, x.atom("_GTK_APPLICATION_ID"), x.atom("UTF8_STRING"));
    if (!value || value->data.isEmpty())
        return std::nullopt;
    return QString::fromUtf8(value->data);
}

// WM_CLASS holds the instance name and then the class name, each ending in a NUL.
std::optional<QString> windowClass(const XcbConnection& x, xcb_window_t window)
{
    const auto value = x.property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
    if (!value)
        return std::nullopt;
    const QByteArrayList names = value->data.split('\0');
    // The class is tried before the instance: "xterm\0XTerm\0" splits into "xterm", "XTerm" and an
    // empty part, so index 1 gives "XTerm". The instance serves only when the class is missing or
    // empty.
    for (int index : { 1, 0 }) {
        if (index < names.size() && !names[index].isEmpty())
            return QString::fromLatin1(names[index]);
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> X11FrontmostApplication::identifier()
{
    const XcbConnection x;
    if (!x.isValid())
        return std::nullopt;
    const auto window = activeWindow(x);
    if (!window)
        return std::nullopt;
    if (auto id = desktopFileId(x, *window))
        return id;
    return windowClass(x, *window);
}

} // namespace quendle
