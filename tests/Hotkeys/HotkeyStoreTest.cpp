/*
 * Tests how HotkeyStore turns stored JSON into bindings and writes changes back, using a
 * UserDefaults that lives in a temporary directory. Most tests put raw JSON under one key and then
 * build a store, which loads and logs while it is being constructed, so the value has to be there
 * first. Calls to set() are then checked in up to three places: the bindings in memory, the JSON
 * left in the defaults and the count of change signals. Where a second store is built on the same
 * defaults, it shows that what was written loads back as the same bindings.
 */
#include "Hotkeys/HotkeyStore.h"

#include "Platform/Defaults/UserDefaults.h"
#include "fakes/CapturingLogSink.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quendle;

namespace {

using Kind = ModifierKey::Kind;
using Side = ModifierKey::Side;
using Trigger = Hotkey::Trigger;

// The raw writes and stored() both go through this name, so it has to equal the one the store
// uses; with another name the loading tests would find no bindings.
const QString key = QStringLiteral("hotkeyBindings");

// The push-to-talk entry has no keyCode, which is expected to load as std::nullopt. The line
// breaks fall between JSON tokens, where they count as whitespace.
const char* twoBindings = R"({"dictateToggle": {"keyCode": 49, "modifiers": [{"kind": "option",
    "side": "left"}], "trigger": "press", "interceptsEvent": true, "distinguishesSides": false},
    "dictatePushToTalk": {"modifiers": [{"kind": "option", "side": "right"}], "trigger":
    "holdModifier", "interceptsEvent": false, "distinguishesSides": true}})";

class HotkeyStoreTest : public ::testing::Test {
protected:
    // Has to be declared before defaults, whose path is taken from it. Members are destroyed in
    // reverse, so the directory is also removed last.
    QTemporaryDir dir;
    UserDefaults defaults { dir.filePath(QStringLiteral("defaults.json")) };

    QJsonObject stored() const
    {
        // An absent value, unparsable text and "{}" all give an empty object here, so a test that
        // must tell them apart has to look at the raw bytes instead.
        return QJsonDocument::fromJson(defaults.data(key).value_or(QByteArray())).object();
    }
};

TEST_F(HotkeyStoreTest, NothingStoredMeansNoBindings)
{
    HotkeyStore store(defaults);
    EXPECT_TRUE(store.bindings().empty());
    for (const HotkeyAction action : HotkeyAction::allCases())
        EXPECT_FALSE(store.hotkey(action));
    EXPECT_TRUE(
        store.actionsConflicting(Hotkey(49, {}, Trigger::press, true), HotkeyAction::dictateToggle)
            .empty());
}

TEST_F(HotkeyStoreTest, LoadsTheStoredExample)
{
    defaults.setData(key, twoBindings);
    HotkeyStore store(defaults);
    ASSERT_EQ(store.bindings().size(), 2u);
    // The last two arguments stand for interceptsEvent and distinguishesSides. The two stored
    // entries have them the opposite way round, true and false against false and true, so swapping
    // them while reading would fail here.
    EXPECT_EQ(store.hotkey(HotkeyAction::dictateToggle),
        Hotkey(49, { { Kind::option, Side::left } }, Trigger::press, true, false));
    EXPECT_EQ(store.hotkey(HotkeyAction::dictatePushToTalk),
        Hotkey(
            std::nullopt, { { Kind::option, Side::right } }, Trigger::holdModifier, false, true));
}

TEST_F(HotkeyStoreTest, UnreadableValuesLoadAsNoBindings)
{
    // The first is not JSON at all; the second parses, but its top level is an array and not an
    // object.
    const char* unreadable[] = { "not json", "[1, 2]" };
    for (const char* value : unreadable) {
        // A new capture for each value, so a message logged for the first cannot satisfy the check
        // for the second.
        test::ScopedLogCapture logs;
        defaults.setData(key, value);
        EXPECT_TRUE(HotkeyStore(defaults).bindings().empty()) << value;
        EXPECT_TRUE(logs->contains(QStringLiteral("the stored hotkey bindings cannot be read; the "
                                                  "next change of a hotkey replaces them"),
            LogLevel::Error))
            << value;
    }
    // The same text loads as two bindings when it is set as data, so only the type of the stored
    // value makes the difference.
    defaults.setString(key, QString::fromUtf8(twoBindings));
    EXPECT_TRUE(HotkeyStore(defaults).bindings().empty()) << "a string is not data";
}

// The good entry of each value, the toggle's.
const Hotkey storedToggle(49, { { Kind::option, Side::left } }, Trigger::press, true, false);
// A bare member without outer braces, so valueWith can join another one to it. It has to describe
// the same hotkey as storedToggle.
const char* toggleEntry = R"("dictateToggle": {"keyCode": 49, "modifiers": [{"kind": "option",
    "side": "left"}], "trigger": "press", "interceptsEvent": true, "distinguishesSides": false})";

struct MalformedEntry {
    const char* what;
    const char* cancelEntry;
};

// Every cancelEntry is valid JSON by itself, so the value as a whole still parses and only the one
// entry is unreadable. The object entries each have a single defect: a missing trigger, an unknown
// trigger name or an unknown side.
const MalformedEntry malformedEntries[] = {
    { "without a trigger",
        R"({"keyCode": 53, "modifiers": [], "interceptsEvent": true, "distinguishesSides": false})" },
    { "not an object", "5" },
    { "with a trigger of no kind",
        R"({"keyCode": 53, "modifiers": [], "trigger": "squeeze", "interceptsEvent": true,
        "distinguishesSides": false})" },
    { "with a side of no kind",
        R"({"keyCode": 53, "modifiers": [{"kind": "shift", "side": "middle"}], "trigger":
        "press", "interceptsEvent": true, "distinguishesSides": false})" },
};

// For the entry "5" this gives {"dictateToggle": {...}, "cancel": 5}. The closing brace has to
// stay the last byte, because NoSaveDropsAnEntryThatCouldNotBeRead chops it off.
QByteArray valueWith(const MalformedEntry& entry)
{
    return QByteArray("{") + toggleEntry + R"(, "cancel": )" + entry.cancelEntry + "}";
}

TEST_F(HotkeyStoreTest, AMalformedEntryIsLoggedByItsActionAndTheOthersLoad)
{
    for (const MalformedEntry& entry : malformedEntries) {
        test::ScopedLogCapture logs;
        defaults.setData(key, valueWith(entry));
        const HotkeyStore store(defaults);
        // Comparing the whole map shows both that the toggle loaded and that cancel got no
        // binding.
        EXPECT_EQ(
            store.bindings(), (HotkeyBindings { { HotkeyAction::dictateToggle, storedToggle } }))
            << entry.what;
        EXPECT_TRUE(logs->contains(QStringLiteral("the stored hotkey for cancel cannot be read; "
                                                  "it stays stored as it is"),
            LogLevel::Error))
            << entry.what << "\n"
            << logs->messages().join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(HotkeyStoreTest, NoSaveDropsAnEntryThatCouldNotBeRead)
{
    const char* unknownAction = R"("dictateLoudly": {"keyCode": 1, "modifiers": [], "trigger":
        "press", "interceptsEvent": true, "distinguishesSides": false})";
    const Hotkey hold(
        std::nullopt, { { Kind::control, Side::right } }, Trigger::holdModifier, true);
    for (const MalformedEntry& entry : malformedEntries) {
        QByteArray value = valueWith(entry);
        // Takes off the closing brace so that a further member can be appended; the next line
        // closes the object again.
        value.chop(1);
        defaults.setData(key, value + ", " + unknownAction + "}");
        // Taken before the store exists, so an entry lost during loading would show up as well as
        // one lost in a save.
        const QJsonObject before = stored();
        HotkeyStore store(defaults);

        // One addition and one removal, each followed by a write, so both kinds of change have to
        // carry the unreadable cancel entry and the unknown action along.
        store.set(hold, HotkeyAction::dictateRaw);
        store.set(std::nullopt, HotkeyAction::dictateToggle);
        QJsonObject expected = before;
        expected.remove(QStringLiteral("dictateToggle"));
        expected.insert(QStringLiteral("dictateRaw"), hold.toJson());
        EXPECT_EQ(stored(), expected) << entry.what;

        // A hotkey the user sets for the action takes the unreadable entry's place.
        const Hotkey escape(53, {}, Trigger::press, true);
        store.set(escape, HotkeyAction::cancel);
        expected.insert(QStringLiteral("cancel"), escape.toJson());
        EXPECT_EQ(stored(), expected) << entry.what;
        EXPECT_EQ(HotkeyStore(defaults).bindings(), store.bindings()) << entry.what;
    }
}

TEST_F(HotkeyStoreTest, UnknownActionIsSkippedAndTheRestLoads)
{
    // The entry under the unknown action is a readable hotkey, so its name alone is the reason for
    // skipping it.
    defaults.setData(key, R"({"dictateLoudly": {"keyCode": 1, "modifiers": [], "trigger":
        "press", "interceptsEvent": true, "distinguishesSides": false}, "cancel": {"keyCode": 53,
        "modifiers": [], "trigger": "press", "interceptsEvent": true, "distinguishesSides":
        false}})");
    HotkeyStore store(defaults);
    // An assertion, because without a binding the next line would dereference an empty optional.
    ASSERT_EQ(store.bindings().size(), 1u);
    EXPECT_EQ(store.hotkey(HotkeyAction::cancel)->keyCode, 53);
}

TEST_F(HotkeyStoreTest, SetWritesTheWholeMapAfterAnUnreadableValue)
{
    // The outer closing brace is missing, so the whole text fails to parse. Unlike a single
    // malformed entry, nothing of it is kept: after the save the only key is dictateRaw.
    defaults.setData(key, R"({"cancel": {"modifiers": []})");
    HotkeyStore store(defaults);
    QSignalSpy changed(&store, &HotkeyStore::bindingsChanged);
    const Hotkey hold(
        std::nullopt, { { Kind::control, Side::right } }, Trigger::holdModifier, true);
    store.set(hold, HotkeyAction::dictateRaw);
    EXPECT_EQ(changed.count(), 1);
    const QJsonObject object = stored();
    EXPECT_EQ(object.keys(), QStringList { "dictateRaw" });
    EXPECT_EQ(Hotkey::fromJson(object.value("dictateRaw").toObject()), hold);
    EXPECT_FALSE(defaults.data(key)->contains('\n')) << "written without pretty printing";
    EXPECT_EQ(HotkeyStore(defaults).bindings(), store.bindings());
}

TEST_F(HotkeyStoreTest, RemovingAnAbsentBindingChangesNothingButStillWrites)
{
    HotkeyStore store(defaults);
    QSignalSpy changed(&store, &HotkeyStore::bindingsChanged);
    store.set(std::nullopt, HotkeyAction::openSettings);
    EXPECT_EQ(changed.count(), 0);
    ASSERT_TRUE(defaults.data(key));
    // Compared as bytes, since stored() would also return an empty object if nothing had been
    // written.
    EXPECT_EQ(*defaults.data(key), "{}");

    store.set(Hotkey(49, {}, Trigger::press, true), HotkeyAction::openSettings);
    store.set(std::nullopt, HotkeyAction::openSettings);
    // One signal for adding and one for removing; the earlier removal of an absent binding added
    // none.
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(stored().isEmpty());
}

TEST_F(HotkeyStoreTest, ConflictsFollowTheStoredBindingsSides)
{
    HotkeyStore store(defaults);
    const ModifierKey commandLeft { Kind::command, Side::left };
    const ModifierKey commandRight { Kind::command, Side::right };
    // This binding and the next differ only in distinguishesSides. A candidate with the right
    // command key therefore meets the first alone, while one with the left command key meets both.
    store.set(Hotkey(49, { commandLeft }, Trigger::press, true, false), HotkeyAction::dictateRaw);
    store.set(Hotkey(49, { commandLeft }, Trigger::press, true, true), HotkeyAction::cancel);
    store.set(Hotkey(std::nullopt, { commandLeft }, Trigger::holdModifier, true),
        HotkeyAction::dictatePushToTalk);

    using Actions = std::vector<HotkeyAction>;
    // The candidate's own flags play no part.
    const Hotkey rightCandidate(49, { commandRight }, Trigger::press, false, true);
    EXPECT_EQ(store.actionsConflicting(rightCandidate, HotkeyAction::dictateToggle),
        Actions { HotkeyAction::dictateRaw });
    const Hotkey leftCandidate(49, { commandLeft }, Trigger::press, true, false);
    const Actions both = store.actionsConflicting(leftCandidate, HotkeyAction::dictateToggle);
    // Only the number is checked, which leaves the order of the reported actions open.
    EXPECT_EQ(both.size(), 2u);
    EXPECT_EQ(store.actionsConflicting(leftCandidate, HotkeyAction::cancel),
        Actions { HotkeyAction::dictateRaw });
    // A press candidate never meets a hold binding, and the excluded action is never reported.
    const Hotkey holdCandidate(std::nullopt, { commandLeft }, Trigger::holdModifier, true);
    EXPECT_TRUE(store.actionsConflicting(holdCandidate, HotkeyAction::dictatePushToTalk).empty());
    EXPECT_EQ(store.actionsConflicting(holdCandidate, HotkeyAction::dictateToggle),
        Actions { HotkeyAction::dictatePushToTalk });
}

} // namespace
