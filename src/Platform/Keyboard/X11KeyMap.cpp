#include "X11KeyMap.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>
#include <algorithm>
#include <utility>

namespace quendle {

namespace {

constexpr std::uint16_t capsLockKeyCode = 57;

// The keysyms that name a key wherever the layout puts it, with the virtual key code they stand
// for. Both Alt keys are option, the right one also where it is AltGr.
constexpr std::pair<std::uint32_t, std::uint16_t> namingKeysyms[] = {
    { XK_Control_L, 59 },
    { XK_Control_R, 62 },
    { XK_Shift_L, 56 },
    { XK_Shift_R, 60 },
    { XK_Alt_L, 58 },
    { XK_Meta_L, 58 },
    { XK_Alt_R, 61 },
    { XK_Meta_R, 61 },
    { XK_ISO_Level3_Shift, 61 },
    { XK_Super_L, 55 },
    { XK_Super_R, 54 },
    { XK_Caps_Lock, capsLockKeyCode },
    { XK_Escape, 53 },
    { XK_BackSpace, 51 },
    { XK_Tab, 48 },
    { XK_Return, 36 },
};

std::optional<std::uint16_t> namedBy(std::uint32_t keysym)
{
    for (const auto& [named, virtualCode] : namingKeysyms) {
        if (named == keysym)
            return virtualCode;
    }
    return std::nullopt;
}

bool isNamedByKeysym(std::uint16_t virtualKeyCode)
{
    return std::any_of(std::begin(namingKeysyms), std::end(namingKeysyms),
        [virtualKeyCode](const auto& entry) { return entry.second == virtualKeyCode; });
}

} // namespace

X11KeyMap::X11KeyMap()
{
    m_virtualKeyCodes.fill(none);
    for (const auto& [x11, virtualCode] : X11KeyCodes::pairs())
        m_virtualKeyCodes[x11] = virtualCode;
}

X11KeyMap::X11KeyMap(const std::function<std::uint32_t(std::uint8_t keyCode)>& keysymOf)
    : X11KeyMap()
{
    for (std::int32_t& virtualCode : m_virtualKeyCodes) {
        if (virtualCode == none)
            continue;
        const auto keyCode = std::uint8_t(&virtualCode - m_virtualKeyCodes.data());
        if (const auto named = namedBy(keysymOf(keyCode)))
            virtualCode = *named;
        else if (isNamedByKeysym(std::uint16_t(virtualCode)))
            virtualCode = none;
    }
}

X11KeyMap X11KeyMap::read(Display* display)
{
    XkbDescPtr keyboard = XkbGetMap(display, XkbKeySymsMask, XkbUseCoreKbd);
    if (!keyboard)
        return X11KeyMap();
    XkbStateRec state {};
    const int group = XkbGetState(display, XkbUseCoreKbd, &state) == Success ? state.group : 0;
    X11KeyMap map([keyboard, group](std::uint8_t code) -> std::uint32_t {
        if (code < keyboard->min_key_code || code > keyboard->max_key_code)
            return NoSymbol;
        // Keys can have fewer groups than the layout, so the group wraps: group 1 on a key with
        // one group reads group 0. The check for zero groups must come before that division.
        const int groups = XkbKeyNumGroups(keyboard, code);
        if (groups == 0 || XkbKeyGroupsWidth(keyboard, code) == 0)
            return NoSymbol;
        return XkbKeySymEntry(keyboard, code, 0, group % groups);
    });
    // The constructor has already called the lambda for every key it needs and keeps only the
    // codes, so the description can go now.
    XkbFreeKeyboard(keyboard, 0, True);
    return map;
}

std::optional<std::uint16_t> X11KeyMap::virtualKeyCode(std::uint8_t keyCode) const
{
    const std::int32_t virtualCode = m_virtualKeyCodes[keyCode];
    return virtualCode == none ? std::nullopt
                               : std::optional<std::uint16_t>(std::uint16_t(virtualCode));
}

std::optional<X11KeyCodes::ModifierFlags> X11KeyMap::modifierFlags(std::uint8_t keyCode) const
{
    const auto virtualCode = virtualKeyCode(keyCode);
    if (!virtualCode)
        return std::nullopt;
    const auto byPosition = X11KeyCodes::x11KeyCode(*virtualCode);
    return byPosition ? X11KeyCodes::modifierFlags(*byPosition) : std::nullopt;
}

bool X11KeyMap::isCapsLock(std::uint8_t keyCode) const
{
    return virtualKeyCode(keyCode) == capsLockKeyCode;
}

std::set<std::uint8_t> X11KeyMap::keyCodes(std::uint16_t virtualKeyCode) const
{
    std::set<std::uint8_t> codes;
    for (std::size_t code = 0; code < m_virtualKeyCodes.size(); ++code) {
        if (m_virtualKeyCodes[code] == virtualKeyCode)
            codes.insert(std::uint8_t(code));
    }
    return codes;
}

} // namespace quendle
