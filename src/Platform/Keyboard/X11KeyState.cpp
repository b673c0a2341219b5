/*
 * Keeps one bit per key and the lock, filled from a server query or changed key by key, and
 * computes the event flags from them on request.
 */
#include "X11KeyState.h"

#include "Platform/Keyboard/X11KeyMap.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace quendle {

void X11KeyState::reset(const char (&keys)[32], bool capsLocked)
{
    // Key 38 is bit 6 of byte 4.
    for (int code = 0; code < 256; ++code)
        m_down[code] = keys[code / 8] & (1 << (code % 8));
    m_capsLocked = capsLocked;
}

namespace {

bool capsLocked(Display* display)
{
    XkbStateRec state {};
    // Only the locked modifiers count, not those merely held; a failed query reads as unlocked.
    return XkbGetState(display, XkbUseCoreKbd, &state) == Success && (state.locked_mods & LockMask);
}

} // namespace

void X11KeyState::read(Display* display)
{
    char keys[32] = {};
    XQueryKeymap(display, keys);
    reset(keys, capsLocked(display));
}

void X11KeyState::readLock(Display* display)
{
    m_capsLocked = capsLocked(display);
}

std::uint64_t X11KeyState::flags(const X11KeyMap& keyMap) const
{
    std::uint64_t flags = m_capsLocked ? X11KeyCodes::capsLockFlag : 0;
    for (int code = 0; code < 256; ++code) {
        if (!m_down[code])
            continue;
        // Recomputed from all keys down, so releasing one of two held Shifts keeps 0x20000.
        if (const auto modifier = keyMap.modifierFlags(std::uint8_t(code)))
            flags |= modifier->deviceBit | modifier->genericMask;
    }
    return flags;
}

} // namespace quendle
