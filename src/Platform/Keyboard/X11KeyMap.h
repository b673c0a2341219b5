#pragma once

#include "Platform/Keyboard/X11KeyCodes.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>

typedef struct _XDisplay Display;

namespace quendle {

// What each X key stands for on the keyboard layout in use, as the hotkeys read keys. A key
// that types a modifier, Caps Lock, Escape, Backspace, Tab or Return on the first level of the
// layout is named by that keysym, wherever it sits: Control on the Caps Lock key under
// ctrl:nocaps, Escape there under caps:escape, Backspace in Colemak. Every other key is named
// by its position (X11KeyCodes), so that a letter hotkey stays on its key whatever the layout
// types there; a key whose position names one of those keys but which types something else
// stands for nothing.
class X11KeyMap {
public:
    // Every key by its position, as on a US keyboard.
    X11KeyMap();
    // From the keysym that each X key code types on the first level of the layout group in
    // use (0 for none).
    explicit X11KeyMap(const std::function<std::uint32_t(std::uint8_t keyCode)>& keysymOf);
    // The layout the X server uses now, in the group the user has switched to; by position
    // when XKB cannot say.
    static X11KeyMap read(Display* display);

    std::optional<std::uint16_t> virtualKeyCode(std::uint8_t keyCode) const;
    // The event flags of a modifier key; nothing for every other key, Caps Lock included.
    std::optional<X11KeyCodes::ModifierFlags> modifierFlags(std::uint8_t keyCode) const;
    bool isCapsLock(std::uint8_t keyCode) const;
    bool isModifier(std::uint8_t keyCode) const
    {
        return modifierFlags(keyCode) || isCapsLock(keyCode);
    }
    // The X keys that stand for a virtual key code.
    std::set<std::uint8_t> keyCodes(std::uint16_t virtualKeyCode) const;

private:
    static constexpr std::int32_t none = -1;
    std::array<std::int32_t, 256> m_virtualKeyCodes;
};

} // namespace quendle
