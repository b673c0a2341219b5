/*
 * Checks that SystemShortcuts::conflict matches a hotkey against the desktop's shortcuts by key
 * and by kinds of modifier. A table of hotkeys runs against a fake source with two shortcuts,
 * whose read counter shows how often it was asked. The source is installed through a static call
 * and outlasts a single check, so the test has to take it out again.
 */
#include "Hotkeys/SystemShortcuts.h"

#include "fakes/FakeDesktopShortcuts.h"

#include <gtest/gtest.h>

using namespace quendle;

namespace {

using Kind = ModifierKey::Kind;
using Side = ModifierKey::Side;
using Trigger = Hotkey::Trigger;

TEST(SystemShortcutsTest, SameKeyAndSameKindsConflictWhateverTheSides)
{
    auto desktop = std::make_shared<test::FakeDesktopShortcuts>(
        std::vector<DesktopShortcuts::Shortcut> { { 49, 0x40000 }, { 48, 0x100000 | 0x20000 } });
    SystemShortcuts::setSource(desktop);
    const ModifierKey controlLeft { Kind::control, Side::left };
    const ModifierKey controlRight { Kind::control, Side::right };
    const ModifierKey shiftLeft { Kind::shift, Side::left };
    struct Case {
        Hotkey hotkey;
        bool conflicts;
    };
    // Left and right control together still count as control alone, and the trigger makes no
    // difference. An additional kind, such as shift or capsLock, prevents the match, and so does
    // having no modifier.
    const std::vector<Case> cases {
        { Hotkey(49, { controlLeft }, Trigger::press, true), true },
        { Hotkey(49, { controlRight }, Trigger::press, true, true), true },
        { Hotkey(49, { controlLeft, controlRight }, Trigger::holdModifier, false), true },
        { Hotkey(49, { controlLeft, shiftLeft }, Trigger::press, true), false },
        { Hotkey(49, { controlLeft, { Kind::capsLock, Side::only } }, Trigger::press, true),
            false },
        { Hotkey(49, {}, Trigger::press, true), false },
        { Hotkey(48, { { Kind::command, Side::right }, shiftLeft }, Trigger::press, true), true },
        { Hotkey(std::nullopt, { controlLeft }, Trigger::holdModifier, true), false },
    };
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(SystemShortcuts::conflict(cases[i].hotkey), cases[i].conflicts) << "case " << i;
    // Eight cases give seven reads: the one without a key is answered without asking the source.
    EXPECT_EQ(desktop->reads, int(cases.size()) - 1) << "read anew, except without a key";
    SystemShortcuts::setSource(std::make_shared<test::FakeDesktopShortcuts>());
    EXPECT_FALSE(SystemShortcuts::conflict(cases[0].hotkey));
    // Otherwise the fake would stay installed for tests that run later in the same process.
    SystemShortcuts::setSource(nullptr);
}

} // namespace
