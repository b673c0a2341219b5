#include "AttemptLoop.h"

#include "Transcription/AttemptFailure.h"

namespace quendle {

QCoro::Task<QString> AttemptLoop::run(
    RetryPolicy policy, Clock& clock, CancelToken token, Attempt attempt)
{
    if (token.isCancelled())
        throw TranscriptionError::cancelled();
    for (int number = 1;; ++number) {
        std::optional<AttemptFailure> failure;
        try {
            const QString text = co_await attempt(number);
            co_return text;
        } catch (const AttemptFailure& thrown) {
            failure = thrown;
        }
        const std::optional<double> wait = policy.delay(number, failure->retryAfter);
        if (!policy.shouldRetry(failure->error, number) || !wait)
            throw failure->error;
        const bool slept = co_await clock.sleep(fromSeconds(*wait), token);
        if (!slept || token.isCancelled())
            throw TranscriptionError::cancelled();
    }
}

} // namespace quendle
