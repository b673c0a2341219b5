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

// How long a test waits, at most, for what it expects to happen: long enough for a machine
// running other suites beside this one. A wait ends as soon as its condition holds, so a passing
// test never waits this long.
inline constexpr std::chrono::milliseconds generousDeadline = std::chrono::seconds(30);
inline constexpr int generousDeadlineMs = int(generousDeadline.count()); // for QTest's waits

// Runs the event loop until `condition` holds, for at most `timeout`.
template <typename Condition>
bool spinUntil(Condition condition, std::chrono::milliseconds timeout = generousDeadline)
{
    QDeadlineTimer deadline(timeout);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// A started task whose end a test waits for and whose value or error it then reads.
template <typename T> class Watched {
public:
    explicit Watched(QCoro::Task<T> task)
        : m_outcome(std::make_shared<Outcome>())
        , m_watcher(watch(std::move(task), m_outcome))
    {
    }

    bool isDone() const { return m_outcome->done; }
    bool waitUntilDone(std::chrono::milliseconds timeout = generousDeadline)
    {
        return spinUntil([this] { return isDone(); }, timeout);
    }
    // The value, or what the task threw. Only once it is done.
    auto result()
    {
        if (!m_outcome->done)
            throw std::runtime_error("the task has not finished");
        if (m_outcome->error)
            std::rethrow_exception(m_outcome->error);
        if constexpr (!std::is_void_v<T>)
            return std::move(*m_outcome->value);
    }

private:
    struct Outcome {
        bool done = false;
        std::exception_ptr error;
        std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value {};
    };

    static QCoro::Task<> watch(QCoro::Task<T> awaited, std::shared_ptr<Outcome> into)
    {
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
    }

    std::shared_ptr<Outcome> m_outcome;
    QCoro::Task<> m_watcher;
};

// Runs the event loop until `task` has finished, for at most `timeout`; returns its value or
// throws what it threw (std::runtime_error when it is still running at the end).
template <typename T>
auto finish(QCoro::Task<T> task, std::chrono::milliseconds timeout = generousDeadline)
{
    Watched<T> watched(std::move(task));
    if (!watched.waitUntilDone(timeout))
        throw std::runtime_error("the task did not finish in time");
    return watched.result();
}

} // namespace quendle::test
