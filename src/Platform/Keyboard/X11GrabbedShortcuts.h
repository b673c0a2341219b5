#pragma once

#include "Platform/Keyboard/DesktopShortcuts.h"

namespace quendle {

// The shortcuts that another program of the X session holds as passive key grabs: the window
// manager's and the desktop's own, whichever desktop runs. X cannot list them, but it refuses
// a grab of a combination that another client holds (BadAccess), so a combination is tried:
// grabbed and let go at once on a connection of its own, in every lock state, as the hotkey
// tap would grab it. A grab that the program itself holds is its own, not the desktop's.
class X11GrabbedShortcuts final : public DesktopShortcuts {
public:
    // Nothing: X has no list of the grabs.
    std::vector<Shortcut> enabled() const override;
    // False without an X server, and for fn and Caps Lock, which no desktop shortcut has.
    bool uses(const Shortcut& combination) const override;
};

} // namespace quendle
