#pragma once

#include <QtGlobal>
#include <optional>

class QWindow;

namespace quendle {

// Brings one of the program's windows to the front with the keyboard focus, also when the
// request comes from a hotkey or from a second start rather than from a click in the program.
// On X11 a window manager refuses focus to a program that received no input on its own
// connection unless the program asks the standard way: a _NET_ACTIVE_WINDOW message to the
// root window that names the moment of the user's action.
class WindowActivation {
public:
    WindowActivation() = delete;

    // Raises the (already shown) window and asks for activation. `eventTime` is the X time of
    // the event that caused the request; without one the server's current time stands in.
    static void bringToFront(QWindow& window, std::optional<quint32> eventTime = std::nullopt);

    // The X server's time of this moment, read with a round trip of a property change; none
    // when the program does not run on X11.
    static std::optional<quint32> serverTime();
};

} // namespace quendle
