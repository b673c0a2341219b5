#pragma once

#include "Platform/Keyboard/KeyboardLayout.h"

namespace quendle {

// The X server's keymap through xkbcommon, in the layout group that is active at the moment of
// the call. Without an X server it knows no layout.
class XkbKeyboardLayout final : public KeyboardLayout {
public:
    std::optional<QString> character(std::uint16_t virtualKeyCode) const override;
    std::optional<std::uint16_t> keyTyping(std::uint32_t keysym) const override;
};

} // namespace quendle
