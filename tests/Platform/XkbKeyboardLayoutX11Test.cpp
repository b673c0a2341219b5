/*
 * Checks how X key codes turn into characters and back on the server's layout, and which names
 * remain when no layout is set.
 */
#include "Hotkeys/KeyCodeNames.h"
#include "Platform/Keyboard/XkbKeyboardLayout.h"

#include <gtest/gtest.h>

using namespace quendle;

namespace {

// The test X server runs the default US layout.
TEST(XkbKeyboardLayoutX11Test, NamesKeysOnTheServersLayout)
{
    const XkbKeyboardLayout layout;
    EXPECT_EQ(layout.character(0), QStringLiteral("a"));
    EXPECT_EQ(layout.character(12), QStringLiteral("q"));
    EXPECT_EQ(layout.character(18), QStringLiteral("1"));
    EXPECT_EQ(layout.character(41), QStringLiteral(";"));
    EXPECT_FALSE(layout.character(58)) << "a modifier key types nothing";
    EXPECT_FALSE(layout.character(36)) << "Return types a control character";
    EXPECT_FALSE(layout.character(63)) << "no fn key on X";

    // The arguments are X keysyms. Latin-1 keysyms equal their character code, so 0x74 is t, while
    // function keys such as 0xffbf lie outside that range.
    EXPECT_EQ(layout.keyTyping(0x20), 49) << "space";
    EXPECT_EQ(layout.keyTyping(0x74), 17) << "t";
    EXPECT_EQ(layout.keyTyping(0x54), 17) << "T, shifted";
    EXPECT_EQ(layout.keyTyping(0xffbf), 120) << "F2";
    EXPECT_FALSE(layout.keyTyping(0x20ac)) << "no euro sign on the US layout";

    // With no layout, codes 0 and 49 still have names, while 58 falls back to its number.
    KeyCodeNames::setLayout(nullptr);
    EXPECT_EQ(KeyCodeNames::name(0), QStringLiteral("A"));
    EXPECT_EQ(KeyCodeNames::name(49), QStringLiteral("Space"));
    EXPECT_EQ(KeyCodeNames::name(58), QStringLiteral("#58"));
}

} // namespace
