/*
 * Builds timers and an awaitable sleep on top of createTimer(), which each kind of clock supplies;
 * SystemClock does it with QTimer. singleShot() and repeating() wrap the result in a Timer that
 * owns it. sleep() races such a timer against the token's cancel callback, and SleepState keeps
 * the outcome of whichever comes first. A system timer needs a running event loop on the thread
 * that starts it.
 */
#include "Clock.h"

#include <QTimer>
#include <coroutine>

namespace quendle {

Duration fromSeconds(double seconds)
{
    // The cast drops any fraction of a nanosecond; 1.5 becomes 1,500,000,000.
    return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(seconds));
}

double toSeconds(Duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

Timer::Impl::~Impl() = default;
Timer::Timer() = default;
Timer::Timer(std::unique_ptr<Impl> impl)
    : m_impl(std::move(impl))
{
}
Timer::Timer(Timer&&) noexcept = default;
Timer& Timer::operator=(Timer&&) noexcept = default;
Timer::~Timer() = default;

void Timer::stop()
{
    // A default-made or moved-from Timer has no implementation, so stop() and restart() do nothing
    // on it and isActive() is false.
    if (m_impl)
        m_impl->stop();
}

bool Timer::isActive() const
{
    return m_impl && m_impl->isActive();
}

void Timer::restart()
{
    if (m_impl)
        m_impl->restart();
}

Clock::~Clock() = default;

Timer Clock::singleShot(Duration delay, std::function<void()> callback)
{
    return Timer(createTimer(delay, false, std::move(callback)));
}

Timer Clock::repeating(Duration interval, std::function<void()> callback)
{
    return Timer(createTimer(interval, true, std::move(callback)));
}

namespace {

// Resumes the sleeping coroutine once, from whichever comes first: the timer or the cancel.
struct SleepState {
    // Null until the coroutine suspends; a finish() before that only records the outcome.
    std::coroutine_handle<> waiter;
    bool done = false;
    bool slept = false;
    Timer timer;
    CancelToken::Registration registration;

    void finish(bool fullTime)
    {
        if (done)
            return;
        done = true;
        slept = fullTime;
        // The handle is cleared before the resume, so it cannot be resumed twice. The rest of
        // sleep() runs inside this call.
        if (waiter)
            std::exchange(waiter, {}).resume();
    }
};

struct SleepAwaiter {
    std::shared_ptr<SleepState> state;
    bool await_ready() const noexcept { return state->done; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { state->waiter = handle; }
    bool await_resume() const noexcept { return state->slept; }
};

} // namespace

QCoro::Task<bool> Clock::sleep(Duration duration, CancelToken token)
{
    auto state = std::make_shared<SleepState>();
    // The callbacks hold the state weakly: it owns the timer, which owns its callback, so a strong
    // reference would form a cycle and keep both alive.
    std::weak_ptr<SleepState> weak = state;
    state->registration = token.onCancel([weak] {
        if (auto s = weak.lock())
            s->finish(false);
    });
    // For a token already cancelled, onCancel() has run the callback by now. No timer is started,
    // await_ready() skips the suspension and the result is false.
    if (!state->done) {
        state->timer = singleShot(duration, [weak] {
            if (auto s = weak.lock())
                s->finish(true);
        });
    }
    const bool slept = co_await SleepAwaiter { state };
    // Whichever side lost the race is still armed here, so both are released.
    state->timer.stop();
    state->registration.reset();
    co_return slept;
}

namespace {

class SystemTimer final : public Timer::Impl {
public:
    SystemTimer(Duration interval, bool repeating, std::function<void()> callback)
        : m_timer(new QTimer)
    {
        m_timer->setTimerType(Qt::PreciseTimer);
        m_timer->setSingleShot(!repeating);
        // Rounded up so that the timer is not set shorter than asked: 1.2 ms becomes 2 ms. The
        // clamp keeps the value within QTimer's int, turning a negative interval into 0 and
        // capping a long one at INT_MAX ms, about 24.8 days.
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(interval).count();
        m_timer->setInterval(static_cast<int>(std::clamp<long long>(ms, 0, INT_MAX)));
        QObject::connect(m_timer, &QTimer::timeout, m_timer, std::move(callback));
        m_timer->start();
    }
    // The callback may drop the last reference to this timer while QTimer is still emitting.
    ~SystemTimer() override
    {
        // Stopped at once, because the deferred deletion leaves the QTimer alive until the event
        // loop gets to it.
        m_timer->stop();
        m_timer->deleteLater();
    }
    void stop() override { m_timer->stop(); }
    bool isActive() const override { return m_timer->isActive(); }
    void restart() override { m_timer->start(); }

private:
    QTimer* m_timer;
};

class SystemClock final : public Clock {
public:
    Duration monotonicNow() const override
    {
        return std::chrono::duration_cast<Duration>(
            std::chrono::steady_clock::now().time_since_epoch());
    }
    QDateTime wallNow() const override { return QDateTime::currentDateTimeUtc(); }

protected:
    std::unique_ptr<Timer::Impl> createTimer(
        Duration interval, bool repeating, std::function<void()> callback) override
    {
        return std::make_unique<SystemTimer>(interval, repeating, std::move(callback));
    }
};

} // namespace

Clock& Clock::system()
{
    static SystemClock clock;
    return clock;
}

} // namespace quendle
