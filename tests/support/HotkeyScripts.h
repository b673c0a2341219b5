#pragma once

#include "Hotkeys/HotkeyEvent.h"
#include "Hotkeys/ModifierKey.h"
#include "Platform/Keyboard/KeyboardEvent.h"

#include <cstdint>

// Key events and hotkey events as the hotkey tests write them.
namespace quendle::test::keys {

// Event flags as the tap reports them: the generic mask plus the key's own bit.
constexpr std::uint64_t optL = 0x80020, optR = 0x80040, cmdL = 0x100008, ctrlR = 0x42000,
                        shiftL = 0x20002, caps = 0x10000;
// Virtual key codes.
constexpr std::uint16_t space = 49, f5 = 96, keyA = 0, escape = 53;

inline const ModifierKey optionLeft { ModifierKey::Kind::option, ModifierKey::Side::left };
inline const ModifierKey optionRight { ModifierKey::Kind::option, ModifierKey::Side::right };
inline const ModifierKey commandLeft { ModifierKey::Kind::command, ModifierKey::Side::left };
inline const ModifierKey controlLeft { ModifierKey::Kind::control, ModifierKey::Side::left };
inline const ModifierKey controlRight { ModifierKey::Kind::control, ModifierKey::Side::right };

inline KeyboardEvent down(std::uint16_t key, std::uint64_t flags = 0)
{
    return { KeyboardEvent::Type::keyDown, key, false, flags };
}
// Differs from down() only in the repeat mark, as for a key that stays held.
inline KeyboardEvent repeat(std::uint16_t key, std::uint64_t flags = 0)
{
    return { KeyboardEvent::Type::keyDown, key, true, flags };
}
inline KeyboardEvent up(std::uint16_t key, std::uint64_t flags = 0)
{
    return { KeyboardEvent::Type::keyUp, key, false, flags };
}
// The flags are the whole state after the change, not the difference: mods(optL | shiftL) carries
// 0xA0022, and mods(0) means that all modifiers are released. The key code 0 equals keyA, so only
// the type tells the two apart.
inline KeyboardEvent mods(std::uint64_t flags)
{
    return { KeyboardEvent::Type::flagsChanged, 0, false, flags };
}

inline HotkeyEvent engaged(HotkeyAction action)
{
    return { HotkeyEvent::Kind::engaged, action };
}
inline HotkeyEvent disengaged(HotkeyAction action)
{
    return { HotkeyEvent::Kind::disengaged, action };
}
// Escape belongs to no action, hence the empty optional.
inline const HotkeyEvent escaped { HotkeyEvent::Kind::escape, std::nullopt };

} // namespace quendle::test::keys
