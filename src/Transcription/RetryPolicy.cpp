#include "RetryPolicy.h"

#include <cmath>

namespace quendle {

bool RetryPolicy::shouldRetry(const TranscriptionError& error, int attempt) const
{
    if (attempt >= maxAttempts)
        return false;
    using Kind = TranscriptionError::Kind;
    switch (error.kind()) {
    case Kind::serverError:
    case Kind::connectionLost:
    case Kind::timedOut:
    case Kind::rateLimited:
    case Kind::serviceUnavailable:
        return true;
    default:
        return false;
    }
}

std::optional<double> RetryPolicy::delay(int attempt, std::optional<double> retryAfter) const
{
    if (retryAfter && *retryAfter > longestRetryAfter)
        return std::nullopt;
    if (retryAfter && std::isfinite(*retryAfter) && *retryAfter > 0)
        return *retryAfter;
    return baseDelay * std::exp2(double(attempt - 1));
}

} // namespace quendle
