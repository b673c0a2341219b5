#include "Hotkeys/HotkeyManager.h"

#include "Platform/Application/ApplicationActivation.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Power/SystemWake.h"
#include "Preferences/Preferences.h"
#include "fakes/CapturingLogSink.h"
#include "fakes/FakeKeyboardTap.h"
#include "fakes/FakePermissionsBackend.h"
#include "fakes/VirtualClock.h"
#include "support/HotkeyScripts.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quendle;

namespace {

using namespace test::keys;

using Kind = ModifierKey::Kind;
using Side = ModifierKey::Side;
using Trigger = Hotkey::Trigger;
using Type = KeyboardEvent::Type;

const QString cannotWatch = QStringLiteral("Quendle cannot watch the keyboard yet. Grant "
                                           "Accessibility — the hotkeys start working the moment "
                                           "you do.");
const QString watchdogLine = QStringLiteral("hotkey matching was still suspended after the "
                                            "timeout; resuming. A hotkey recording was abandoned.");

// The manager runs on a virtual clock; its engines keep their heartbeat on a clock of their
// own, which the tests leave standing.
class HotkeyManagerTest : public ::testing::Test {
protected:
    // The factory gives engines their taps from control and their time from engineClock, while the
    // manager itself gets clock. Advancing clock therefore fires the manager's timers without
    // moving the time that double taps are measured by.
    HotkeyManagerTest()
    {
        // Removed before and after each test, so that what one test stores in the standard
        // defaults cannot reach the next.
        QFile::remove(UserDefaults::standardFilePath());
        auto activationSource = std::make_unique<ApplicationActivation>();
        auto wakeSource = std::make_unique<SystemWake>();
        // The plain pointers are taken before the move. The manager owns both sources afterwards,
        // so these are good only while it lives.
        activation = activationSource.get();
        wake = wakeSource.get();
        manager = std::make_unique<HotkeyManager>(HotkeyManager::Environment {
            &defaults,
            &clock,
            [this](HotkeyEngine::Handler handler) {
                return std::make_unique<HotkeyEngine>(
                    std::move(handler), control.factory(), engineClock);
            },
            std::move(activationSource),
            std::move(wakeSource),
        });
        manager->onEvent = [this](const HotkeyEvent& event) { delivered.push_back(event); };
    }

    ~HotkeyManagerTest() override
    {
        // The manager goes first, so that nothing it still does on its way out can bring the file
        // back after the removal.
        manager.reset();
        QFile::remove(UserDefaults::standardFilePath());
    }

    // A failed ASSERT here leaves this helper but not the test that called it. The wait is needed
    // because the tap lives on a thread of its own and may not be attached yet when start()
    // returns.
    void startRunning()
    {
        manager->start();
        ASSERT_TRUE(manager->isRunning());
        ASSERT_TRUE(control.waitForAttachedTap());
    }

    void denyAccessibility()
    {
        control.refuseCreation = true;
        permissions->accessibilityTrusted = false;
    }

    void grantAccessibility()
    {
        control.refuseCreation = false;
        permissions->accessibilityTrusted = true;
    }

    // Queued work (delivered events, observers) runs.
    static void settle() { QCoreApplication::processEvents(); }

    test::ScopedLogCapture logs;
    test::ScopedFakePermissions permissions;
    QTemporaryDir dir;
    UserDefaults defaults { dir.filePath(QStringLiteral("defaults.json")) };
    test::VirtualClock clock;
    test::VirtualClock engineClock;
    test::FakeTapControl control;
    ApplicationActivation* activation = nullptr;
    SystemWake* wake = nullptr;
    std::vector<HotkeyEvent> delivered;
    std::unique_ptr<HotkeyManager> manager;
};

TEST_F(HotkeyManagerTest, StartingTwiceMakesOneEngine)
{
    startRunning();
    manager->start();
    EXPECT_EQ(control.created, 1);
    EXPECT_FALSE(manager->startupError());
}

TEST_F(HotkeyManagerTest, WithoutAccessibilityItRetriesEveryTwoSeconds)
{
    denyAccessibility();
    manager->start();
    EXPECT_FALSE(manager->isRunning());
    EXPECT_EQ(manager->startupError(), cannotWatch);
    EXPECT_TRUE(logs->contains(
        QStringLiteral("could not start the hotkey tap: ") + cannotWatch, LogLevel::Error));
    // The checks fall at 2, 4, 6, 8 and 10 seconds. Five is the exact count, so the attempt made
    // by start() adds none.
    clock.advanceSeconds(10);
    EXPECT_FALSE(manager->isRunning());
    EXPECT_EQ(permissions->accessibilityChecks, 5);

    grantAccessibility();
    // The sixth check is due at 12 seconds: at 11.9 the granted permission has no effect yet, at
    // 12 the tap starts.
    clock.advanceSeconds(1.9);
    EXPECT_FALSE(manager->isRunning());
    clock.advanceSeconds(0.1);
    EXPECT_TRUE(manager->isRunning());
    EXPECT_FALSE(manager->startupError());
    EXPECT_TRUE(
        logs->contains(QStringLiteral("accessibility is granted now; starting the hotkey tap"),
            LogLevel::Default));
    clock.advanceSeconds(10);
    EXPECT_EQ(control.created, 1);
}

TEST_F(HotkeyManagerTest, BecomingActiveStartsAtOnceOnceAccessibilityIsGranted)
{
    denyAccessibility();
    manager->start();
    Q_EMIT activation->didBecomeActive();
    settle();
    EXPECT_FALSE(manager->isRunning());
    EXPECT_EQ(control.created, 0);
    grantAccessibility();
    // The clock stands still in this test, so the start comes from the signal and not from the
    // two-second retry.
    Q_EMIT activation->didBecomeActive();
    settle();
    EXPECT_TRUE(manager->isRunning());
    Q_EMIT activation->didBecomeActive();
    settle();
    EXPECT_EQ(control.created, 1);
}

TEST_F(HotkeyManagerTest, EventsArriveOnTheMainThreadThroughOnEvent)
{
    startRunning();
    manager->set(Hotkey(f5, {}, Trigger::press, true), HotkeyAction::dictateToggle);
    // The tap needs its verdict at once, while the event is queued for the main thread and stays
    // out of delivered until settle().
    EXPECT_EQ(control.tap()->send(down(f5)), TapVerdict::swallow);
    EXPECT_TRUE(delivered.empty()) << "not on the tap thread";
    settle();
    EXPECT_EQ(delivered,
        (std::vector<HotkeyEvent> { { HotkeyEvent::Kind::engaged, HotkeyAction::dictateToggle } }));
    // set() has also stored the bindings, as a JSON object keyed by the action's raw value.
    const QJsonObject stored = QJsonDocument::fromJson(*defaults.data("hotkeyBindings")).object();
    EXPECT_EQ(stored.keys(), QStringList { "dictateToggle" });
}

TEST_F(HotkeyManagerTest, ReloadReadsTheDoubleTapWindowAnew)
{
    startRunning();
    manager->set(Hotkey(std::nullopt, { { Kind::option, Side::right } }, Trigger::doubleTap, true),
        HotkeyAction::dictateToggle);
    Preferences::setDoubleTapWindow(0.5);
    manager->reload();
    test::FakeKeyboardTap* tap = control.tap();
    tap->send(mods(optR));
    tap->send(mods(0));
    // The presses are 0.45 s apart, inside the new window of 0.5 s. Advancing clock instead would
    // leave both presses at the same instant for the engine.
    engineClock.advanceSeconds(0.45);
    EXPECT_EQ(tap->send(mods(optR)), TapVerdict::swallow);
}

TEST_F(HotkeyManagerTest, SuspensionWatchdog)
{
    startRunning();
    manager->set(Hotkey(f5, {}, Trigger::press, true), HotkeyAction::dictateToggle);
    manager->setSuspended(true);
    EXPECT_TRUE(manager->isSuspended());
    EXPECT_TRUE(logs->contains(QStringLiteral("hotkey matching suspended"), LogLevel::Default));
    // While nothing is matched no key may be held back either, so f5 leaves the set although it is
    // still bound.
    EXPECT_TRUE(control.tap()->swallowableKeys().empty());
    clock.advanceSeconds(10);
    manager->setSuspended(false);
    EXPECT_TRUE(logs->contains(QStringLiteral("hotkey matching resumed"), LogLevel::Default));
    // Resuming by hand cancels the watchdog: 40 seconds after the suspension its limit of 15 is
    // long past and no error is logged.
    clock.advanceSeconds(30);
    EXPECT_FALSE(logs->contains(watchdogLine, LogLevel::Error));

    manager->setSuspended(true);
    clock.advanceSeconds(10);
    // Called 10 s into the suspension, this moves the deadline from 15 s to 25 s, so at 24.9 s
    // matching is still suspended and at 25 s it is not.
    manager->setSuspended(true);
    clock.advanceSeconds(14.9);
    EXPECT_TRUE(manager->isSuspended()) << "the second call restarted the 15 seconds";
    clock.advanceSeconds(0.1);
    EXPECT_FALSE(manager->isSuspended());
    EXPECT_TRUE(logs->contains(watchdogLine, LogLevel::Error));
    EXPECT_EQ(control.tap()->send(down(f5)), TapVerdict::swallow) << "events match again";
}

TEST_F(HotkeyManagerTest, AWatchdogPendingAtStopStillResumes)
{
    startRunning();
    manager->setSuspended(true);
    manager->stop();
    // stop() leaves the watchdog running. Otherwise the flag would stay set, and the next engine
    // would take it over with nothing left to clear it.
    clock.advanceSeconds(15);
    EXPECT_FALSE(manager->isSuspended());
    EXPECT_TRUE(logs->contains(watchdogLine, LogLevel::Error));
}

// A new engine takes over the suspended and capturing flags, so Escape keeps cancelling a
// recording across a rebuild.
TEST_F(HotkeyManagerTest, ANewEngineGetsTheCurrentSuspendedAndCapturingFlags)
{
    manager->setCapturing(true);
    startRunning();
    EXPECT_EQ(control.tap()->send(down(escape)), TapVerdict::swallow);
    manager->setSuspended(true);
    manager->stop();
    manager->start();
    ASSERT_TRUE(control.waitForAttachedTap());
    EXPECT_EQ(control.created, 2);
    EXPECT_TRUE(control.tap()->swallowableKeys().empty());
    EXPECT_EQ(control.tap()->send(down(escape)), TapVerdict::pass);
    manager->setSuspended(false);
    EXPECT_EQ(control.tap()->swallowableKeys(), (std::set<KeyCombination> { { escape, 0 } }));
    EXPECT_EQ(control.tap()->send(down(escape)), TapVerdict::swallow);
    settle();
    EXPECT_EQ(delivered.size(), 2u);
}

TEST_F(HotkeyManagerTest, HealthCheckRepairsEveryThirtySeconds)
{
    startRunning();
    clock.advanceSeconds(30);
    EXPECT_FALSE(manager->lastRepairedAt()) << "a healthy tap is no repair";
    // The last check was at 30 s, so the next is due at 60 s: at 59.9 s the tap is still off, at
    // 60 s it is on again and the time of the repair is recorded.
    control.tap()->disableSilently();
    clock.advanceSeconds(29.9);
    EXPECT_FALSE(control.tap()->isEnabled());
    clock.advanceSeconds(0.1);
    EXPECT_TRUE(control.tap()->isEnabled());
    EXPECT_EQ(manager->lastRepairedAt(), clock.wallNow());
}

TEST_F(HotkeyManagerTest, AWakeRepairsOnlyWhatIsBroken)
{
    startRunning();
    logs->clear();
    Q_EMIT wake->didWake();
    settle();
    EXPECT_FALSE(manager->lastRepairedAt());
    EXPECT_TRUE(logs->records().isEmpty());
    // The clock is not moved, so this repair comes from the wake and not from the health check.
    control.tap()->disableSilently();
    Q_EMIT wake->didWake();
    settle();
    EXPECT_TRUE(logs->contains(
        QStringLiteral("hotkey tap was repaired after waking from sleep"), LogLevel::Default));
    EXPECT_EQ(manager->lastRepairedAt(), clock.wallNow());
}

// A rebuild that could not start is no repair: the manager waits for the permission again.
TEST_F(HotkeyManagerTest, ARepairWhoseRebuildFailsHandsOverToTheRetryLoop)
{
    startRunning();
    control.tap()->disableSilently();
    // The old tap cannot be enabled again, which forces a rebuild, and the rebuild fails as well
    // because no new tap can be created.
    control.refuseEnable = true;
    denyAccessibility();
    clock.advanceSeconds(30);
    EXPECT_FALSE(manager->lastRepairedAt());
    EXPECT_FALSE(manager->isRunning());
    EXPECT_EQ(manager->startupError(), cannotWatch);

    control.refuseEnable = false;
    grantAccessibility();
    // Recovery takes the two seconds of the retry and does not wait for another health check.
    clock.advanceSeconds(2);
    EXPECT_TRUE(manager->isRunning());
    EXPECT_FALSE(manager->startupError());
}

TEST_F(HotkeyManagerTest, CapturingWithoutAnEngineWaitsForTheNextOne)
{
    manager->setCapturing(true);
    EXPECT_EQ(control.created, 0);
    startRunning();
    EXPECT_EQ(control.tap()->swallowableKeys(), (std::set<KeyCombination> { { escape, 0 } }));
}

} // namespace
