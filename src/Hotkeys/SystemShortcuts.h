#pragma once

#include "Hotkeys/Hotkey.h"

#include <memory>
#include <vector>

namespace quendle {

class DesktopShortcuts;

// Whether a hotkey collides with a keyboard shortcut of the desktop itself: one its settings
// have switched on, or one another program of the session already holds (the X server refuses
// the program that combination). Caps Lock and fn are never part of one.
class SystemShortcuts {
public:
    SystemShortcuts() = delete;

    // The desktop is asked anew at every call.
    static bool conflict(const Hotkey& hotkey);

    // Where the desktop's shortcuts come from; null puts the desktop's own back.
    static void setSource(std::shared_ptr<DesktopShortcuts> source);
};

} // namespace quendle
