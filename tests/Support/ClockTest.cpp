/*
 * Tests the two clocks: the virtual one, which the tests move with advance(), and the system one
 * on the real event loop. Sleeps run in coroutines started by TaskHandle and leave true in result
 * when the time is up, or false when cancelled; an empty result means still waiting. A timer runs
 * no longer than its Timer object lives, so the tests keep each in a variable.
 */
#include "Support/Clock.h"

#include "Support/TaskHandle.h"
#include "fakes/VirtualClock.h"
#include "support/FinishTask.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace quendle;
using namespace std::chrono_literals;
using quendle::test::VirtualClock;

TEST(VirtualClockTest, RunsASixHundredSecondWaitAtOnce)
{
    VirtualClock clock;
    std::optional<bool> result;
    auto handle = TaskHandle::start(
        [&](CancelToken token) -> QCoro::Task<> { result = co_await clock.sleep(600s, token); });
    clock.advance(599s);
    EXPECT_FALSE(result.has_value());
    clock.advance(1s);
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(*result);
    EXPECT_EQ(clock.monotonicNow(), Duration(600s));
    EXPECT_FALSE(handle.isRunning());
}

TEST(VirtualClockTest, CancellingASleepEndsItAtOnceWithFalse)
{
    VirtualClock clock;
    std::optional<bool> result;
    auto handle = TaskHandle::start(
        [&](CancelToken token) -> QCoro::Task<> { result = co_await clock.sleep(10s, token); });
    // Ends the sleep inside the call: no time is advanced before the result is read.
    handle.cancel();
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(*result);
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

TEST(VirtualClockTest, SleepOnAnAlreadyCancelledTokenReturnsFalse)
{
    VirtualClock clock;
    CancelSource source;
    source.cancel();
    std::optional<bool> result;
    // The handle's own token is left unused; the sleep gets the one cancelled above and so never
    // waits.
    auto handle = TaskHandle::start(
        [&](CancelToken) -> QCoro::Task<> { result = co_await clock.sleep(1s, source.token()); });
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(*result);
}

TEST(VirtualClockTest, FiresTimersInTimeOrderWithTheClockAtTheirMoment)
{
    VirtualClock clock;
    std::vector<std::pair<int, Duration>> fired;
    Timer late = clock.singleShot(300ms, [&] { fired.emplace_back(3, clock.monotonicNow()); });
    Timer early = clock.singleShot(100ms, [&] { fired.emplace_back(1, clock.monotonicNow()); });
    Timer tick = clock.repeating(120ms, [&] { fired.emplace_back(2, clock.monotonicNow()); });
    clock.advance(300ms);
    // The tick comes at 120 and 240 ms, its next at 360 being past the end, while the timer due at
    // exactly 300 still fires. Each callback sees the clock at its own due moment, not at the end
    // of the advance.
    const std::vector<std::pair<int, Duration>> expected { { 1, 100ms }, { 2, 120ms }, { 2, 240ms },
        { 3, 300ms } };
    EXPECT_EQ(fired, expected);
    EXPECT_FALSE(late.isActive());
    EXPECT_TRUE(tick.isActive());
}

TEST(VirtualClockTest, StoppedRestartedAndDestroyedTimers)
{
    VirtualClock clock;
    int count = 0;
    Timer timer = clock.singleShot(1s, [&] { ++count; });
    timer.stop();
    clock.advance(2s);
    EXPECT_EQ(count, 0);
    // Starts the full second again at 2 s, so it is due at 3 s: not after 999 ms, but after 1 ms
    // more.
    timer.restart();
    clock.advance(999ms);
    EXPECT_EQ(count, 0);
    clock.advance(1ms);
    EXPECT_EQ(count, 1);
    {
        // Destroyed at the end of this block; alive, it would add five in the next five seconds.
        Timer gone = clock.repeating(1s, [&] { ++count; });
    }
    clock.advance(5s);
    EXPECT_EQ(count, 1);
}

TEST(VirtualClockTest, ATimerMayDestroyItselfFromItsCallback)
{
    VirtualClock clock;
    // Made empty first, so that the callback can refer to the pointer that owns it.
    auto timer = std::make_unique<Timer>();
    int count = 0;
    *timer = clock.repeating(1s, [&] {
        ++count;
        // Last in the callback, since it destroys the timer that is running it. Of the three ticks
        // due in the advance only the first happens.
        timer.reset();
    });
    clock.advance(3s);
    EXPECT_EQ(count, 1);
}

TEST(VirtualClockTest, WallClockFollowsTheMonotonicClockAndCanBeSet)
{
    VirtualClock clock;
    const QDateTime start = clock.wallNow();
    clock.advance(90s);
    EXPECT_EQ(start.msecsTo(clock.wallNow()), 90'000);
    const QDateTime moved = QDateTime::fromMSecsSinceEpoch(1'900'000'000'123, QTimeZone::utc());
    clock.setWallNow(moved);
    EXPECT_EQ(clock.wallNow(), moved);
    EXPECT_EQ(clock.monotonicNow(), Duration(90s));
}

TEST(SystemClockTest, SleepsForRealOnTheEventLoop)
{
    Clock& clock = Clock::system();
    const Duration before = clock.monotonicNow();
    std::optional<bool> result;
    auto handle = TaskHandle::start(
        [&](CancelToken token) -> QCoro::Task<> { result = co_await clock.sleep(20ms, token); });
    // The real sleep ends only while the event loop turns; the assertion after it catches a wait
    // that ran out.
    test::spinUntil([&] { return result.has_value(); });
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(*result);
    EXPECT_GE(clock.monotonicNow() - before, Duration(20ms));
}

TEST(SystemClockTest, CancelEndsARealSleepWithoutWaiting)
{
    std::optional<bool> result;
    auto handle = TaskHandle::start([&](CancelToken token) -> QCoro::Task<> {
        result = co_await Clock::system().sleep(3600s, token);
    });
    handle.cancel();
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(*result);
}
