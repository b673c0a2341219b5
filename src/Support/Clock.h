#pragma once

#include "Support/Cancellation.h"

#include <QDateTime>
#include <QTimeZone>
#include <chrono>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

namespace quendle {

using Duration = std::chrono::nanoseconds;

// Seconds as the settings and the service give them (a Double), as a Duration.
Duration fromSeconds(double seconds);
double toSeconds(Duration duration);

class Clock;

// A moment on one clock's monotonic time line. Only a Clock makes one, so that a deadline can
// never be given a duration.
class MonotonicInstant {
public:
    auto operator<=>(const MonotonicInstant&) const = default;

private:
    friend class Clock;
    explicit MonotonicInstant(Duration sinceOrigin)
        : m_sinceOrigin(sinceOrigin)
    {
    }
    Duration m_sinceOrigin;
};

// A timer started on a Clock. It stops when stopped or destroyed; its callback runs on the
// thread that started it, from that thread's event loop (or from VirtualClock::advance).
class Timer {
public:
    class Impl {
    public:
        virtual ~Impl();
        virtual void stop() = 0;
        virtual bool isActive() const = 0;
        // Starts the interval again from now; revives a stopped or fired timer.
        virtual void restart() = 0;
    };

    Timer();
    explicit Timer(std::unique_ptr<Impl> impl);
    Timer(Timer&&) noexcept;
    Timer& operator=(Timer&&) noexcept;
    ~Timer();

    void stop();
    bool isActive() const;
    void restart();

private:
    std::unique_ptr<Impl> m_impl;
};

// Every wait, timer and clock reading of the program goes through a Clock, so that tests can
// run a 600-second limit or a 24-hour schedule in microseconds on a VirtualClock.
class Clock {
public:
    virtual ~Clock();

    // Time since an arbitrary fixed point; never goes back. Safe from any thread.
    virtual Duration monotonicNow() const = 0;
    // The moment `fromNow` after this one on the same time line.
    MonotonicInstant monotonicInstant(Duration fromNow = Duration::zero()) const
    {
        return MonotonicInstant(monotonicNow() + fromNow);
    }
    // The wall clock, in UTC. Safe from any thread.
    virtual QDateTime wallNow() const = 0;

    Timer singleShot(Duration delay, std::function<void()> callback);
    Timer repeating(Duration interval, std::function<void()> callback);

    // Waits for `duration`: true when the time passed, false as soon as `token` is cancelled
    // (also when it already was).
    QCoro::Task<bool> sleep(Duration duration, CancelToken token = {});

    // The real clock of the program.
    static Clock& system();

protected:
    virtual std::unique_ptr<Timer::Impl> createTimer(
        Duration interval, bool repeating, std::function<void()> callback)
        = 0;
};

} // namespace quendle
