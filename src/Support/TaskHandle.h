#pragma once

#include "Support/Cancellation.h"

#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

namespace quendle {

// A started coroutine that its owner keeps so it can cancel it later. The body gets the
// task's CancelToken; it checks it (and its owner, held weakly) after every co_await and
// returns quietly when either is gone. Whatever the body throws ends the task silently: an
// exception never reaches Qt's event loop. Dropping the handle does not cancel the task.
class TaskHandle {
public:
    TaskHandle() = default;

    // Starts `body(token)` at once; it runs up to its first suspension before start returns.
    // The callable is kept alive until the coroutine ends, so a lambda may capture freely.
    template <typename Body> static TaskHandle start(Body body)
    {
        TaskHandle handle;
        handle.m_state = std::make_shared<State>();
        auto held = std::make_shared<Body>(std::move(body));
        run(handle.m_state, [held](CancelToken token) { return (*held)(std::move(token)); });
        return handle;
    }

    void cancel();
    bool isCancelled() const;
    // Started, and its body has not returned yet.
    bool isRunning() const;
    CancelToken token() const;

private:
    struct State {
        CancelSource source;
        bool finished = false;
    };

    static QCoro::Task<> run(
        std::shared_ptr<State> state, std::function<QCoro::Task<>(CancelToken)> body);

    std::shared_ptr<State> m_state;
};

} // namespace quendle
