#include "Hotkeys/ModifierReader.h"
#include "Platform/Keyboard/QtLocalKeyMonitor.h"
#include "support/TaskWait.h"
#include "support/TestSupport.h"
#include "support/X11Input.h"
#include "support/XTestKeyboard.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <vector>

using namespace quendle;
using Kind = ModifierKey::Kind;
using Side = ModifierKey::Side;

namespace {

// Keys typed on the X server into a window of this program, read the way the hotkey recorder
// reads them: the sides of the modifiers told apart, the events consumed.
TEST(QtLocalKeyMonitorX11Test, ReadsSidedModifiersAndKeysFromTheProgramsWindow)
{
    test::XTestKeyboard keyboard;
    ASSERT_TRUE(keyboard.isConnected());
    QLineEdit field;
    field.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&field, test::generousDeadlineMs));
    ASSERT_TRUE(test::X11Input::focus(field));
    field.setFocus();

    std::vector<KeyboardEvent> seen;
    auto monitor = QtLocalKeyMonitor::make(
        [&](const KeyboardEvent& event) {
            seen.push_back(event);
            return true;
        },
        {});
    constexpr unsigned rightAlt = 108, leftControl = 37, keyK = 45;
    keyboard.press(rightAlt);
    keyboard.release(rightAlt);
    keyboard.press(leftControl);
    keyboard.tap(keyK);
    keyboard.release(leftControl);
    ASSERT_TRUE(test::waitUntil([&] { return seen.size() >= 5; }, test::generousDeadlineMs));

    using Type = KeyboardEvent::Type;
    EXPECT_EQ(seen[0].type, Type::flagsChanged);
    EXPECT_EQ(
        ModifierReader::modifiers(seen[0].flags), (ModifierSet { { Kind::option, Side::right } }));
    EXPECT_EQ(seen[1].type, Type::flagsChanged);
    EXPECT_TRUE(ModifierReader::modifiers(seen[1].flags).empty());
    EXPECT_EQ(
        ModifierReader::modifiers(seen[2].flags), (ModifierSet { { Kind::control, Side::left } }));
    EXPECT_EQ(seen[3].type, Type::keyDown);
    EXPECT_EQ(seen[3].keyCode, 40); // K
    EXPECT_EQ(
        ModifierReader::modifiers(seen[3].flags), (ModifierSet { { Kind::control, Side::left } }));
    EXPECT_TRUE(ModifierReader::modifiers(seen[4].flags).empty());
    EXPECT_TRUE(field.text().isEmpty()) << "a consumed key reached the field";

    monitor.reset();
    keyboard.tap(keyK);
    ASSERT_TRUE(test::waitUntil(
        [&] { return field.text() == QStringLiteral("k"); }, test::generousDeadlineMs))
        << "keys stayed held back after the monitor went";
    EXPECT_EQ(seen.size(), 5u);
}

} // namespace
