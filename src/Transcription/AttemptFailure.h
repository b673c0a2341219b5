#pragma once

#include "Transcription/TranscriptionError.h"

#include <exception>
#include <optional>

namespace quendle {

// What one failed attempt of a network provider throws to its attempt loop: the error and the
// Retry-After (seconds) of the answer that failed, when it named one. It never leaves the loop.
struct AttemptFailure : std::exception {
    AttemptFailure(TranscriptionError error, std::optional<double> retryAfter = std::nullopt)
        : error(std::move(error))
        , retryAfter(retryAfter)
    {
    }
    const char* what() const noexcept override { return error.what(); }

    TranscriptionError error;
    std::optional<double> retryAfter;
};

} // namespace quendle
