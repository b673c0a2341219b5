#pragma once

#include <coroutine>
#include <deque>
#include <memory>
#include <utility>

namespace quendle {

// Lets coroutines take turns: one holds the turn, the others wait in the order they asked and
// resume, one at a time, when the holder lets go.
class SerialTurns {
public:
    // Held while it lives; letting go hands the turn to the next waiter at once.
    class Turn {
    public:
        Turn() = default;
        explicit Turn(SerialTurns* owner)
            : m_owner(owner)
        {
        }
        Turn(Turn&& other) noexcept
            : m_owner(std::exchange(other.m_owner, nullptr))
        {
        }
        Turn& operator=(Turn&&) = delete;
        ~Turn();

    private:
        SerialTurns* m_owner = nullptr;
    };

    struct Awaiter {
        SerialTurns* owner;
        bool await_ready() const noexcept;
        void await_suspend(std::coroutine_handle<> waiter);
        Turn await_resume() const noexcept { return Turn(owner); }
    };

    // co_await next() gives the Turn once every earlier holder has let go.
    Awaiter next() { return Awaiter { this }; }
    bool isHeld() const { return m_held; }

private:
    void release();

    bool m_held = false;
    std::deque<std::coroutine_handle<>> m_waiters;
};

} // namespace quendle
