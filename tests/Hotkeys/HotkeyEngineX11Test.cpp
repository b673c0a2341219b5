#include "Hotkeys/HotkeyEngine.h"
#include "Platform/Keyboard/X11KeyboardTap.h"
#include "fakes/CapturingLogSink.h"
#include "support/FinishTask.h"
#include "support/KeyTargetProcess.h"
#include "support/ScopedLayoutOption.h"
#include "support/WindowManager.h"
#include "support/XTestKeyboard.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>

using namespace quendle;

namespace {

using Kind = ModifierKey::Kind;
using Side = ModifierKey::Side;
using Trigger = Hotkey::Trigger;

// X key codes of the test server (evdev).
constexpr unsigned xA = 38, xF5 = 71, xF6 = 72, xEscape = 9, xControlL = 37, xControlR = 105,
                   xV = 55, xCapsLock = 66, xAltL = 64, xTab = 23, xF4 = 70, xSpace = 65,
                   xAltR = 108, xShiftL = 50, xK = 45, xNumLock = 77;
// The same keys as virtualOS key codes.
constexpr std::uint16_t virtualF5 = 96, virtualF6 = 97, virtualV = 9, virtualSpace = 49,
                        virtualK = 40;

class HotkeyEngineX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(keyboard.isConnected());
        ASSERT_TRUE(target.start());
        // The window has the focus once a plain key reaches it.
        keyboard.tap(xA);
        ASSERT_TRUE(target.waitForLine(QStringLiteral("press 38")));
        engine = std::make_unique<HotkeyEngine>(
            [this](const HotkeyEvent& event) {
                const std::lock_guard lock(eventsMutex);
                events.push_back(event);
            },
            [this]() -> std::unique_ptr<KeyboardTap> {
                // The engine owns the tap, and the fixture keeps a plain pointer to look into it.
                // The factory runs again on a rebuild, which moves the pointer to the new tap.
                auto made = X11KeyboardTap::open();
                tap = made.get();
                return made;
            });
        engine->start();
        // The tap may come up after start() has returned, and a key typed before that would go
        // unseen.
        ASSERT_TRUE(waitUntil([this] { return tap->isEnabled(); }));
    }

    // GoogleTest calls this even when SetUp failed, so there may be no engine yet. The stop
    // matters because the mutex and the event list are declared after the engine and are destroyed
    // before it; its thread must have ended by then.
    void TearDown() override
    {
        if (engine)
            engine->stop();
    }

    template <typename Condition> static bool waitUntil(Condition condition)
    {
        return test::spinUntil(std::move(condition));
    }

    std::vector<HotkeyEvent> takeEvents()
    {
        const std::lock_guard lock(eventsMutex);
        return std::exchange(events, {});
    }

    // Waits for at least this many events and leaves them in the list. A surplus passes here and
    // shows up when takeEvents is compared.
    bool waitForEvents(size_t count)
    {
        return waitUntil([&] {
            const std::lock_guard lock(eventsMutex);
            return events.size() >= count;
        });
    }

    // Every key before a plain A has been delivered once the A arrives.
    bool reachedTargetBeforeA(const QString& line)
    {
        // Lines already there are left out, so a press from earlier in the test does not count.
        const int before = target.lines().size();
        keyboard.tap(xA);
        // If the A does not arrive, nothing is known about the key. The tests here expect false,
        // so answering true makes them fail instead of passing on silence.
        if (!waitUntilLineAfter(before, QStringLiteral("press 38")))
            return true;
        const QStringList lines = target.lines().mid(before);
        // Looks at the new lines in front of the A: "press 71", "press 38" gives true for "press
        // 71", while "press 38" alone leaves nothing in front and gives false.
        return lines.mid(0, lines.indexOf(QStringLiteral("press 38"))).contains(line);
    }

    // The presses that reached the window from its line `before` on, up to a plain A typed now.
    QStringList pressesSince(int before)
    {
        keyboard.tap(xA);
        if (!waitUntilLineAfter(before, QStringLiteral("press 38")))
            return { QStringLiteral("no A") };
        const QStringList lines = target.lines().mid(before);
        return lines.mid(0, lines.indexOf(QStringLiteral("press 38")))
            .filter(QStringLiteral("press"));
    }

    bool waitUntilLineAfter(int index, const QString& line)
    {
        return waitUntil([&] { return target.lines().mid(index).contains(line); });
    }

    void bind(HotkeyBindings bindings) { engine->update(std::move(bindings), 0.3); }

    test::XTestKeyboard keyboard;
    test::KeyTargetProcess target;
    std::unique_ptr<HotkeyEngine> engine;
    X11KeyboardTap* tap = nullptr;
    std::mutex eventsMutex;
    std::vector<HotkeyEvent> events;
};

const HotkeyEvent engagedToggle { HotkeyEvent::Kind::engaged, HotkeyAction::dictateToggle };
const HotkeyEvent disengagedToggle { HotkeyEvent::Kind::disengaged, HotkeyAction::dictateToggle };

TEST_F(HotkeyEngineX11Test, ASwallowedPressHotkeyStaysFromTheWindowWhileOtherKeysReachIt)
{
    bind({ { HotkeyAction::dictateToggle, Hotkey(virtualF5, {}, Trigger::press, true) } });
    ASSERT_TRUE(waitUntil([this] { return tap->grabbedKeys().count(xF5); }));
    keyboard.tap(xF5);
    ASSERT_TRUE(waitForEvents(2));
    EXPECT_EQ(takeEvents(), (std::vector<HotkeyEvent> { engagedToggle, disengagedToggle }));
    EXPECT_FALSE(reachedTargetBeforeA(QStringLiteral("press 71")));
    EXPECT_TRUE(takeEvents().empty()) << "an unbound key engages nothing";
}

TEST_F(HotkeyEngineX11Test, TheSameKeyPassesWhileAnotherHotkeyIsEngaged)
{
    const ModifierKey controlRight { Kind::control, Side::right };
    bind({ { HotkeyAction::dictateToggle, Hotkey(virtualF5, {}, Trigger::press, true) },
        { HotkeyAction::dictatePushToTalk,
            Hotkey(std::nullopt, { controlRight }, Trigger::holdModifier, false) } });
    keyboard.press(xControlR);
    ASSERT_TRUE(waitForEvents(1));
    EXPECT_EQ(takeEvents(),
        (std::vector<HotkeyEvent> {
            { HotkeyEvent::Kind::engaged, HotkeyAction::dictatePushToTalk } }));
    keyboard.tap(xF5);
    EXPECT_TRUE(target.waitForLine(QStringLiteral("press 71")));
    keyboard.release(xControlR);
    ASSERT_TRUE(waitForEvents(1));
    EXPECT_EQ(takeEvents(),
        (std::vector<HotkeyEvent> {
            { HotkeyEvent::Kind::disengaged, HotkeyAction::dictatePushToTalk } }));
}

TEST_F(HotkeyEngineX11Test, ASwallowedHoldModifierPressDoesNotReachTheWindow)
{
    const ModifierKey controlRight { Kind::control, Side::right };
    bind({ { HotkeyAction::dictatePushToTalk,
        Hotkey(std::nullopt, { controlRight }, Trigger::holdModifier, true) } });
    // A swallowed hold grabs the modifier key itself, by its X key code, and just the side that is
    // bound.
    ASSERT_TRUE(waitUntil([this] { return tap->grabbedKeys().count(xControlR); }));
    keyboard.press(xControlR);
    ASSERT_TRUE(waitForEvents(1));
    keyboard.release(xControlR);
    // The engage has not been taken out of the list, so the release makes two.
    ASSERT_TRUE(waitForEvents(2));
    EXPECT_FALSE(reachedTargetBeforeA(QStringLiteral("press 105")));
    // The left control key is another key and reaches the window.
    keyboard.tap(xControlL);
    EXPECT_TRUE(target.waitForLine(QStringLiteral("press 37")));
}

TEST_F(HotkeyEngineX11Test, EscapeReachesTheWindowUnlessADictationIsCapturing)
{
    keyboard.tap(xEscape);
    EXPECT_TRUE(target.waitForLine(QStringLiteral("press 9")));
    engine->setCapturing(true);
    ASSERT_TRUE(waitUntil([this] { return tap->grabbedKeys().count(xEscape); }));
    // The Escape typed before the capturing has already left a "press 9" line; counting from here
    // keeps it out of the check at the end.
    const int before = target.lines().size();
    keyboard.tap(xEscape);
    ASSERT_TRUE(waitForEvents(1));
    EXPECT_EQ(
        takeEvents(), (std::vector<HotkeyEvent> { { HotkeyEvent::Kind::escape, std::nullopt } }));
    // Keys arrive in order, so once this A is there, an Escape that had got through would be there
    // too.
    keyboard.tap(xA);
    ASSERT_TRUE(waitUntilLineAfter(before, QStringLiteral("press 38")));
    EXPECT_FALSE(target.lines().mid(before).contains(QStringLiteral("press 9")));
}

TEST_F(HotkeyEngineX11Test, WhileSuspendedNoGrabIsHeldAndEveryKeyReachesTheWindow)
{
    bind({ { HotkeyAction::dictateToggle, Hotkey(virtualF5, {}, Trigger::press, true) } });
    engine->setCapturing(true);
    engine->setSuspended(true);
    EXPECT_TRUE(tap->grabbedKeys().empty());
    keyboard.tap(xF5);
    keyboard.tap(xEscape);
    EXPECT_TRUE(target.waitForLine(QStringLiteral("press 71")));
    EXPECT_TRUE(target.waitForLine(QStringLiteral("press 9")));
    EXPECT_TRUE(takeEvents().empty());
    engine->setSuspended(false);
    EXPECT_EQ(tap->grabbedKeys(), (std::set<std::uint8_t> { xEscape, xF5 }));
}

TEST_F(HotkeyEngineX11Test, OurOwnPasteIsSkippedWhileKeysFromOtherProgramsMatch)
{
    const ModifierKey controlLeft { Kind::control, Side::left };
    bind({ { HotkeyAction::openSettings,
        Hotkey(virtualV, { controlLeft }, Trigger::press, false) } });
    engine->expectSyntheticKeys(
        { { xControlL, true }, { xV, true }, { xV, false }, { xControlL, false } },
        std::chrono::seconds(5));
    keyboard.press(xControlL);
    keyboard.tap(xV);
    keyboard.release(xControlL);
    EXPECT_TRUE(target.waitForLine(QStringLiteral("press 55")));
    EXPECT_TRUE(takeEvents().empty());

    keyboard.press(xControlL);
    keyboard.tap(xV);
    keyboard.release(xControlL);
    ASSERT_TRUE(waitForEvents(2));
    EXPECT_EQ(takeEvents(),
        (std::vector<HotkeyEvent> { { HotkeyEvent::Kind::engaged, HotkeyAction::openSettings },
            { HotkeyEvent::Kind::disengaged, HotkeyAction::openSettings } }));
}

TEST_F(HotkeyEngineX11Test, AKeyAnotherProgramHoldsIsReportedAndTheOthersStillWork)
{
    test::ScopedLogCapture logs;
    keyboard.grabKey(xF6);
    bind({ { HotkeyAction::dictateToggle, Hotkey(virtualF5, {}, Trigger::press, true) },
        { HotkeyAction::openSettings, Hotkey(virtualF6, {}, Trigger::press, true) } });
    EXPECT_EQ(tap->refusedKeys(), (std::set<std::uint8_t> { xF6 }));
    EXPECT_TRUE(logs->contains(QStringLiteral("another program already holds the key 72; its "
                                              "hotkey cannot keep it from the focused window"),
        LogLevel::Error));
    keyboard.tap(xF5);
    ASSERT_TRUE(waitForEvents(2));
    EXPECT_EQ(takeEvents(), (std::vector<HotkeyEvent> { engagedToggle, disengagedToggle }));
    keyboard.ungrabKey(xF6);
}

TEST_F(HotkeyEngineX11Test, ATapThatLostItsConnectionSaysSoAndWatchesAgainAtOnce)
{
    test::ScopedLogCapture logs;
    bind({ { HotkeyAction::dictateToggle, Hotkey(virtualF5, {}, Trigger::press, true) } });
    keyboard.killClient(tap->clientResourceBase());
    const QString reported
        = QStringLiteral("hotkey tap was disabled by the system (connection lost); re-enabling");
    ASSERT_TRUE(waitUntil([&] { return logs->contains(reported, LogLevel::Error); }))
        << logs->messages().join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(waitUntil([&] { return tap->isEnabled() && tap->grabbedKeys().count(xF5); }));
    EXPECT_FALSE(engine->ensureAlive()) << "nothing was left for the health check to repair";
    keyboard.tap(xF5);
    ASSERT_TRUE(waitForEvents(2));
    EXPECT_EQ(takeEvents(), (std::vector<HotkeyEvent> { engagedToggle, disengagedToggle }));
    EXPECT_FALSE(reachedTargetBeforeA(QStringLiteral("press 71")));
}

// A modifier let go while the tap could not see it is let go once it sees again. The server is
// held while the tap's connection is cut, so that it connects again only after the key came up;
// the focused window's grab moves no focus through the root window, so nothing but the key's own
// event says it came up.
TEST_F(HotkeyEngineX11Test, AModifierLetGoUnseenIsLetGoOnceTheTapSeesAgain)
{
    struct Case {
        const char* name;
        std::function<void(test::XTestKeyboard&, X11KeyboardTap&, unsigned long)> letGoUnseen;
        const char* logged;
    };
    const Case cases[] = {
        { "while the tap was cut off",
            [](test::XTestKeyboard& keys, X11KeyboardTap& cutOff, unsigned long) {
                const unsigned long client = cutOff.clientResourceBase();
                keys.grabServer();
                keys.killClient(client);
                keys.release(xControlR);
                keys.ungrabServer();
            },
            "hotkey tap was disabled by the system (connection lost); re-enabling" },
        { "while the focused window held the keyboard",
            [](test::XTestKeyboard& keys, X11KeyboardTap&, unsigned long focused) {
                ASSERT_TRUE(keys.grabKeyboard(focused));
                keys.release(xControlR);
                keys.ungrabKeyboard();
            },
            nullptr },
    };
    const ModifierKey controlRight { Kind::control, Side::right };
    bind({ { HotkeyAction::dictatePushToTalk,
        Hotkey(std::nullopt, { controlRight }, Trigger::holdModifier, false) } });
    for (const Case& c : cases) {
        test::ScopedLogCapture logs;
        keyboard.press(xControlR);
        ASSERT_TRUE(waitForEvents(1)) << c.name;
        EXPECT_EQ(takeEvents(),
            (std::vector<HotkeyEvent> {
                { HotkeyEvent::Kind::engaged, HotkeyAction::dictatePushToTalk } }))
            << c.name;
        c.letGoUnseen(keyboard, *tap, target.windowId());
        ASSERT_TRUE(waitForEvents(1))
            << c.name << logs->messages().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(takeEvents(),
            (std::vector<HotkeyEvent> {
                { HotkeyEvent::Kind::disengaged, HotkeyAction::dictatePushToTalk } }))
            << c.name;
        if (c.logged) {
            EXPECT_TRUE(logs->contains(QString::fromUtf8(c.logged), LogLevel::Error)) << c.name;
        }
        ASSERT_TRUE(waitUntil([this] { return tap->isEnabled(); })) << c.name;
    }
}

TEST_F(HotkeyEngineX11Test, AKeyHeldPastTheRepeatDelayStaysEngagedUntilLetGo)
{
    const HotkeyEvent engaged { HotkeyEvent::Kind::engaged, HotkeyAction::dictatePushToTalk };
    const HotkeyEvent disengaged { HotkeyEvent::Kind::disengaged, HotkeyAction::dictatePushToTalk };
    bind({ { HotkeyAction::dictatePushToTalk, Hotkey(virtualF5, {}, Trigger::press, true) } });
    ASSERT_TRUE(waitUntil([this] { return tap->grabbedKeys().count(xF5); }));
    keyboard.press(xF5);
    ASSERT_TRUE(waitForEvents(1));
    // Held as a person holds it: well past X's repeat delay (660 ms), through many repeats. The
    // hold itself is the point here, not a wait for anything.
    QTest::qWait(1500);
    keyboard.release(xF5);
    ASSERT_TRUE(waitForEvents(2));
    EXPECT_FALSE(reachedTargetBeforeA(QStringLiteral("press 71"))) << "a repeat reached the window";
    EXPECT_EQ(takeEvents(), (std::vector<HotkeyEvent> { engaged, disengaged }));
}

TEST_F(HotkeyEngineX11Test, KeysAreReadAsTheLayoutTypesThemAndCapsLockAsXkbLocksIt)
{
    const HotkeyEvent held { HotkeyEvent::Kind::engaged, HotkeyAction::dictatePushToTalk };
    const HotkeyEvent letGo { HotkeyEvent::Kind::disengaged, HotkeyAction::dictatePushToTalk };
    const HotkeyEvent escape { HotkeyEvent::Kind::escape, std::nullopt };
    struct Case {
        const char* option;
        // Every key that stands for Escape or left Control, grabbed once the tap has the layout.
        std::set<std::uint8_t> grabbed;
        std::vector<unsigned> typed;
        std::vector<HotkeyEvent> expected;
    };
    const Case cases[] = {
        // Locked or not, F5 is F5.
        { "", { xEscape, xControlL }, { xCapsLock, xF5, xCapsLock, xF5 },
            { engagedToggle, disengagedToggle, engagedToggle, disengagedToggle } },
        { "ctrl:nocaps", { xEscape, xControlL, xCapsLock }, { xCapsLock, xF5 },
            { held, letGo, engagedToggle, disengagedToggle } },
        { "ctrl:swapcaps", { xEscape, xCapsLock }, { xCapsLock, xControlL, xF5, xControlL, xF5 },
            { held, letGo, engagedToggle, disengagedToggle, engagedToggle, disengagedToggle } },
        { "caps:escape", { xEscape, xControlL, xCapsLock }, { xCapsLock, xF5 },
            { escape, engagedToggle, disengagedToggle } },
    };
    const ModifierKey controlLeft { Kind::control, Side::left };
    bind({ { HotkeyAction::dictatePushToTalk,
               Hotkey(std::nullopt, { controlLeft }, Trigger::holdModifier, true, true) },
        { HotkeyAction::dictateToggle, Hotkey(virtualF5, {}, Trigger::press, false) } });
    engine->setCapturing(true);
    for (const Case& c : cases) {
        const test::ScopedLayoutOption layout(QString::fromLatin1(c.option), keyboard);
        ASSERT_TRUE(layout.isSet()) << c.option;
        EXPECT_TRUE(waitUntil([&] { return tap->grabbedKeys() == c.grabbed; })) << c.option;
        takeEvents();
        for (const unsigned key : c.typed)
            keyboard.tap(key);
        // The Escape typed last says when every key before it has been seen.
        keyboard.tap(xEscape);
        std::vector<HotkeyEvent> expected = c.expected;
        expected.push_back(escape);
        EXPECT_TRUE(waitForEvents(expected.size())) << c.option;
        EXPECT_EQ(takeEvents(), expected) << c.option;
    }
}

// The window manager holds the keyboard from the press of Tab or F4 with Alt until it is let
// go; Alt let go meanwhile is up again when it gives the keyboard back.
TEST_F(HotkeyEngineX11Test, HotkeysWorkAfterTheWindowManagerHeldTheKeyboard)
{
    test::KeyTargetProcess other;
    ASSERT_TRUE(other.start());
    const test::WindowManager windowManager;
    ASSERT_TRUE(windowManager.isRunning());
    const HotkeyEvent held { HotkeyEvent::Kind::engaged, HotkeyAction::dictatePushToTalk };
    const HotkeyEvent letGo { HotkeyEvent::Kind::disengaged, HotkeyAction::dictatePushToTalk };
    const ModifierKey controlRight { Kind::control, Side::right };
    bind({ { HotkeyAction::dictateToggle, Hotkey(virtualF5, {}, Trigger::press, true) },
        { HotkeyAction::dictatePushToTalk,
            Hotkey(std::nullopt, { controlRight }, Trigger::holdModifier, false) } });
    ASSERT_TRUE(waitUntil([this] { return tap->grabbedKeys().count(xF5); }));
    struct Case {
        const char* name;
        std::vector<test::XTestKeyboard::Stroke> keys;
        bool closesTheWindow;
    };
    const Case cases[] = {
        { "Alt+Tab, Alt let go first",
            { { xAltL, true }, { xTab, true }, { xAltL, false }, { xTab, false } }, false },
        { "Alt+F4, Alt let go first",
            { { xAltL, true }, { xF4, true }, { xAltL, false }, { xF4, false } }, true },
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(windowManager.activate(other.windowId())) << c.name;
        ASSERT_TRUE(windowManager.becomesActive(other.windowId())) << c.name;
        keyboard.play(c.keys);
        if (c.closesTheWindow)
            ASSERT_TRUE(other.waitForExit()) << c.name;
        else
            ASSERT_TRUE(windowManager.becomesActive(target.windowId())) << c.name;
        ASSERT_TRUE(windowManager.activate(target.windowId())) << c.name;
        takeEvents();
        keyboard.tap(xControlR);
        keyboard.tap(xF5);
        EXPECT_TRUE(waitForEvents(4)) << c.name;
        EXPECT_EQ(takeEvents(),
            (std::vector<HotkeyEvent> { held, letGo, engagedToggle, disengagedToggle }))
            << c.name;
        EXPECT_FALSE(reachedTargetBeforeA(QStringLiteral("press 71"))) << c.name;
    }
}

const ModifierKey controlLeft { Kind::control, Side::left };
const ModifierKey optionLeft { Kind::option, Side::left };
const ModifierKey shiftLeft { Kind::shift, Side::left };
const Hotkey controlAltSpace(virtualSpace, { controlLeft, optionLeft }, Trigger::press, true);

// A lock left on changes the modifier state of every key: each kind of hotkey still engages,
// and the swallowed ones still stay from the window.
TEST_F(HotkeyEngineX11Test, EveryKindOfHotkeyWorksWhileALockIsOn)
{
    const test::WindowManager windowManager;
    ASSERT_TRUE(windowManager.isRunning());
    ASSERT_TRUE(windowManager.activate(target.windowId()));
    bind({ { HotkeyAction::dictatePushToTalk,
               Hotkey(
                   std::nullopt, { { Kind::option, Side::right } }, Trigger::holdModifier, false) },
        { HotkeyAction::dictateToggle, controlAltSpace },
        { HotkeyAction::dictateRaw,
            Hotkey(virtualK, { controlLeft, shiftLeft }, Trigger::press, true) },
        { HotkeyAction::openSettings,
            Hotkey(
                std::nullopt, { { Kind::control, Side::right } }, Trigger::doubleTap, false) } });
    const std::vector<test::XTestKeyboard::Stroke> typed {
        { xAltR, true },
        { xAltR, false }, // held
        { xControlL, true },
        { xAltL, true },
        { xSpace, true },
        { xSpace, false },
        { xAltL, false },
        { xControlL, false }, // pressed with modifiers
        { xControlL, true },
        { xShiftL, true },
        { xK, true },
        { xK, false },
        { xShiftL, false },
        { xControlL, false }, // a chord
        { xControlR, true },
        { xControlR, false },
        { xControlR, true },
        { xControlR, false },
    };
    using Kind = HotkeyEvent::Kind;
    const std::vector<HotkeyEvent> expected {
        { Kind::engaged, HotkeyAction::dictatePushToTalk },
        { Kind::disengaged, HotkeyAction::dictatePushToTalk },
        engagedToggle,
        disengagedToggle,
        { Kind::engaged, HotkeyAction::dictateRaw },
        { Kind::disengaged, HotkeyAction::dictateRaw },
        { Kind::engaged, HotkeyAction::openSettings },
        { Kind::disengaged, HotkeyAction::openSettings },
    };
    const std::pair<const char*, unsigned> locks[]
        = { { "Caps Lock", xCapsLock }, { "Num Lock", xNumLock } };
    for (const auto& [name, lock] : locks) {
        keyboard.tap(lock);
        ASSERT_TRUE(target.waitForLine(QStringLiteral("release %1").arg(lock))) << name;
        takeEvents();
        const int before = target.lines().size();
        keyboard.play(typed);
        EXPECT_TRUE(waitForEvents(expected.size())) << name;
        EXPECT_EQ(takeEvents(), expected) << name;
        const QStringList reached = pressesSince(before);
        EXPECT_FALSE(reached.contains(QStringLiteral("press 65"))) << name;
        EXPECT_FALSE(reached.contains(QStringLiteral("press 45"))) << name;
        EXPECT_TRUE(reached.contains(QStringLiteral("press 108"))) << name << ": not swallowed";
        keyboard.tap(lock);
    }
}

// openbox holds Alt+Space (its window menu) and Alt+Escape: grabbing a whole key in every
// modifier state would fail for Space and Escape.
TEST_F(HotkeyEngineX11Test, TheWindowManagersShortcutsOnTheSameKeysLeaveTheHotkeysSwallowed)
{
    const test::WindowManager windowManager;
    ASSERT_TRUE(windowManager.isRunning());
    ASSERT_TRUE(windowManager.activate(target.windowId()));
    bind({ { HotkeyAction::dictateToggle, controlAltSpace } });
    engine->setCapturing(true);
    ASSERT_TRUE(waitUntil([this] {
        return tap->grabbedKeys() == std::set<std::uint8_t> { xEscape, xSpace };
    }));
    EXPECT_TRUE(tap->refusedKeys().empty());
    for (const X11KeyGrab& grab : tap->grabs()) {
        // Only the locks: Caps Lock (LockMask) and Num Lock (Mod2Mask).
        if (grab.keyCode == xEscape) {
            EXPECT_EQ(grab.state & ~(0x2 | 0x10), 0) << "Escape grabbed with modifiers";
        }
    }
    const int before = target.lines().size();
    keyboard.play({ { xControlL, true }, { xAltL, true }, { xSpace, true }, { xSpace, false },
        { xAltL, false }, { xControlL, false }, { xEscape, true }, { xEscape, false } });
    ASSERT_TRUE(waitForEvents(3));
    EXPECT_EQ(takeEvents(),
        (std::vector<HotkeyEvent> {
            engagedToggle, disengagedToggle, { HotkeyEvent::Kind::escape, std::nullopt } }));
    EXPECT_EQ(pressesSince(before),
        (QStringList { QStringLiteral("press 37"), QStringLiteral("press 64") }));

    engine->setCapturing(false);
    EXPECT_EQ(tap->grabbedKeys(), std::set<std::uint8_t> { xSpace });
    keyboard.tap(xEscape);
    EXPECT_TRUE(target.waitForLine(QStringLiteral("press 9")));
}

} // namespace
