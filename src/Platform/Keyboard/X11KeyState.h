#pragma once

#include <bitset>
#include <cstdint>

namespace quendle {

// Which physical keys of an X keyboard are down and whether Caps Lock is locked, and the macOS
// event flags that this gives. The X server's raw key events carry no modifier state, so the
// hotkey tap follows the keys itself; the hotkey recorder reads modifiers the same way.
class X11KeyState {
public:
    // Presses and releases, by X key code. A press of Caps Lock toggles its lock.
    void press(std::uint8_t keyCode);
    void release(std::uint8_t keyCode);
    bool isDown(std::uint8_t keyCode) const { return m_down[keyCode]; }
    // The state a query of the server reports: the 32-byte key bitmap and the lock.
    void reset(const char (&keys)[32], bool capsLocked);

    // Sided device bits and generic masks of every modifier key down, and the Caps Lock bit.
    std::uint64_t flags() const;

private:
    std::bitset<256> m_down;
    bool m_capsLocked = false;
};

} // namespace quendle
