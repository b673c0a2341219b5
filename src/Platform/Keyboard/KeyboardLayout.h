#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace quendle {

// What the current keyboard layout types for a key.
class KeyboardLayout {
public:
    virtual ~KeyboardLayout();

    // The text the key types without modifiers on the current layout, or nothing when the
    // key types nothing (a modifier key, say) or no layout can be read.
    virtual std::optional<QString> character(std::uint16_t virtualKeyCode) const = 0;
    // The key (virtual key code) that types this X keysym on the current layout, unshifted or
    // shifted, or nothing.
    virtual std::optional<std::uint16_t> keyTyping(std::uint32_t keysym) const = 0;
};

} // namespace quendle
