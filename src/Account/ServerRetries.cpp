/*
 * Runs a service operation through the shared attempt loop. Each try calls the operation afresh,
 * and a ServerError leaves it as an AttemptFailure that carries the mapped error and its wait.
 */
#include "ServerRetries.h"

#include "Account/ServerError.h"
#include "Transcription/AttemptFailure.h"
#include "Transcription/AttemptLoop.h"

namespace quendle {

namespace {

// Taken by value: a coroutine lambda reads its captures from the closure object, so this frame
// must keep a copy until the await ends.
QCoro::Task<QString> attempt(ServerRetries::Operation operation)
{
    std::optional<AttemptFailure> failure;
    try {
        const QString text = co_await operation();
        co_return text;
    } catch (const ServerError& error) {
        const auto [mapped, retryAfter] = error.asTranscriptionError();
        failure.emplace(mapped, retryAfter);
    }
    throw *failure;
}

} // namespace

QCoro::Task<QString> ServerRetries::run(
    RetryPolicy policy, Clock& clock, CancelToken token, Operation operation)
{
    // Named, not a temporary of the co_await expression: g++ 12 destroys those twice.
    const AttemptLoop::Attempt each = [operation](int) { return attempt(operation); };
    const QString text = co_await AttemptLoop::run(policy, clock, token, each);
    co_return text;
}

} // namespace quendle
