#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>
#include <type_traits>

namespace quendle::test {

// Runs the event loop until `task` has finished, for at most `timeout`; returns its value or
// throws what it threw. A task still running when the time is up fails the test's call with
// std::runtime_error.
template <typename T>
auto finish(QCoro::Task<T> task, std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    struct Outcome {
        bool done = false;
        std::exception_ptr error;
        std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value {};
    };
    auto outcome = std::make_shared<Outcome>();
    auto watch = [](QCoro::Task<T> awaited, std::shared_ptr<Outcome> into) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(awaited);
            } else {
                auto value = co_await std::move(awaited);
                into->value = std::move(value);
            }
        } catch (...) {
            into->error = std::current_exception();
        }
        into->done = true;
    };
    auto watcher = watch(std::move(task), outcome);
    QDeadlineTimer deadline(timeout);
    while (!outcome->done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!outcome->done)
        throw std::runtime_error("the task did not finish in time");
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome->value);
}

// Runs the event loop until `condition` holds, for at most `timeout`.
template <typename Condition>
bool spinUntil(Condition condition, std::chrono::milliseconds timeout = std::chrono::seconds(5))
{
    QDeadlineTimer deadline(timeout);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

} // namespace quendle::test
