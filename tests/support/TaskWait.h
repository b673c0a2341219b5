#pragma once

#include "support/FinishTask.h"

#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>

namespace quendle::test {

// Runs the event loop until `task` has finished or `timeoutMs` passed; true when it finished.
template <typename T>
bool waitUntilReady(const QCoro::Task<T>& task, int timeoutMs = int(generousDeadline.count()))
{
    return spinUntil([&] { return task.isReady(); }, std::chrono::milliseconds(timeoutMs));
}

// Runs the event loop until `condition()` holds or `timeoutMs` passed; true when it holds.
template <typename Condition>
bool waitUntil(Condition condition, int timeoutMs = int(generousDeadline.count()))
{
    return spinUntil(std::move(condition), std::chrono::milliseconds(timeoutMs));
}

// The task's value, or what it threw, rethrown; waits (bounded) when it is not ready yet. The
// task is used up. (QCoro::waitFor never returns for a task that already threw.)
template <typename T>
auto resultOf(QCoro::Task<T>& task, int timeoutMs = int(generousDeadline.count()))
{
    return finish(std::move(task), std::chrono::milliseconds(timeoutMs));
}

// The error of type E that the task threw, or nothing when it succeeded or threw another.
template <typename E, typename T>
std::optional<E> errorOf(QCoro::Task<T>& task, int timeoutMs = int(generousDeadline.count()))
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
