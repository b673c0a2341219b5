/*
 * Runs a task's body to its end and answers the handle's questions from one state that both own,
 * so the coroutine can still finish after the handle is dropped.
 */
#include "TaskHandle.h"

#include "Support/Log.h"

namespace quendle {

QCoro::Task<> TaskHandle::run(
    std::shared_ptr<State> state, std::function<QCoro::Task<>(CancelToken)> body)
{
    try {
        co_await body(state->source.token());
    } catch (const std::exception& error) {
        // An exception that arrives after cancel() is dropped without a log line.
        if (!state->source.isCancelled())
            appLog().error(
                QStringLiteral("task ended by an error: %1").arg(QString::fromUtf8(error.what())));
    } catch (...) {
        if (!state->source.isCancelled())
            appLog().error(QStringLiteral("task ended by an unknown error"));
    }
    // Reached after a caught exception too, so isRunning() turns false however the body ended.
    state->finished = true;
}

void TaskHandle::cancel()
{
    if (m_state)
        m_state->source.cancel();
}

bool TaskHandle::isCancelled() const
{
    return m_state && m_state->source.isCancelled();
}

bool TaskHandle::isRunning() const
{
    return m_state && !m_state->finished;
}

CancelToken TaskHandle::token() const
{
    return m_state ? m_state->source.token() : CancelToken();
}

} // namespace quendle
