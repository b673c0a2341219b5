#pragma once

#include "Hotkeys/Hotkey.h"

#include <memory>
#include <vector>

namespace quendle {

class DesktopShortcuts;

// Whether a hotkey collides with a keyboard shortcut the desktop itself has switched on.
class SystemShortcuts {
public:
    SystemShortcuts() = delete;

    struct Shortcut {
        std::uint16_t keyCode;
        ModifierKindSet modifiers;
    };

    // The desktop's settings are read at every call.
    static bool conflict(const Hotkey& hotkey);

    // Where the desktop's shortcuts come from; null puts the desktop's own back.
    static void setSource(std::shared_ptr<DesktopShortcuts> source);

private:
    static std::vector<Shortcut> reserved();
};

} // namespace quendle
