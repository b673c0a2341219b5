#pragma once

#include "Hotkeys/ModifierKey.h"

#include <array>
#include <cstdint>
#include <utility>

namespace quendle {

// Reads the held modifier keys out of a keyboard event's flags (the macOS flag layout, which
// the keyboard tap produces from the X server's state). Safe from any thread.
class ModifierReader {
public:
    ModifierReader() = delete;

    using DeviceBit = std::pair<std::uint64_t, ModifierKey>;
    static const std::array<DeviceBit, 8>& deviceBits();

    static ModifierSet modifiers(std::uint64_t flags);
};

} // namespace quendle
