#include "X11GrabbedShortcuts.h"

#include "Platform/Keyboard/X11KeyMap.h"
#include "Platform/Keyboard/X11ModifierMasks.h"
#include "Platform/Keyboard/X11ProgramGrabs.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <memory>
#include <vector>
#include <xcb/xcb.h>

namespace quendle {

namespace {

constexpr std::uint64_t fnFlag = 0x800000, capsLockFlag = 0x10000;

// Every grab is asked for before any answer is read; those that were granted are let go.
bool anyRefused(Display* display, const std::set<X11KeyGrab>& grabs)
{
    xcb_connection_t* connection = XGetXCBConnection(display);
    const xcb_window_t root = DefaultRootWindow(display);
    std::vector<std::pair<X11KeyGrab, xcb_void_cookie_t>> requests;
    for (const X11KeyGrab& grab : grabs) {
        if (!X11ProgramGrabs::holds(grab))
            requests.emplace_back(grab,
                xcb_grab_key_checked(connection, 0, root, grab.state, grab.keyCode,
                    XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
    bool refused = false;
    for (const auto& [grab, cookie] : requests) {
        if (xcb_generic_error_t* error = xcb_request_check(connection, cookie)) {
            refused = true;
            free(error);
            continue;
        }
        xcb_ungrab_key(connection, grab.keyCode, root, grab.state);
    }
    xcb_flush(connection);
    return refused;
}

} // namespace

std::vector<DesktopShortcuts::Shortcut> X11GrabbedShortcuts::enabled() const
{
    return {};
}

bool X11GrabbedShortcuts::uses(const Shortcut& combination) const
{
    if (combination.modifierFlags & (fnFlag | capsLockFlag))
        return false;
    const std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
    if (!display)
        return false;
    const X11KeyMap keyMap = X11KeyMap::read(display.get());
    const std::set<X11KeyGrab> grabs
        = X11KeyGrab::forCombination({ combination.keyCode, combination.modifierFlags }, keyMap,
            X11ModifierMasks::read(display.get(), keyMap));
    const auto programGrabs = X11ProgramGrabs::lock();
    return anyRefused(display.get(), grabs);
}

} // namespace quendle
