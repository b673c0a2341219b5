/*
 * Builds a 256-entry array that names each X key for one layout, starting from the positional
 * table and then correcting it by the keysyms the keys type. Reading from the server supplies
 * those keysyms through XKB, and the lookups afterwards use the finished array without asking the
 * server. A map is therefore a snapshot: after a layout or group change a new one must be read.
 */
#include "X11KeyMap.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>
#include <algorithm>
#include <utility>

namespace quendle {

namespace {

constexpr std::uint16_t capsLockMacKeyCode = 57;

// The keysyms that name a key wherever the layout puts it, with the macOS key code they stand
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
    { XK_Caps_Lock, capsLockMacKeyCode },
    { XK_Escape, 53 },
    { XK_BackSpace, 51 },
    { XK_Tab, 48 },
    { XK_Return, 36 },
};

std::optional<std::uint16_t> namedBy(std::uint32_t keysym)
{
    for (const auto& [named, mac] : namingKeysyms) {
        if (named == keysym)
            return mac;
    }
    return std::nullopt;
}

bool isNamedByKeysym(std::uint16_t macKeyCode)
{
    return std::any_of(std::begin(namingKeysyms), std::end(namingKeysyms),
        [macKeyCode](const auto& entry) { return entry.second == macKeyCode; });
}

} // namespace

X11KeyMap::X11KeyMap()
{
    m_macKeyCodes.fill(none);
    for (const auto& [x11, mac] : X11KeyCodes::pairs())
        m_macKeyCodes[x11] = mac;
}

X11KeyMap::X11KeyMap(const std::function<std::uint32_t(std::uint8_t keyCode)>& keysymOf)
    : X11KeyMap()
{
    for (std::int32_t& mac : m_macKeyCodes) {
        // A key without a position in the table is skipped before its keysym is asked for, so it
        // stands for nothing even if it types Control or Escape.
        if (mac == none)
            continue;
        const auto keyCode = std::uint8_t(&mac - m_macKeyCodes.data());
        // The keysym wins over the position: key 66 typing Control_L changes from 57 to 59. If it
        // types an unlisted keysym instead, 57 is cleared, so it no longer acts as Caps Lock. Key
        // 38 typing any letter keeps 0, which no listed keysym claims.
        if (const auto named = namedBy(keysymOf(keyCode)))
            mac = *named;
        else if (isNamedByKeysym(std::uint16_t(mac)))
            mac = none;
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

std::optional<std::uint16_t> X11KeyMap::macKeyCode(std::uint8_t keyCode) const
{
    const std::int32_t mac = m_macKeyCodes[keyCode];
    return mac == none ? std::nullopt : std::optional<std::uint16_t>(std::uint16_t(mac));
}

std::optional<X11KeyCodes::ModifierFlags> X11KeyMap::modifierFlags(std::uint8_t keyCode) const
{
    const auto mac = macKeyCode(keyCode);
    if (!mac)
        return std::nullopt;
    // Goes back to the key that has this name by position: key 66 renamed to 59 leads to key 37,
    // whose flags are 0x1 and 0x40000.
    const auto byPosition = X11KeyCodes::x11KeyCode(*mac);
    return byPosition ? X11KeyCodes::modifierFlags(*byPosition) : std::nullopt;
}

bool X11KeyMap::isCapsLock(std::uint8_t keyCode) const
{
    return macKeyCode(keyCode) == capsLockMacKeyCode;
}

std::set<std::uint8_t> X11KeyMap::keyCodes(std::uint16_t macKeyCode) const
{
    std::set<std::uint8_t> codes;
    for (std::size_t code = 0; code < m_macKeyCodes.size(); ++code) {
        if (m_macKeyCodes[code] == macKeyCode)
            codes.insert(std::uint8_t(code));
    }
    return codes;
}

} // namespace quendle
