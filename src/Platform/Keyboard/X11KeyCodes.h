#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace quendle {

// The physical keys of an X server with evdev key codes, named by the virtual key codes
// that the stored hotkeys use, and the modifier flags each modifier key stands for.
// By position, not by what the layout types: Super is command, both Alt keys are option (the
// right one also where it types AltGr), Num Lock and Scroll Lock count as nothing, and the fn
// key does not exist for X. The hotkey tap and the hotkey recorder start from this table and
// name the keys that the layout moves by what they type (X11KeyMap).
class X11KeyCodes {
public:
    X11KeyCodes() = delete;

    static std::optional<std::uint16_t> virtualKeyCode(std::uint8_t x11KeyCode);
    static std::optional<std::uint8_t> x11KeyCode(std::uint16_t virtualKeyCode);

    // The device-dependent bit and the generic mask (event-flag layout) of a modifier key.
    struct ModifierFlags {
        std::uint64_t deviceBit;
        std::uint64_t genericMask;
    };
    static std::optional<ModifierFlags> modifierFlags(std::uint8_t x11KeyCode);
    // The X key codes that modifierFlags knows.
    static const std::vector<std::uint8_t>& modifierKeyCodes();
    static bool isModifier(std::uint8_t x11KeyCode)
    {
        return modifierFlags(x11KeyCode) || isCapsLock(x11KeyCode);
    }
    static bool isCapsLock(std::uint8_t x11KeyCode) { return x11KeyCode == capsLockKeyCode; }

    static constexpr std::uint64_t capsLockFlag = 0x10000;
    static constexpr std::uint8_t capsLockKeyCode = 66;
    static constexpr std::uint8_t escapeKeyCode = 9;

    // Every (X key code, virtual key code) pair of the table.
    static const std::vector<std::pair<std::uint8_t, std::uint16_t>>& pairs();
};

} // namespace quendle
