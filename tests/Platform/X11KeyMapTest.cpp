#include "Platform/Keyboard/X11KeyMap.h"

#include "Platform/Keyboard/X11KeyState.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <map>

using quendle::X11KeyMap;
using quendle::X11KeyState;

namespace {

constexpr std::uint8_t xCaps = 66, xControlL = 37, xEscape = 9, xBackspace = 22, xA = 38,
                       xAltR = 108;
constexpr std::uint16_t virtualCapsLock = 57, virtualControlL = 59, virtualEscape = 53,
                        virtualDelete = 51, virtualA = 0, virtualOptionR = 61;

// A US keyboard with some keys typing something else.
X11KeyMap layout(const std::map<std::uint8_t, std::uint32_t>& changed)
{
    const std::map<std::uint8_t, std::uint32_t> us { { xCaps, XK_Caps_Lock },
        { xControlL, XK_Control_L }, { xEscape, XK_Escape }, { xBackspace, XK_BackSpace },
        { xA, XK_a }, { xAltR, XK_Alt_R } };
    // The lookup refers to maps that end with this function, so the key map has to ask for its
    // symbols while it is being constructed. Changed keys win over the US ones, and a key in
    // neither answers 0, X's value for no symbol.
    return X11KeyMap([&](std::uint8_t code) -> std::uint32_t {
        if (const auto found = changed.find(code); found != changed.end())
            return found->second;
        const auto found = us.find(code);
        return found == us.end() ? 0 : found->second;
    });
}

TEST(X11KeyMapTest, KeysThatTypeAModifierOrAnEditingKeyAreNamedByWhatTheyType)
{
    struct Case {
        const char* layout;
        std::map<std::uint8_t, std::uint32_t> changed;
        std::uint8_t key;
        std::optional<std::uint16_t> virtualCode;
        bool capsLock;
        std::uint64_t flags;
    };
    const Case cases[] = {
        { "us", {}, xCaps, virtualCapsLock, true, 0 },
        { "us", {}, xControlL, virtualControlL, false, 0x40001 },
        { "ctrl:nocaps", { { xCaps, XK_Control_L } }, xCaps, virtualControlL, false, 0x40001 },
        { "ctrl:swapcaps", { { xCaps, XK_Control_L }, { xControlL, XK_Caps_Lock } }, xControlL,
            virtualCapsLock, true, 0 },
        { "caps:escape", { { xCaps, XK_Escape } }, xCaps, virtualEscape, false, 0 },
        { "Colemak", { { xCaps, XK_BackSpace } }, xCaps, virtualDelete, false, 0 },
        { "caps:none", { { xCaps, XK_VoidSymbol } }, xCaps, std::nullopt, false, 0 },
        { "AltGr", { { xAltR, XK_ISO_Level3_Shift } }, xAltR, virtualOptionR, false, 0x80040 },
        // a letter stays on its key whatever the layout types there
        { "azerty", { { xA, XK_q } }, xA, virtualA, false, 0 },
    };
    for (const Case& c : cases) {
        const X11KeyMap keys = layout(c.changed);
        EXPECT_EQ(keys.virtualKeyCode(c.key), c.virtualCode) << c.layout;
        EXPECT_EQ(keys.isCapsLock(c.key), c.capsLock) << c.layout;
        X11KeyState state;
        state.press(c.key);
        EXPECT_EQ(state.flags(keys), c.flags) << c.layout << ": pressing it locks nothing";
        if (c.virtualCode) {
            EXPECT_TRUE(keys.keyCodes(*c.virtualCode).count(c.key)) << c.layout;
        }
    }
}

TEST(X11KeyMapTest, EveryKeyThatTypesAKeyStandsForIt)
{
    const X11KeyMap nocaps = layout({ { xCaps, XK_Control_L } });
    EXPECT_EQ(nocaps.keyCodes(virtualControlL), (std::set<std::uint8_t> { xControlL, xCaps }));
    EXPECT_TRUE(nocaps.keyCodes(virtualCapsLock).empty());
    X11KeyState state;
    state.press(xControlL);
    state.press(xCaps);
    state.release(xControlL);
    EXPECT_EQ(state.flags(nocaps), 0x40001u) << "one of the two Control keys is still down";
    EXPECT_EQ(X11KeyMap().keyCodes(virtualCapsLock), (std::set<std::uint8_t> { xCaps }))
        << "without a layout, by position";
}

} // namespace
