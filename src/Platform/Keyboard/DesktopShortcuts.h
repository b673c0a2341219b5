#pragma once

#include <cstdint>
#include <vector>

namespace quendle {

// The keyboard shortcuts the desktop itself has switched on, each as a virtual key code and the
// generic modifier masks of the event flags (control 0x40000, shift 0x20000, option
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
    // Whether the desktop uses this key with exactly these modifiers; by default, whether one
    // of the enabled shortcuts is it.
    virtual bool uses(const Shortcut& combination) const;
};

} // namespace quendle
