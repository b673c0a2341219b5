#pragma once

#include "Support/Clock.h"

#include <atomic>
#include <map>
#include <memory>

namespace quendle::test {

// A clock that moves only when the test says so. advance() fires every timer that falls due on
// the way, in time order, with the clock standing at that timer's moment; coroutines sleeping
// on it resume inside advance().
class VirtualClock final : public Clock {
public:
    explicit VirtualClock(
        QDateTime wallStart = QDateTime::fromSecsSinceEpoch(1'800'000'000, QTimeZone::utc()));
    ~VirtualClock() override;

    Duration monotonicNow() const override;
    QDateTime wallNow() const override;

    void advance(Duration duration);
    void advanceSeconds(double seconds) { advance(fromSeconds(seconds)); }
    // Moves the wall clock alone, as when the user changes the system time.
    void setWallNow(const QDateTime& wall);
    // Timers that are running, sleeps included.
    int activeTimerCount() const;

protected:
    std::unique_ptr<Timer::Impl> createTimer(
        Duration interval, bool repeating, std::function<void()> callback) override;

public:
    struct Entry {
        Duration due {};
        Duration interval {};
        bool repeating = false;
        bool active = true;
        std::shared_ptr<std::function<void()>> callback;
    };
    struct State {
        std::atomic<long long> now { 0 };
        long long wallOffsetMs = 0;
        unsigned long long nextId = 1;
        std::map<unsigned long long, Entry> timers;
    };

private:
    std::shared_ptr<State> m_state;
    QDateTime m_wallStart;
};

} // namespace quendle::test
