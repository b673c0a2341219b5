#pragma once

#include <cstdint>
#include <vector>

namespace quendle {

// The keyboard shortcuts the desktop itself has switched on, each as a macOS key code and the
// generic modifier masks of the macOS event flags (control 0x40000, shift 0x20000, option
// 0x80000, command 0x100000).
class DesktopShortcuts {
public:
    struct Shortcut {
        std::uint16_t keyCode;
        std::uint64_t modifierFlags;
    };

    virtual ~DesktopShortcuts();
    // Read anew at every call; nothing when the desktop's settings cannot be read.
    virtual std::vector<Shortcut> enabled() const = 0;
};

} // namespace quendle
