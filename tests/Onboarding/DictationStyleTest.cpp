/*
 * Checks how a dictation style relates to the hotkeys: which style the stored bindings stand for,
 * and which default hotkey a style proposes. The toggle's default goes through a conflict test,
 * passed in by the caller or taken from the desktop's shortcuts, and gains Super when the first
 * choice is taken. The last test follows the defaults through the store into the JSON that is
 * saved.
 */
#include "Onboarding/DictationStyle.h"

#include "Hotkeys/HotkeyStore.h"
#include "Hotkeys/SystemShortcuts.h"
#include "Platform/Defaults/UserDefaults.h"
#include "fakes/FakeDesktopShortcuts.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quendle;
using Kind = ModifierKey::Kind;
using Side = ModifierKey::Side;

namespace {

// The arguments are key code, modifiers, trigger, whether the event is intercepted and whether
// sides are told apart. This one has no key code, because the modifier alone is held.
const Hotkey rightAlt(
    std::nullopt, { { Kind::option, Side::right } }, Hotkey::Trigger::holdModifier, false, true);
const Hotkey controlAltSpace(49, { { Kind::control, Side::left }, { Kind::option, Side::left } },
    Hotkey::Trigger::press, true, false);
const Hotkey controlAltSuperSpace(49,
    { { Kind::control, Side::left }, { Kind::option, Side::left }, { Kind::command, Side::left } },
    Hotkey::Trigger::press, true, false);
// Recorded in Settings: nothing like a default.
const Hotkey recorded(122, { { Kind::shift, Side::left } }, Hotkey::Trigger::press, true, false);

// The defaults file lives in a temporary folder, so the bindings stored by one test do not reach
// another.
class DictationStyleTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    UserDefaults defaults { dir.filePath(QStringLiteral("defaults.json")) };
};

TEST_F(DictationStyleTest, TheStoredBindingsExpressAStyleByPresenceAlone)
{
    struct Case {
        const char* name;
        std::optional<Hotkey> pushToTalk;
        std::optional<Hotkey> toggle;
        std::optional<Hotkey> raw;
        std::optional<DictationStyle> style;
    };
    // Push-to-talk is looked at first, then the toggle, and it does not matter which keys are
    // bound. Raw dictation does not count, so on its own it gives no style.
    const Case cases[] = {
        { "nothing bound", std::nullopt, std::nullopt, std::nullopt, std::nullopt },
        { "only the toggle", std::nullopt, controlAltSpace, std::nullopt, DictationStyle::toggle },
        { "both: push-to-talk wins", rightAlt, controlAltSpace, std::nullopt,
            DictationStyle::hold },
        { "push-to-talk recorded in Settings", recorded, std::nullopt, std::nullopt,
            DictationStyle::hold },
        { "only raw dictation", std::nullopt, std::nullopt, rightAlt, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HotkeyStore store(defaults);
        // The cases share one defaults file, so the three bindings are set every time; an empty
        // value clears what the case before had stored.
        store.set(c.pushToTalk, HotkeyAction::dictatePushToTalk);
        store.set(c.toggle, HotkeyAction::dictateToggle);
        store.set(c.raw, HotkeyAction::dictateRaw);
        EXPECT_EQ(DictationStyle::current(store), c.style);
    }
}

TEST_F(DictationStyleTest, DefaultHotkeysAskTheConflictTestOnceForTheToggleOnly)
{
    struct Case {
        const char* name;
        DictationStyle style;
        bool conflict;
        Hotkey expected;
        int calls;
        QStringList caps;
    };
    // Holding yields Right Alt even if the conflict test would say yes. For the toggle a yes turns
    // Ctrl Alt Space into Ctrl Alt Super Space, which is accepted without a second question.
    const Case cases[] = {
        { "hold never asks", DictationStyle::hold, true, rightAlt, 0, { "Right Alt" } },
        { "toggle, free", DictationStyle::toggle, false, controlAltSpace, 1,
            { "Ctrl", "Alt", "Space" } },
        { "toggle, taken: Super added, not asked again", DictationStyle::toggle, true,
            controlAltSuperSpace, 1, { "Ctrl", "Alt", "Super", "Space" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int calls = 0;
        std::optional<Hotkey> asked;
        // Counts the questions and keeps the last candidate, so the test sees how often it was
        // asked and about what.
        const Hotkey hotkey = c.style.defaultHotkey([&](const Hotkey& candidate) {
            ++calls;
            asked = candidate;
            return c.conflict;
        });
        EXPECT_EQ(hotkey, c.expected);
        EXPECT_EQ(calls, c.calls);
        // For the hold style nothing was asked and the candidate stays empty.
        if (c.calls > 0) {
            EXPECT_EQ(asked, controlAltSpace);
        }
        EXPECT_EQ(hotkey.displayCaps(), c.caps);
    }
}

TEST_F(DictationStyleTest, TheDefaultConflictTestIsTheDesktopsShortcutsReadAtEveryCall)
{
    auto desktop = std::make_shared<test::FakeDesktopShortcuts>();
    // The source is shared by the whole process, which is why the test resets it at the end.
    SystemShortcuts::setSource(desktop);
    EXPECT_EQ(DictationStyle(DictationStyle::toggle).defaultHotkey(), controlAltSpace);
    // Key 49 with these two modifier bits is Control-Alt-Space, so the first choice is now taken.
    desktop->shortcuts = { { 49, 0x40000 | 0x80000 } };
    EXPECT_EQ(DictationStyle(DictationStyle::toggle).defaultHotkey(), controlAltSuperSpace);
    // Two calls made two reads: a shortcut changed in between is noticed because the answer is not
    // kept.
    EXPECT_EQ(desktop->reads, 2);
    SystemShortcuts::setSource(nullptr);
}

TEST_F(DictationStyleTest, DefaultsAreStoredInTheirExactForm)
{
    HotkeyStore store(defaults);
    store.set(
        DictationStyle(DictationStyle::hold).defaultHotkey(), HotkeyAction::dictatePushToTalk);
    // The fixed answer keeps the result independent of the shortcuts of the desktop the test runs
    // on.
    store.set(
        DictationStyle(DictationStyle::toggle).defaultHotkey([](const Hotkey&) { return false; }),
        HotkeyAction::dictateToggle);
    const QJsonObject stored
        = QJsonDocument::fromJson(*defaults.data(QStringLiteral("hotkeyBindings"))).object();
    // Compared as JSON objects, so spacing and the order of keys do not matter, but an additional
    // or missing key does. The hold default must therefore be stored without a keyCode.
    EXPECT_EQ(stored.value(QStringLiteral("dictatePushToTalk")).toObject(),
        QJsonDocument::fromJson(R"({"modifiers":[{"kind":"option","side":"right"}],
            "trigger":"holdModifier","interceptsEvent":false,"distinguishesSides":true})")
            .object());
    EXPECT_EQ(stored.value(QStringLiteral("dictateToggle")).toObject(),
        QJsonDocument::fromJson(R"({"keyCode":49,"modifiers":[{"kind":"control","side":"left"},
            {"kind":"option","side":"left"}],"trigger":"press","interceptsEvent":true,
            "distinguishesSides":false})")
            .object());
}

} // namespace
