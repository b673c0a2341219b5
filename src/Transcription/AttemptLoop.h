#pragma once

#include "Support/Cancellation.h"
#include "Support/Clock.h"
#include "Transcription/RetryPolicy.h"

#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

namespace quendle {

// The attempt loop every network provider runs around its one-request operation.
class AttemptLoop {
public:
    // Makes one request; `attempt` counts from 1. Returns the text, or throws an
    // AttemptFailure for the loop to judge; anything else it throws passes through unchanged.
    using Attempt = std::function<QCoro::Task<QString>(int attempt)>;

    // Runs `attempt` until it succeeds or the policy gives up (at once when the server asks for a
    // longer wait than the policy sits through), sleeping on `clock` between tries. Throws the
    // last failure's TranscriptionError, or `cancelled` when `token` is
    // cancelled before the first request, during a wait or after one. At most maxAttempts
    // requests and maxAttempts − 1 waits.
    static QCoro::Task<QString> run(
        RetryPolicy policy, Clock& clock, CancelToken token, Attempt attempt);
};

} // namespace quendle
