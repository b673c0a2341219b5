#include "Platform/Keyboard/X11KeyCodes.h"

#include "Platform/Keyboard/X11KeyMap.h"
#include "Platform/Keyboard/X11KeyState.h"

#include <gtest/gtest.h>
#include <set>

using namespace quendle;

namespace {

TEST(X11KeyCodesTest, EveryKeyTranslatesBothWaysAndNoCodeIsUsedTwice)
{
    std::set<int> x11Codes, virtualCodes;
    for (const auto& [x11, virtualCode] : X11KeyCodes::pairs()) {
        EXPECT_TRUE(x11Codes.insert(x11).second) << "X key " << int(x11);
        EXPECT_TRUE(virtualCodes.insert(virtualCode).second) << "virtualCode key " << virtualCode;
        EXPECT_EQ(X11KeyCodes::virtualKeyCode(x11), virtualCode);
        EXPECT_EQ(X11KeyCodes::x11KeyCode(virtualCode), x11);
    }
}

TEST(X11KeyCodesTest, KnownPhysicalKeys)
{
    struct Case {
        std::uint8_t x11;
        std::optional<std::uint16_t> virtualCode;
    };
    const std::vector<Case> cases {
        { 38, 0 }, // A
        { 65, 49 }, // space
        { 9, 53 }, // Escape
        { 36, 36 }, // Return
        { 22, 51 }, // BackSpace is the Delete key
        { 119, 117 }, // Delete is Forward Delete
        { 67, 122 }, // F1
        { 198, 90 }, // F20
        { 55, 9 }, // V
        { 133, 55 }, // Super_L is command
        { 134, 54 },
        { 64, 58 }, // Alt_L is option
        { 108, 61 }, // Alt_R, also where it is AltGr
        { 77, std::nullopt }, // Num Lock
        { 78, std::nullopt }, // Scroll Lock
        { 0, std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(X11KeyCodes::virtualKeyCode(c.x11), c.virtualCode) << int(c.x11);
    EXPECT_FALSE(X11KeyCodes::x11KeyCode(63)) << "the fn key does not exist for X";
}

TEST(X11KeyCodesTest, ModifierKeysCarryTheirSidedFlags)
{
    struct Case {
        std::uint8_t x11;
        // deviceBit tells the left key from the right, while genericMask is the same for both: the
        // Control keys 37 and 105 share 0x40000 but carry 0x1 and 0x2000.
        std::uint64_t deviceBit;
        std::uint64_t genericMask;
    };
    const std::vector<Case> cases {
        { 37, 0x1, 0x40000 },
        { 105, 0x2000, 0x40000 },
        { 50, 0x2, 0x20000 },
        { 62, 0x4, 0x20000 },
        { 64, 0x20, 0x80000 },
        { 108, 0x40, 0x80000 },
        { 133, 0x8, 0x100000 },
        { 134, 0x10, 0x100000 },
    };
    for (const Case& c : cases) {
        const auto flags = X11KeyCodes::modifierFlags(c.x11);
        ASSERT_TRUE(flags) << int(c.x11);
        EXPECT_EQ(flags->deviceBit, c.deviceBit);
        EXPECT_EQ(flags->genericMask, c.genericMask);
    }
    // Caps Lock, 66, is among these: it counts as a modifier, as checked below, but has no sided
    // flags.
    for (const std::uint8_t notModifier : { 38, 65, 66, 77, 78, 92 })
        EXPECT_FALSE(X11KeyCodes::modifierFlags(notModifier)) << int(notModifier);
    EXPECT_TRUE(X11KeyCodes::isModifier(66)) << "Caps Lock";
}

} // namespace

namespace {

using quendle::X11KeyState;

TEST(X11KeyStateTest, ModifierKeysDownGiveTheirFlagsAndCapsLockIsTheLocksAlone)
{
    const quendle::X11KeyMap byPosition;
    X11KeyState keys;
    EXPECT_EQ(keys.flags(byPosition), 0u);
    keys.press(108); // right Alt, also where it is AltGr
    keys.press(38); // A counts for nothing
    // 0x80000 for either Alt and 0x40 for the right one. Adding the left one sets only 0x20 more,
    // giving 0x80060.
    EXPECT_EQ(keys.flags(byPosition), 0x80040u);
    keys.press(64);
    EXPECT_EQ(keys.flags(byPosition), 0x80060u);
    keys.release(108);
    keys.release(64);
    keys.press(133);
    keys.press(77); // Num Lock never counts
    EXPECT_EQ(keys.flags(byPosition), 0x100008u);
    keys.release(133);
    // Which key locks, if any, is the layout's business: the lock is what XKB reports.
    keys.press(66);
    EXPECT_EQ(keys.flags(byPosition), 0u);
    keys.setCapsLocked(true);
    // The flag follows the reported lock, not the key: it was absent while 66 was already down.
    EXPECT_EQ(keys.flags(byPosition), 0x10000u);
    keys.release(66);
    keys.setCapsLocked(false);
    EXPECT_EQ(keys.flags(byPosition), 0u);
    // Keys without flags are tracked all the same, and the releases of other keys left this one
    // down.
    EXPECT_TRUE(keys.isDown(38));
}

TEST(X11KeyStateTest, ResetTakesTheServersKeyBitmap)
{
    // 256 bits, one for each key code: code k is bit k % 8 of byte k / 8. Right Control, 105, is
    // bit 1 of byte 13; left Shift, 50, is bit 2 of byte 6.
    char bitmap[32] = {};
    bitmap[105 / 8] |= char(1 << (105 % 8)); // right Control
    bitmap[50 / 8] |= char(1 << (50 % 8)); // left Shift
    X11KeyState keys;
    // Pressed before the reset and absent from the bitmap, so it must be forgotten: reset()
    // replaces the state and does not add to it.
    keys.press(64);
    keys.reset(bitmap, true);
    EXPECT_EQ(keys.flags(quendle::X11KeyMap()), 0x42000u | 0x20002u | 0x10000u);
    EXPECT_FALSE(keys.isDown(64));
}

} // namespace
