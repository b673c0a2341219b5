#include "Hotkeys/SystemShortcuts.h"
#include "Platform/Keyboard/X11KeyboardTap.h"
#include "support/WindowManager.h"
#include "support/XTestKeyboard.h"

#include <gtest/gtest.h>

using namespace quendle;

namespace {

using Kind = ModifierKey::Kind;
using Side = ModifierKey::Side;

constexpr std::uint16_t space = 49, f6 = 97;
constexpr unsigned xSpace = 65, xF6 = 72;
constexpr std::uint64_t controlOptionCommand = 0x40000 | 0x80000 | 0x100000;

const ModifierKey controlLeft { Kind::control, Side::left };
const ModifierKey optionLeft { Kind::option, Side::left };
const ModifierKey commandLeft { Kind::command, Side::left };

Hotkey pressOf(std::uint16_t key, ModifierSet modifiers)
{
    return Hotkey(key, std::move(modifiers), Hotkey::Trigger::press, true);
}

// Whatever the desktop, the X server refuses a grab of a combination another client holds:
// icewm holds Control+Alt+Space (its address bar) but not with Super added. A combination the
// program itself holds is not the desktop's.
TEST(SystemShortcutsX11Test, ACombinationAnotherProgramHoldsIsTheDesktopsAndTheProgramsOwnIsNot)
{
    test::XTestKeyboard otherProgram;
    ASSERT_TRUE(otherProgram.isConnected());
    const test::WindowManager icewm(qEnvironmentVariable("DISPLAY"), QStringLiteral("icewm"));
    ASSERT_TRUE(icewm.isRunning());
    const Hotkey controlAltSpace = pressOf(space, { controlLeft, optionLeft });
    const Hotkey controlAltSuperSpace = pressOf(space, { controlLeft, optionLeft, commandLeft });
    EXPECT_TRUE(SystemShortcuts::conflict(controlAltSpace));
    EXPECT_FALSE(SystemShortcuts::conflict(controlAltSuperSpace));
    EXPECT_FALSE(SystemShortcuts::conflict(
        pressOf(space, { controlLeft, optionLeft, { Kind::capsLock, Side::only } })))
        << "Caps Lock is no part of a desktop's shortcut";

    EXPECT_FALSE(SystemShortcuts::conflict(pressOf(f6, {})));
    otherProgram.grabKey(xF6);
    EXPECT_TRUE(SystemShortcuts::conflict(pressOf(f6, {})));
    EXPECT_TRUE(SystemShortcuts::conflict(pressOf(f6, { { Kind::shift, Side::right } })));
    otherProgram.ungrabKey(xF6);
    EXPECT_FALSE(SystemShortcuts::conflict(pressOf(f6, {})));

    const auto tap = X11KeyboardTap::open();
    ASSERT_TRUE(tap);
    tap->setEnabled(true);
    tap->setSwallowableKeys({ { space, controlOptionCommand } });
    ASSERT_TRUE(tap->grabbedKeys().count(xSpace));
    EXPECT_FALSE(SystemShortcuts::conflict(controlAltSuperSpace)) << "the program's own grab";
    EXPECT_TRUE(tap->grabbedKeys().count(xSpace)) << "the probe took the program's grab away";
}

} // namespace
