/*
 * Runs coroutines through TaskHandle and CancelToken on a virtual clock, so that a test decides
 * when a sleep ends. A body starts, suspends in clock.sleep, and goes on when the test advances
 * the clock or cancels the handle. The tests then look at what the body wrote to the captured
 * locals, at isRunning and at the captured log. The last test covers the cancel callbacks without
 * a task.
 */
#include "Support/TaskHandle.h"

#include "Support/Error.h"
#include "fakes/CapturingLogSink.h"
#include "fakes/VirtualClock.h"

#include <QPointer>
#include <gtest/gtest.h>

using namespace quendle;
using namespace std::chrono_literals;
using quendle::test::VirtualClock;

namespace {

struct TestFailure : Error {
    QString localizedDescription() const override { return QStringLiteral("it broke"); }
};

// Gives 7 after one virtual second. A sleep cut short by the token returns false, which becomes an
// exception here, so the caller sees a cancel as an error.
QCoro::Task<int> awaitedWork(Clock& clock, CancelToken token)
{
    const bool slept = co_await clock.sleep(1s, token);
    if (!slept)
        throw TestFailure();
    co_return 7;
}

} // namespace

TEST(TaskHandleTest, ABodyThatCapturesStateOutlivesTheTemporaryLambda)
{
    VirtualClock clock;
    int result = 0;
    auto handle
        = TaskHandle::start([&clock, &result, offset = 35](CancelToken token) -> QCoro::Task<> {
              const int value = co_await awaitedWork(clock, token);
              result = value + offset;
          });
    EXPECT_TRUE(handle.isRunning());
    clock.advance(1s);
    EXPECT_EQ(result, 42);
    EXPECT_FALSE(handle.isRunning());
}

TEST(TaskHandleTest, CancelledTaskEndsSilentlyWhileTheAwaitedFunctionThrows)
{
    test::ScopedLogCapture logs;
    VirtualClock clock;
    bool sawError = false;
    bool reachedEnd = false;
    auto handle = TaskHandle::start([&](CancelToken token) -> QCoro::Task<> {
        try {
            co_await awaitedWork(clock, token);
        } catch (const TestFailure&) {
            sawError = true;
        }
        // The catch above swallowed the error, so the body has to ask the token itself before it
        // goes on.
        if (token.isCancelled())
            co_return;
        reachedEnd = true;
    });
    // The clock is not advanced after this: cancelling alone must wake the sleep and run the body
    // to its end.
    handle.cancel();
    EXPECT_TRUE(sawError);
    EXPECT_FALSE(reachedEnd);
    EXPECT_FALSE(handle.isRunning());
    EXPECT_TRUE(logs->records().isEmpty());
}

TEST(TaskHandleTest, AnUncaughtErrorEndsTheTaskAndIsLogged)
{
    test::ScopedLogCapture logs;
    VirtualClock clock;
    auto handle = TaskHandle::start([&](CancelToken) -> QCoro::Task<> {
        // Sleeps without a token, so here the clock is what wakes it.
        co_await clock.sleep(1s);
        throw TestFailure();
    });
    clock.advance(1s);
    EXPECT_FALSE(handle.isRunning());
    EXPECT_TRUE(
        logs->contains(QStringLiteral("task ended by an error: it broke"), LogLevel::Error));
}

TEST(TaskHandleTest, TaskEndsWhenItsOwnerIsGone)
{
    VirtualClock clock;
    auto owner = std::make_unique<QObject>();
    QPointer<QObject> weakOwner = owner.get();
    bool touchedOwner = false;
    auto handle = TaskHandle::start([&, weakOwner](CancelToken token) -> QCoro::Task<> {
        co_await clock.sleep(1s, token);
        // The handle is not cancelled in this test, so it is the cleared QPointer that stops the
        // body.
        if (token.isCancelled() || !weakOwner)
            co_return;
        touchedOwner = true;
    });
    // The owner goes while the body is suspended; the advance then resumes it with no owner left.
    owner.reset();
    clock.advance(1s);
    EXPECT_FALSE(touchedOwner);
    EXPECT_FALSE(handle.isRunning());
}

TEST(CancelTokenTest, CallbacksRunOnceAndRegistrationsCanBeDropped)
{
    CancelSource source;
    int first = 0;
    int dropped = 0;
    auto keep = source.token().onCancel([&] { ++first; });
    {
        // The registration ends with this scope, before the cancel, and takes its callback with
        // it.
        auto gone = source.token().onCancel([&] { ++dropped; });
    }
    source.cancel();
    source.cancel();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(dropped, 0);
    int late = 0;
    // The source is already cancelled, so the callback runs during registration.
    auto after = source.token().onCancel([&] { ++late; });
    EXPECT_EQ(late, 1);
    EXPECT_FALSE(CancelToken().isCancelled());
}
