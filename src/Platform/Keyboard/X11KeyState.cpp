#include "X11KeyState.h"

#include "Platform/Keyboard/X11KeyCodes.h"

namespace quendle {

void X11KeyState::press(std::uint8_t keyCode)
{
    if (X11KeyCodes::isCapsLock(keyCode) && !m_down[keyCode])
        m_capsLocked = !m_capsLocked;
    m_down[keyCode] = true;
}

void X11KeyState::release(std::uint8_t keyCode)
{
    m_down[keyCode] = false;
}

void X11KeyState::reset(const char (&keys)[32], bool capsLocked)
{
    for (int code = 0; code < 256; ++code)
        m_down[code] = keys[code / 8] & (1 << (code % 8));
    m_capsLocked = capsLocked;
}

std::uint64_t X11KeyState::flags() const
{
    std::uint64_t flags = m_capsLocked ? X11KeyCodes::capsLockFlag : 0;
    for (const std::uint8_t code : X11KeyCodes::modifierKeyCodes()) {
        if (m_down[code])
            flags |= X11KeyCodes::modifierFlags(code)->deviceBit
                | X11KeyCodes::modifierFlags(code)->genericMask;
    }
    return flags;
}

} // namespace quendle
