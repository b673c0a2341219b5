#pragma once

#include <functional>
#include <memory>

namespace quendle {

namespace detail {
struct CancelState;
}

// The cancellation side of a task: asked after every wait, and able to run a callback the
// moment the task is cancelled (to abort a request or end a sleep). Cheap to copy; a
// default-made token is never cancelled. Safe to read from any thread.
class CancelToken {
public:
    CancelToken();

    bool isCancelled() const;

    // Keeps a cancel callback installed for as long as it lives.
    class Registration {
    public:
        Registration() = default;
        Registration(Registration&&) noexcept;
        Registration& operator=(Registration&&) noexcept;
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;
        ~Registration();
        void reset();

    private:
        friend class CancelToken;
        std::weak_ptr<detail::CancelState> m_state;
        unsigned long long m_id = 0;
    };

    // Runs `callback` on the cancelling thread when the token is cancelled, or at once when it
    // already is. The callback may resume a coroutine: cancel() returns after it has run.
    [[nodiscard]] Registration onCancel(std::function<void()> callback) const;

private:
    friend class CancelSource;
    explicit CancelToken(std::shared_ptr<detail::CancelState> state);
    std::shared_ptr<detail::CancelState> m_state;
};

// Owns the right to cancel. Cancelling twice is harmless.
class CancelSource {
public:
    CancelSource();
    void cancel();
    bool isCancelled() const;
    CancelToken token() const;

private:
    std::shared_ptr<detail::CancelState> m_state;
};

} // namespace quendle
