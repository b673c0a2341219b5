#pragma once

#include <compare>
#include <cstdint>

namespace quendle {

// A key pressed while exactly these modifiers are held: the virtual key code of the stored
// hotkeys and the generic modifier masks of the event flags (control 0x40000, shift 0x20000,
// option 0x80000, command 0x100000, Caps Lock 0x10000 for a hotkey made with it).
struct KeyCombination {
    std::uint16_t keyCode = 0;
    std::uint64_t modifierFlags = 0;

    auto operator<=>(const KeyCombination&) const = default;
};

} // namespace quendle
