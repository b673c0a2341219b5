#pragma once

#include "Transcription/TranscriptionError.h"

#include <optional>

namespace quendle {

// Which failed attempts deserve another try, and how long to wait before it. Every provider
// builds it with the defaults: 3 attempts in all, 0.5 s after the first failure.
struct RetryPolicy {
    int maxAttempts = 3;
    double baseDelay = 0.5;

    // The longest wait for a server's Retry-After that a dictation sits through. A server that
    // asks for more ends the dictation at once with its failure, rather than parking it, the
    // overlay up and the hotkeys blocked, for as long as it likes.
    static constexpr double longestRetryAfter = 60;

    // `attempt` is the number of the attempt that just failed, the first being 1.
    bool shouldRetry(const TranscriptionError& error, int attempt) const;
    // Seconds to wait after `attempt` failed: the server's Retry-After when it is positive and
    // finite, otherwise baseDelay × 2^(attempt − 1). Nothing when the Retry-After is longer than
    // longestRetryAfter: then no further attempt is made.
    std::optional<double> delay(int attempt, std::optional<double> retryAfter) const;

    bool operator==(const RetryPolicy&) const = default;
};

} // namespace quendle
