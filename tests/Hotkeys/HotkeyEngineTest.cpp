#include "Hotkeys/HotkeyEngine.h"

#include "fakes/CapturingLogSink.h"
#include "fakes/FakeKeyboardTap.h"
#include "fakes/VirtualClock.h"
#include "support/HotkeyScripts.h"

#include <QDeadlineTimer>
#include <QThread>
#include <gtest/gtest.h>

using namespace quendle;

namespace {

using namespace test::keys;

using Kind = ModifierKey::Kind;
using Side = ModifierKey::Side;
using Trigger = Hotkey::Trigger;
using Type = KeyboardEvent::Type;

// Logged by ensureAlive when the engine has no tap at all, be it after a stop or after a rebuild
// that failed.
const QString missingTap = QStringLiteral("hotkey tap is missing entirely; rebuilding");

class HotkeyEngineTest : public ::testing::Test {
protected:
    HotkeyEngineTest()
        : engine([this](const HotkeyEvent& event) { record(event); }, control.factory(), clock)
    {
    }

    // The tap is attached on its own thread, so start() returning is not enough; the tests use
    // control.tap() right after this.
    void startAttached()
    {
        engine.start();
        ASSERT_TRUE(control.waitForAttachedTap());
    }

    void record(const HotkeyEvent& event)
    {
        const std::lock_guard lock(mutex);
        events.push_back(event);
    }

    // Empties the list as it reads it, so each call returns just what came since the one before.
    std::vector<HotkeyEvent> takeEvents()
    {
        const std::lock_guard lock(mutex);
        return std::exchange(events, {});
    }

    // Measures real time, not the virtual clock, because it waits for another thread. The
    // condition is tried before the deadline, so one that already holds returns at once; after 5
    // seconds the result is false.
    template <typename Condition> static bool waitUntil(Condition condition)
    {
        const QDeadlineTimer deadline(5000);
        while (!condition()) {
            if (deadline.hasExpired())
                return false;
            QThread::msleep(1);
        }
        return true;
    }

    test::ScopedLogCapture logs;
    test::VirtualClock clock;
    test::FakeTapControl control;
    std::mutex mutex;
    std::vector<HotkeyEvent> events;
    // Declared last, so it is built after the control and clock it is given and destroyed before
    // them. Its thread has thus ended before the mutex and the event list go.
    HotkeyEngine engine;
};

TEST_F(HotkeyEngineTest, StartWithoutATapThrowsAndStartsNothing)
{
    control.refuseCreation = true;
    try {
        engine.start();
        FAIL() << "no failure";
    } catch (const HotkeyEngine::Failure& failure) {
        EXPECT_EQ(failure.localizedDescription(),
            QStringLiteral("Quendle cannot watch the keyboard yet. Grant Accessibility — the "
                           "hotkeys start working the moment you do."));
    }
    // A refused creation does not count as a tap, and the failure reaches the caller as the
    // exception alone, without a log record.
    EXPECT_EQ(control.created, 0);
    EXPECT_TRUE(logs->records().isEmpty());
}

TEST_F(HotkeyEngineTest, TheTapThreadKeepsItsFullObjectNameAndALinuxSizedSystemName)
{
    startAttached();
    EXPECT_TRUE(logs->contains(QStringLiteral("hotkey tap created"), LogLevel::Default));
    EXPECT_EQ(control.tap()->threadObjectName(), "com.tolmarin.brenvik.hotkey-tap");
    // Linux limits a thread name to 15 characters plus the terminating null, and these are the
    // first 15 of the full name.
    EXPECT_EQ(control.tap()->threadSystemName(), "com.tolmarin.br");
    EXPECT_TRUE(control.tap()->isEnabled());
}

TEST_F(HotkeyEngineTest, AfterStopAMissingTapIsRebuilt)
{
    startAttached();
    clock.advanceSeconds(5);
    // The beats fall at 2 and 4 seconds, so at 5 seconds the last one is 1 second old.
    EXPECT_EQ(engine.secondsSinceHeartbeat(), 1) << "a beat every 2 seconds";
    engine.stop();
    EXPECT_EQ(engine.secondsSinceHeartbeat(), 0);
    EXPECT_EQ(control.tap(), nullptr);
    EXPECT_TRUE(engine.ensureAlive());
    EXPECT_TRUE(logs->contains(missingTap, LogLevel::Error));
    // One tap from start() and one from the repair.
    EXPECT_EQ(control.created, 2);
    ASSERT_TRUE(control.waitForAttachedTap());
    EXPECT_FALSE(engine.ensureAlive()) << "a healthy tap needs nothing";
}

TEST_F(HotkeyEngineTest, AHeartbeatOlderThanThirtySecondsRebuildsTheThread)
{
    startAttached();
    control.tap()->endLoop();
    // The clock may move only once the loop has ended. A loop still running would answer the
    // advance with new beats, and the heartbeat would not grow old.
    ASSERT_TRUE(waitUntil([this] {
        return logs->contains(QStringLiteral("the hotkey tap's run loop ended by itself; the tap "
                                             "is no longer being serviced"),
            LogLevel::Error);
    }));
    clock.advanceSeconds(30);
    EXPECT_EQ(engine.secondsSinceHeartbeat(), 30);
    // The limit is exclusive: at exactly 30 seconds nothing is done, although the end of the loop
    // is already logged; at 30.1 the thread is rebuilt.
    EXPECT_FALSE(engine.ensureAlive());
    clock.advanceSeconds(0.1);
    EXPECT_TRUE(engine.ensureAlive());
    EXPECT_TRUE(logs->contains(
        QStringLiteral("the tap thread has not ticked for 30.1s; rebuilding"), LogLevel::Error));
    EXPECT_EQ(control.created, 2);
    ASSERT_TRUE(control.waitForAttachedTap());
    EXPECT_EQ(engine.secondsSinceHeartbeat(), 0);
}

TEST_F(HotkeyEngineTest, ADisabledTapIsReEnabledOrRebuilt)
{
    startAttached();
    // With a notice the engine enables the tap again by itself, which is why ensureAlive then
    // finds nothing to do.
    control.tap()->disableWithNotice(QStringLiteral("timeout"));
    EXPECT_TRUE(logs->contains(
        QStringLiteral("hotkey tap was disabled by the system (timeout); re-enabling"),
        LogLevel::Error));
    EXPECT_TRUE(control.tap()->isEnabled());
    EXPECT_FALSE(engine.ensureAlive());

    // Without a notice only the health check can discover the loss. Enabling the same tap again is
    // enough here, so the count of created taps stays at 1.
    control.tap()->disableSilently();
    EXPECT_TRUE(engine.ensureAlive());
    EXPECT_TRUE(
        logs->contains(QStringLiteral("hotkey tap had stopped without notifying us; re-enabling"),
            LogLevel::Error));
    EXPECT_EQ(control.created, 1);

    control.tap()->disableSilently();
    // Now enabling has no effect, and ensureAlive goes on to its next step, a new tap, which
    // raises the count to 2.
    control.refuseEnable = true;
    EXPECT_TRUE(engine.ensureAlive());
    EXPECT_TRUE(
        logs->contains(QStringLiteral("re-enabling did not take; rebuilding the tap from scratch"),
            LogLevel::Error));
    EXPECT_EQ(control.created, 2);
}

// A rebuild that cannot start is no repair: the caller learns it and the engine has no tap.
TEST_F(HotkeyEngineTest, ARebuildWhoseStartFailsIsNoRepair)
{
    startAttached();
    control.tap()->disableSilently();
    control.refuseEnable = true;
    control.refuseCreation = true;
    // The enable fails, then the rebuild. False is also the answer for a healthy tap;
    // rebuildFailure() tells the two apart.
    EXPECT_FALSE(engine.ensureAlive());
    ASSERT_TRUE(engine.rebuildFailure());
    EXPECT_TRUE(logs->contains(
        QStringLiteral("could not rebuild the hotkey tap: ") + *engine.rebuildFailure(),
        LogLevel::Error));
    // Cleared so that the message looked for next can come only from the second call, which starts
    // without a tap.
    logs->clear();
    EXPECT_FALSE(engine.ensureAlive());
    EXPECT_TRUE(logs->contains(missingTap, LogLevel::Error));
    control.refuseCreation = false;
    EXPECT_TRUE(engine.ensureAlive());
    // A rebuild that succeeds also clears the failure kept from the last one.
    EXPECT_FALSE(engine.rebuildFailure());
}

TEST_F(HotkeyEngineTest, WhileSuspendedEverythingPassesAndHeldModifiersAreNotTracked)
{
    startAttached();
    engine.update({ { HotkeyAction::dictatePushToTalk,
                        Hotkey(std::nullopt, { optionRight }, Trigger::holdModifier, true) },
                      { HotkeyAction::dictateToggle, Hotkey(f5, {}, Trigger::press, true) } },
        0.3);
    engine.setCapturing(true);
    EXPECT_EQ(control.tap()->swallowableKeys(),
        (std::set<KeyCombination> { { escape, 0 }, { 61, 0 }, { f5, 0 } }));
    engine.setSuspended(true);
    EXPECT_TRUE(control.tap()->swallowableKeys().empty());
    test::FakeKeyboardTap* tap = control.tap();
    EXPECT_EQ(tap->send(down(escape)), TapVerdict::pass);
    EXPECT_EQ(tap->send(down(f5)), TapVerdict::pass);
    EXPECT_EQ(tap->send(up(f5)), TapVerdict::pass);
    EXPECT_EQ(tap->send(mods(optR)), TapVerdict::pass);
    EXPECT_TRUE(takeEvents().empty());

    engine.setSuspended(false);
    EXPECT_EQ(
        tap->swallowableKeys(), (std::set<KeyCombination> { { escape, 0 }, { 61, 0 }, { f5, 0 } }));
    // The option press during the suspension was not seen, so this report of it is new.
    EXPECT_EQ(tap->send(mods(optR | shiftL)), TapVerdict::pass);
    EXPECT_EQ(tap->send(mods(optR)), TapVerdict::pass);
    EXPECT_EQ(tap->send(mods(0)), TapVerdict::pass);
    EXPECT_EQ(tap->send(mods(optR)), TapVerdict::swallow);
    EXPECT_EQ(
        takeEvents(), (std::vector<HotkeyEvent> { engaged(HotkeyAction::dictatePushToTalk) }));
}

TEST_F(HotkeyEngineTest, SettingsApplyFromTheNextEventAndMatchingStateSurvivesARebuild)
{
    startAttached();
    const Hotkey hold(std::nullopt, { optionRight }, Trigger::holdModifier, false);
    engine.update({ { HotkeyAction::dictateRaw, hold } }, 0.3);
    EXPECT_TRUE(control.tap()->swallowableKeys().empty()) << "nothing to swallow";
    EXPECT_EQ(control.tap()->send(mods(optR)), TapVerdict::pass);
    EXPECT_EQ(takeEvents(), (std::vector<HotkeyEvent> { engaged(HotkeyAction::dictateRaw) }));

    engine.stop();
    engine.start();
    ASSERT_TRUE(control.waitForAttachedTap());
    EXPECT_EQ(control.tap()->send(mods(0)), TapVerdict::pass);
    EXPECT_EQ(takeEvents(), (std::vector<HotkeyEvent> { disengaged(HotkeyAction::dictateRaw) }));

    engine.update({ { HotkeyAction::dictateToggle, Hotkey(f5, {}, Trigger::press, true) } }, 0.3);
    EXPECT_EQ(control.tap()->swallowableKeys(), (std::set<KeyCombination> { { f5, 0 } }));
    EXPECT_EQ(control.tap()->send(mods(optR)), TapVerdict::pass);
    EXPECT_EQ(control.tap()->send(down(f5)), TapVerdict::swallow);
    EXPECT_EQ(takeEvents(), (std::vector<HotkeyEvent> { engaged(HotkeyAction::dictateToggle) }));
}

// A key with its own modifiers; each key of a modifier-only binding (both keys of a kind when
// sides do not count) with the binding's other modifiers already held.
TEST_F(HotkeyEngineTest, EachSwallowingBindingGrabsThePressesThatEngageIt)
{
    startAttached();
    engine.update(
        { { HotkeyAction::dictatePushToTalk,
              Hotkey(std::nullopt, { { Kind::command, Side::left }, { Kind::shift, Side::right } },
                  Trigger::holdModifier, true, false) },
            { HotkeyAction::dictateToggle,
                Hotkey(std::nullopt, { { Kind::control, Side::right } }, Trigger::doubleTap, true,
                    true) },
            { HotkeyAction::dictateRaw,
                Hotkey(49, { { Kind::control, Side::left }, { Kind::option, Side::left } },
                    Trigger::press, true) },
            { HotkeyAction::openSettings, Hotkey(f5, {}, Trigger::press, false) } },
        0.3);
    constexpr std::uint64_t shift = 0x20000, command = 0x100000, controlOption = 0xC0000;
    EXPECT_EQ(control.tap()->swallowableKeys(),
        (std::set<KeyCombination> { { 54, shift }, { 55, shift }, { 56, command }, { 60, command },
            { 62, 0 }, { 49, controlOption } }));
}

// Stopping joins the tap thread, so nothing runs on an engine that is gone.
TEST(HotkeyEngineLifetimeTest, DestroyingARunningEngineEndsItsThreadFirst)
{
    test::FakeTapControl control;
    {
        HotkeyEngine engine([](const HotkeyEvent&) {}, control.factory());
        engine.start();
        // Without this wait the engine could be destroyed before its thread has a tap, and the
        // test would not cover the running case.
        ASSERT_TRUE(control.waitForAttachedTap());
    }
    EXPECT_EQ(control.tap(), nullptr) << "the tap was detached and released with the engine";
}

} // namespace
