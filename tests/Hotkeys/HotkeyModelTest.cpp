#include "Hotkeys/Hotkey.h"
#include "Hotkeys/HotkeyAction.h"
#include "Hotkeys/KeyCodeNames.h"
#include "Hotkeys/ModifierReader.h"
#include "fakes/FakeKeyboardLayout.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace quendle;

namespace {

using Kind = ModifierKey::Kind;
using Side = ModifierKey::Side;
using Trigger = Hotkey::Trigger;

const ModifierKey commandLeft { Kind::command, Side::left };
const ModifierKey commandRight { Kind::command, Side::right };
const ModifierKey optionLeft { Kind::option, Side::left };
const ModifierKey optionRight { Kind::option, Side::right };
const ModifierKey shiftLeft { Kind::shift, Side::left };
const ModifierKey controlLeft { Kind::control, Side::left };
// Caps lock and fn have no left and right form, so displayCaps() names them without a side even
// for a hotkey that distinguishes sides.
const ModifierKey capsLock { Kind::capsLock, Side::only };
const ModifierKey fn { Kind::fn, Side::only };

// Turns a set into kind/side strings, so that a failed comparison can be read.
QStringList names(const ModifierSet& set)
{
    QStringList list;
    for (const ModifierKey& key : set)
        list.append(key.kind.rawValue() + QLatin1Char('/') + key.side.rawValue());
    return list;
}

// A device bit tells the side, a generic mask just the kind. The mask alone is taken as the left
// key: 0x100000 gives left command, 0x100010 right command and 0x100018 both. Next to a device bit
// the mask adds nothing, so 0x80040 is right option and not both.
TEST(ModifierReaderTest, ReadsSidesFromDeviceBitsAndGenericMasksAsLeft)
{
    struct Case {
        std::uint64_t flags;
        ModifierSet expected;
    };
    const std::vector<Case> cases {
        { 0x0, {} },
        { 0x100000, { commandLeft } },
        { 0x100010, { commandRight } },
        { 0x100018, { commandLeft, commandRight } },
        { 0x80040, { optionRight } },
        { 0x80000 | 0x20000, { optionLeft, shiftLeft } },
        // A device bit without its generic mask still counts; a partial mask does not.
        { 0x2000, { { Kind::control, Side::right } } },
        { 0x10000, { capsLock } },
        { 0x800000, { fn } },
        { 0x40001 | 0x10000, { controlLeft, capsLock } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(names(ModifierReader::modifiers(c.flags)), names(c.expected))
            << std::hex << c.flags;
}

// Without the last argument the trigger decides: a press ignores sides, a hold and a double tap
// tell them apart. An explicit value wins, as the last line shows.
TEST(HotkeyTest, DistinguishesSidesDefaultsByTrigger)
{
    EXPECT_FALSE(Hotkey(49, {}, Trigger::press, true).distinguishesSides);
    EXPECT_TRUE(Hotkey(std::nullopt, {}, Trigger::holdModifier, true).distinguishesSides);
    EXPECT_TRUE(Hotkey(std::nullopt, {}, Trigger::doubleTap, true).distinguishesSides);
    EXPECT_FALSE(Hotkey(std::nullopt, {}, Trigger::doubleTap, true, false).distinguishesSides);
}

// Caps Lock counts only for a hotkey made with it: the lock left on stops no other one.
TEST(HotkeyTest, MatchesComparesKeyAndWholeModifierSet)
{
    const Hotkey holdCapsLock(std::nullopt, { capsLock }, Trigger::holdModifier, false);
    const Hotkey spaceCapsLock(49, { capsLock }, Trigger::press, true);
    const Hotkey spaceOption(49, { optionLeft }, Trigger::press, true);
    const Hotkey spaceOptionSided(49, { optionLeft }, Trigger::press, true, true);
    const Hotkey holdOption(std::nullopt, { optionLeft }, Trigger::holdModifier, true, false);
    struct Case {
        const Hotkey& hotkey;
        std::optional<std::uint16_t> keyCode;
        ModifierSet given;
        bool expected;
    };
    const std::vector<Case> cases {
        { spaceOption, 49, { optionLeft }, true },
        { spaceOption, 49, { optionRight }, true },
        { spaceOption, 49, { optionLeft, optionRight }, true },
        { spaceOption, 49, { optionLeft, capsLock }, true },
        { spaceOptionSided, 49, { optionLeft, capsLock }, true },
        { holdOption, std::nullopt, { optionLeft, capsLock }, true },
        { holdCapsLock, std::nullopt, { capsLock }, true },
        { holdCapsLock, std::nullopt, {}, false },
        { spaceCapsLock, 49, { capsLock }, true },
        { spaceCapsLock, 49, {}, false },
        { spaceOption, 48, { optionLeft }, false },
        { spaceOption, std::nullopt, { optionLeft }, false },
        { spaceOptionSided, 49, { optionRight }, false },
        { spaceOptionSided, 49, { optionLeft }, true },
        { holdOption, std::nullopt, { optionRight }, true },
        { holdOption, 49, { optionLeft }, false },
        { holdOption, std::nullopt, { optionLeft, shiftLeft }, false },
    };
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(cases[i].hotkey.matches(cases[i].keyCode, cases[i].given), cases[i].expected)
            << "case " << i;
}

TEST(HotkeyTest, IsStillHeldOnlyForModifierOnlyHotkeys)
{
    const Hotkey sided(std::nullopt, { optionLeft }, Trigger::holdModifier, false, true);
    const Hotkey unsided(std::nullopt, { optionLeft }, Trigger::holdModifier, false, false);
    EXPECT_FALSE(sided.isStillHeld({ optionRight }));
    EXPECT_TRUE(unsided.isStillHeld({ optionRight }));
    EXPECT_TRUE(sided.isStillHeld({ optionLeft, shiftLeft }));
    EXPECT_TRUE(unsided.isStillHeld({ optionRight, capsLock }));
    EXPECT_FALSE(unsided.isStillHeld({ shiftLeft }));
    EXPECT_FALSE(
        Hotkey(std::nullopt, {}, Trigger::holdModifier, false).isStillHeld({ optionLeft }));
    EXPECT_FALSE(Hotkey(49, { optionLeft }, Trigger::press, false).isStillHeld({ optionLeft }));
    EXPECT_FALSE(Hotkey(49, {}, Trigger::press, false).isStillHeld({}));
}

TEST(HotkeyTest, DisplayCapsSortsModifiersAndNamesTheKey)
{
    // The layout names just key 0, so "Space" for key 49 comes from the fixed names. The "q" is
    // shown as a capital.
    KeyCodeNames::setLayout(std::make_shared<test::FakeKeyboardLayout>(
        QHash<std::uint16_t, QString> { { 0, QStringLiteral("q") } }));
    struct Case {
        Hotkey hotkey;
        QStringList expected;
    };
    // The caps follow a fixed order (caps lock, fn, control, option, shift, command), whatever the
    // order written here. Sides are named if the hotkey distinguishes them. A double tap on one
    // modifier shows its cap twice, one with two modifiers shows each once.
    const std::vector<Case> cases {
        { Hotkey(49, { commandLeft, shiftLeft }, Trigger::press, true),
            { "Shift", "Super", "Space" } },
        { Hotkey(std::nullopt, { commandRight }, Trigger::doubleTap, true, true),
            { "Right Super", "Right Super" } },
        { Hotkey(std::nullopt, { commandRight }, Trigger::doubleTap, true, false),
            { "Super", "Super" } },
        { Hotkey(0, { commandLeft, capsLock, fn, controlLeft, optionRight }, Trigger::press, true,
              true),
            { "Caps Lock", "Fn", "Left Ctrl", "Right Alt", "Left Super", "Q" } },
        { Hotkey(std::nullopt, { optionLeft, shiftLeft }, Trigger::doubleTap, true, false),
            { "Alt", "Shift" } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.hotkey.displayCaps(), c.expected);
    KeyCodeNames::setLayout(nullptr);
}

TEST(HotkeyTest, EqualityCoversEveryField)
{
    const Hotkey base(49, { optionLeft }, Trigger::press, true, false);
    // One equal copy, then six that differ from base in a single field, so a field left out of the
    // comparison makes a line fail.
    EXPECT_EQ(base, Hotkey(49, { optionLeft }, Trigger::press, true, false));
    EXPECT_NE(base, Hotkey(49, { optionLeft }, Trigger::press, false, false));
    EXPECT_NE(base, Hotkey(49, { optionLeft }, Trigger::press, true, true));
    EXPECT_NE(base, Hotkey(48, { optionLeft }, Trigger::press, true, false));
    EXPECT_NE(base, Hotkey(std::nullopt, { optionLeft }, Trigger::press, true, false));
    EXPECT_NE(base, Hotkey(49, { optionRight }, Trigger::press, true, false));
    EXPECT_NE(base, Hotkey(49, { optionLeft }, Trigger::holdModifier, true, false));
}

// Text that does not parse becomes an empty object and is refused too. A malformed case must
// therefore be valid JSON, or it no longer tests the field it is about.
std::optional<Hotkey> decode(const char* json)
{
    return Hotkey::fromJson(QJsonDocument::fromJson(json).object());
}

TEST(HotkeyJsonTest, DecodesTheStoredFormStrictly)
{
    const auto example = decode(R"({"keyCode": 49, "modifiers": [{"kind": "option", "side":
        "left"}], "trigger": "press", "interceptsEvent": true, "distinguishesSides": false})");
    ASSERT_TRUE(example);
    EXPECT_EQ(*example, Hotkey(49, { optionLeft }, Trigger::press, true, false));

    const auto noKey = decode(R"({"modifiers": [{"kind": "option", "side": "right"}], "trigger":
        "holdModifier", "interceptsEvent": false, "distinguishesSides": true})");
    ASSERT_TRUE(noKey);
    EXPECT_FALSE(noKey->keyCode);
    // A null keyCode means the same as a missing one: no key.
    const auto nullKey = decode(R"({"keyCode": null, "modifiers": [], "trigger": "doubleTap",
        "interceptsEvent": false, "distinguishesSides": true})");
    ASSERT_TRUE(nullKey);
    EXPECT_FALSE(nullKey->keyCode);

    // One defect in each: four with a missing field, then an unknown trigger, kind and side, a
    // side left out, and key codes that are too large, a string or a fraction. No default is
    // filled in, not even for distinguishesSides, which the constructor can derive from the
    // trigger.
    const char* malformed[] = {
        R"({"keyCode": 49, "modifiers": [], "trigger": "press", "distinguishesSides": false})",
        R"({"keyCode": 49, "modifiers": [], "trigger": "press", "interceptsEvent": true})",
        R"({"keyCode": 49, "modifiers": [], "interceptsEvent": true, "distinguishesSides": true})",
        R"({"keyCode": 49, "trigger": "press", "interceptsEvent": true, "distinguishesSides": true})",
        R"({"modifiers": [], "trigger": "tap", "interceptsEvent": true, "distinguishesSides": true})",
        R"({"modifiers": [{"kind": "alt", "side": "left"}], "trigger": "press",
            "interceptsEvent": true, "distinguishesSides": true})",
        R"({"modifiers": [{"kind": "option", "side": "middle"}], "trigger": "press",
            "interceptsEvent": true, "distinguishesSides": true})",
        R"({"modifiers": [{"kind": "option"}], "trigger": "press", "interceptsEvent": true,
            "distinguishesSides": true})",
        R"({"keyCode": 65536, "modifiers": [], "trigger": "press", "interceptsEvent": true,
            "distinguishesSides": true})",
        R"({"keyCode": "49", "modifiers": [], "trigger": "press", "interceptsEvent": true,
            "distinguishesSides": true})",
        R"({"keyCode": 4.5, "modifiers": [], "trigger": "press", "interceptsEvent": true,
            "distinguishesSides": true})",
    };
    for (const char* json : malformed)
        EXPECT_FALSE(decode(json)) << json;
}

TEST(HotkeyJsonTest, EncodingLeavesOutAnAbsentKeyAndReadsBackEqual)
{
    const Hotkey hold(std::nullopt, { optionRight, commandLeft }, Trigger::holdModifier, false);
    const QJsonObject object = hold.toJson();
    EXPECT_FALSE(object.contains(QStringLiteral("keyCode")));
    EXPECT_EQ(Hotkey::fromJson(object), hold);
    // 65535 is the largest key code that fits 16 bits; the 65536 in the test above is refused.
    const Hotkey press(65535, { capsLock }, Trigger::press, true);
    EXPECT_EQ(press.toJson().value(QStringLiteral("keyCode")).toInt(), 65535);
    EXPECT_EQ(Hotkey::fromJson(press.toJson()), press);
}

TEST(HotkeyActionTest, RawValuesTitlesAndMatchingOrder)
{
    QStringList raw, titles;
    for (const HotkeyAction action : HotkeyAction::allCases()) {
        raw.append(action.rawValue());
        titles.append(action.title());
        EXPECT_EQ(HotkeyAction::fromRaw(action.id()), action);
        EXPECT_FALSE(action.detail().isEmpty());
    }
    EXPECT_EQ(raw,
        QStringList(
            { "dictatePushToTalk", "dictateToggle", "dictateRaw", "cancel", "openSettings" }));
    EXPECT_EQ(titles,
        QStringList({ "Dictate while held", "Dictate, press to start and stop",
            "Dictate without polishing", "Cancel", "Open settings" }));
    // Matching goes by raw value and not by the order of allCases(): cancel, dictatePushToTalk,
    // dictateRaw, dictateToggle, openSettings. This order decides which action wins when two share
    // a hotkey.
    QStringList order;
    for (const HotkeyAction action : HotkeyAction::matchingOrder())
        order.append(action.rawValue());
    QStringList sorted = raw;
    sorted.sort();
    EXPECT_EQ(order, sorted);
}

TEST(KeyCodeNamesTest, FixedNamesThenTheLayoutThenTheCode)
{
    KeyCodeNames::setLayout(std::make_shared<test::FakeKeyboardLayout>(
        QHash<std::uint16_t, QString> { { 0, QStringLiteral("a") }, { 41, QStringLiteral("ö") },
            { 36, QStringLiteral("x") } }));
    EXPECT_EQ(KeyCodeNames::name(36), "Return");
    EXPECT_EQ(KeyCodeNames::name(53), "Esc");
    EXPECT_EQ(KeyCodeNames::name(90), "F20");
    EXPECT_EQ(KeyCodeNames::name(0), "A");
    EXPECT_EQ(KeyCodeNames::name(41), "Ö");
    EXPECT_EQ(KeyCodeNames::name(58), "#58");
    KeyCodeNames::setLayout(std::make_shared<test::FakeKeyboardLayout>());
    EXPECT_EQ(KeyCodeNames::name(0), "#0");
    KeyCodeNames::setLayout(nullptr);
}

} // namespace
