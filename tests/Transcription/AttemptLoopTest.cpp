#include "Transcription/AttemptLoop.h"

#include "Transcription/AttemptFailure.h"
#include "fakes/VirtualClock.h"
#include "support/TaskWait.h"

#include <gtest/gtest.h>
#include <variant>

using namespace quendle;
using namespace quendle::test;
using E = TranscriptionError;

namespace {

// Each attempt takes the next scripted outcome and notes the clock's time it started at.
struct ScriptedAttempts {
    using Outcome = std::variant<QString, AttemptFailure, std::runtime_error>;
    VirtualClock& clock;
    std::vector<Outcome> outcomes;
    std::vector<double> startedAt;

    AttemptLoop::Attempt attempt()
    {
        // Captures this, so the script must stay in place until the task has ended. The loop
        // counts attempts from 1, so attempt 1 takes outcomes[0].
        return [this](int number) -> QCoro::Task<QString> {
            startedAt.push_back(toSeconds(clock.monotonicNow()));
            // With at(), an attempt beyond the script throws out_of_range instead of reading past
            // the end.
            const Outcome outcome = outcomes.at(size_t(number - 1));
            // The stored object is thrown under its own type, since the loop tells failures apart
            // by type.
            if (const auto* failure = std::get_if<AttemptFailure>(&outcome))
                throw *failure;
            if (const auto* other = std::get_if<std::runtime_error>(&outcome))
                throw *other;
            co_return std::get<QString>(outcome);
        };
    }
};

struct Sequence {
    const char* name;
    std::vector<ScriptedAttempts::Outcome> outcomes;
    std::vector<double> startedAt;
    std::optional<E> thrown; // nothing: succeeds with "done"
};

TEST(AttemptLoopTest, RunsAttemptsWithThePolicysWaits)
{
    const AttemptFailure busy(E::serverError(503));
    const std::vector<Sequence> sequences {
        { "503 three times", { busy, busy, busy }, { 0, 0.5, 1.5 }, E::serverError(503) },
        { "429 with Retry-After",
            { AttemptFailure(E::rateLimited(), 30.0), QStringLiteral("done") }, { 0, 30 },
            std::nullopt },
        { "429 asking for a day ends at once",
            { AttemptFailure(E::rateLimited(), 86400.0), QStringLiteral("done") }, { 0 },
            E::rateLimited() },
        { "out of credit once", { AttemptFailure(E::quotaExhausted()) }, { 0 },
            E::quotaExhausted() },
        { "timeout then success", { AttemptFailure(E::timedOut()), QStringLiteral("done") },
            { 0, 0.5 }, std::nullopt },
        { "offline once", { AttemptFailure(E::noNetwork()) }, { 0 }, E::noNetwork() },
        { "401 once", { AttemptFailure(E::invalidAPIKey()) }, { 0 }, E::invalidAPIKey() },
        { "lost, then busy, then success",
            { AttemptFailure(E::connectionLost()), AttemptFailure(E::serverError(502), 4.0),
                QStringLiteral("done") },
            { 0, 0.5, 4.5 }, std::nullopt },
    };
    for (const Sequence& sequence : sequences) {
        VirtualClock clock;
        ScriptedAttempts attempts { clock, sequence.outcomes, {} };
        auto task = AttemptLoop::run(RetryPolicy {}, clock, {}, attempts.attempt());
        for (int step = 0; step < 400 && !task.isReady(); ++step)
            clock.advanceSeconds(0.25);
        ASSERT_TRUE(task.isReady()) << sequence.name;
        EXPECT_EQ(attempts.startedAt, sequence.startedAt) << sequence.name;
        if (sequence.thrown)
            EXPECT_EQ(errorOf<E>(task), sequence.thrown) << sequence.name;
        else
            EXPECT_EQ(resultOf(task), QStringLiteral("done")) << sequence.name;
    }
}

TEST(AttemptLoopTest, AnythingButAFailureRecordPassesThroughUnchanged)
{
    VirtualClock clock;
    ScriptedAttempts attempts { clock, { std::runtime_error("disk on fire") }, {} };
    auto task = AttemptLoop::run(RetryPolicy {}, clock, {}, attempts.attempt());
    // Ready with the clock untouched: no wait was begun for an error the loop does not know.
    ASSERT_TRUE(task.isReady());
    EXPECT_THROW(resultOf(task), std::runtime_error);
    EXPECT_EQ(attempts.startedAt.size(), 1u);
}

TEST(AttemptLoopTest, CancelledBeforeTheFirstAttemptMakesNone)
{
    VirtualClock clock;
    CancelSource source;
    source.cancel();
    ScriptedAttempts attempts { clock, { QStringLiteral("done") }, {} };
    auto task = AttemptLoop::run(RetryPolicy {}, clock, source.token(), attempts.attempt());
    ASSERT_TRUE(task.isReady());
    EXPECT_EQ(errorOf<E>(task), E::cancelled());
    EXPECT_TRUE(attempts.startedAt.empty());
}

TEST(AttemptLoopTest, CancelledDuringAWaitEndsAtOnceWithoutAnotherAttempt)
{
    VirtualClock clock;
    CancelSource source;
    const AttemptFailure busy(E::serverError(500));
    ScriptedAttempts attempts { clock, { busy, busy, busy }, {} };
    auto task = AttemptLoop::run(RetryPolicy {}, clock, source.token(), attempts.attempt());
    // Halfway through the first wait of 0.5 seconds.
    clock.advanceSeconds(0.25);
    source.cancel();
    ASSERT_TRUE(task.isReady());
    EXPECT_EQ(errorOf<E>(task), E::cancelled());
    // Goes well past 0.5 and 1.5, when the next attempts would have started.
    clock.advanceSeconds(10);
    EXPECT_EQ(attempts.startedAt.size(), 1u);
    // The cancelled wait must not leave its timer behind on the clock.
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

} // namespace
