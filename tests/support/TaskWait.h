#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <exception>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>

namespace quendle::test {

// Runs the event loop until `task` has finished or `timeoutMs` passed; true when it finished.
template <typename T> bool waitUntilReady(const QCoro::Task<T>& task, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!task.isReady() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    return task.isReady();
}

// Runs the event loop until `condition()` holds or `timeoutMs` passed; true when it holds.
template <typename Condition> bool waitUntil(Condition condition, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    return condition();
}

// The task's value, or what it threw, rethrown; waits (bounded) when it is not ready yet.
// (QCoro::waitFor never returns for a task that already threw.)
template <typename T> T resultOf(QCoro::Task<T>& task, int timeoutMs = 5000)
{
    std::exception_ptr error;
    bool done = false;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value {};
    auto wrapper = [&]() -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await task;
            } else {
                auto result = co_await task;
                value = std::move(result);
            }
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    };
    auto running = wrapper();
    waitUntil([&] { return done; }, timeoutMs);
    if (error)
        std::rethrow_exception(error);
    if (!done)
        throw std::runtime_error("the task did not finish in time");
    if constexpr (!std::is_void_v<T>)
        return std::move(*value);
}

// The error of type E that the task threw, or nothing when it succeeded or threw another.
template <typename E, typename T>
std::optional<E> errorOf(QCoro::Task<T>& task, int timeoutMs = 5000)
{
    try {
        resultOf(task, timeoutMs);
    } catch (const E& error) {
        return error;
    } catch (...) {
    }
    return std::nullopt;
}

} // namespace quendle::test
