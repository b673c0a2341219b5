#pragma once

#include "Transcription/TranscriptionError.h"

#include <optional>

namespace quendle {

// Which failed attempts deserve another try, and how long to wait before it. Every provider
// builds it with the defaults: 3 attempts in all, 0.5 s after the first failure.
struct RetryPolicy {
    int maxAttempts = 3;
    double baseDelay = 0.5;

    // A server's Retry-After is honoured up to this many seconds, so that a hostile or broken
    // answer cannot park a dictation for hours.
    static constexpr double longestRetryAfter = 300;

    // `attempt` is the number of the attempt that just failed, the first being 1.
    bool shouldRetry(const TranscriptionError& error, int attempt) const;
    // Seconds to wait after `attempt` failed: the server's Retry-After when it is positive (and
    // finite, capped at longestRetryAfter), otherwise baseDelay × 2^(attempt − 1).
    double delay(int attempt, std::optional<double> retryAfter) const;

    bool operator==(const RetryPolicy&) const = default;
};

} // namespace quendle
