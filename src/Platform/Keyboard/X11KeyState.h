#pragma once

#include <bitset>
#include <cstdint>

typedef struct _XDisplay Display;

namespace quendle {

class X11KeyMap;

// Which physical keys of an X keyboard are down and whether Caps Lock is locked, and the
// event flags that this gives. The X server's raw key events carry no modifier state, so the
// hotkey tap follows the keys itself; the lock is XKB's, which the tap reads from the server,
// since on many layouts no key locks it or another key than Caps Lock does.
class X11KeyState {
public:
    void press(std::uint8_t keyCode) { m_down[keyCode] = true; }
    void release(std::uint8_t keyCode) { m_down[keyCode] = false; }
    bool isDown(std::uint8_t keyCode) const { return m_down[keyCode]; }
    bool isCapsLocked() const { return m_capsLocked; }
    void setCapsLocked(bool locked) { m_capsLocked = locked; }
    // The state a query of the server reports: the 32-byte key bitmap and the lock.
    void reset(const char (&keys)[32], bool capsLocked);
    // The keys down and the lock as the server has them now, and the lock alone.
    void read(Display* display);
    void readLock(Display* display);

    // Sided device bits and generic masks of every modifier key down, as the layout names the
    // keys, and the Caps Lock bit.
    std::uint64_t flags(const X11KeyMap& keyMap) const;

private:
    std::bitset<256> m_down;
    bool m_capsLocked = false;
};

} // namespace quendle
