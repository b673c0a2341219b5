#pragma once

#include "Hotkeys/ModifierKey.h"

#include <array>
#include <cstdint>
#include <utility>

namespace quendle {

// Reads the held modifier keys out of a keyboard event's flags (the flag layout of the stored
// hotkeys, which the keyboard tap produces from the X server's state). Safe from any thread.
class ModifierReader {
public:
    ModifierReader() = delete;

    using DeviceBit = std::pair<std::uint64_t, ModifierKey>;
    static const std::array<DeviceBit, 8>& deviceBits();

    static ModifierSet modifiers(std::uint64_t flags);
    // The generic masks of these kinds, with the secondary-function bit for fn and the
    // caps-lock bit for Caps Lock.
    static std::uint64_t genericFlags(const ModifierKindSet& kinds);
};

} // namespace quendle
