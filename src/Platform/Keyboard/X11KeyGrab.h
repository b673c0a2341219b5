#pragma once

#include "Platform/Keyboard/KeyCombination.h"

#include <compare>
#include <cstdint>
#include <set>

namespace quendle {

class X11KeyMap;
class X11ModifierMasks;

// One passive grab of the X server: a key code and the exact modifier state it is grabbed in.
struct X11KeyGrab {
    std::uint8_t keyCode = 0;
    std::uint16_t state = 0;

    auto operator<=>(const X11KeyGrab&) const = default;

    // Every grab that catches the combination's presses on the current layout, in each lock
    // state; none where a modifier of it sets no X modifier.
    static std::set<X11KeyGrab> forCombination(
        const KeyCombination& combination, const X11KeyMap& keyMap, const X11ModifierMasks& masks);
};

} // namespace quendle
