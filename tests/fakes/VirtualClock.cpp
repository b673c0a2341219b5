/*
 * Keeps all timers as entries in one shared state, where advance() looks for the earliest one due,
 * moves the time to it and runs its callback. The timer objects handed out hold just an id and a
 * weak reference to that state, through which they stop, restart or remove their entry. Wall time
 * is derived from the monotonic time plus an offset, so advancing moves both.
 */
#include "VirtualClock.h"

#include <QTimeZone>

namespace quendle::test {

namespace {

class VirtualTimer final : public Timer::Impl {
public:
    VirtualTimer(std::shared_ptr<VirtualClock::State> state, unsigned long long id)
        : m_state(std::move(state))
        , m_id(id)
    {
    }
    ~VirtualTimer() override
    {
        // The timer can outlive the clock, in which case there is no entry left to remove.
        if (auto state = m_state.lock())
            state->timers.erase(m_id);
    }
    void stop() override
    {
        if (auto entry = find())
            entry->active = false;
    }
    bool isActive() const override
    {
        auto entry = const_cast<VirtualTimer*>(this)->find();
        return entry && entry->active;
    }
    void restart() override
    {
        auto state = m_state.lock();
        if (auto entry = find()) {
            entry->active = true;
            // Counts a full interval from the present moment, whatever was left of the earlier
            // wait.
            entry->due = Duration(state->now.load()) + entry->interval;
        }
    }

private:
    VirtualClock::Entry* find()
    {
        auto state = m_state.lock();
        if (!state)
            return nullptr;
        auto found = state->timers.find(m_id);
        return found == state->timers.end() ? nullptr : &found->second;
    }

    std::weak_ptr<VirtualClock::State> m_state;
    unsigned long long m_id;
};

} // namespace

VirtualClock::VirtualClock(QDateTime wallStart)
    : m_state(std::make_shared<State>())
    , m_wallStart(std::move(wallStart))
{
}

VirtualClock::~VirtualClock() = default;

Duration VirtualClock::monotonicNow() const
{
    return Duration(m_state->now.load());
}

QDateTime VirtualClock::wallNow() const
{
    return m_wallStart.addMSecs(
        std::chrono::duration_cast<std::chrono::milliseconds>(monotonicNow()).count()
        + m_state->wallOffsetMs);
}

void VirtualClock::setWallNow(const QDateTime& wall)
{
    // Takes out the time already elapsed, as wallNow() adds it again. With 10 s elapsed and a wall
    // time 60 s after the start, the offset is 50000 ms.
    m_state->wallOffsetMs = wall.toMSecsSinceEpoch() - m_wallStart.toMSecsSinceEpoch()
        - std::chrono::duration_cast<std::chrono::milliseconds>(monotonicNow()).count();
}

int VirtualClock::activeTimerCount() const
{
    int count = 0;
    for (const auto& [id, entry] : m_state->timers)
        count += entry.active ? 1 : 0;
    return count;
}

void VirtualClock::advance(Duration duration)
{
    // A negative duration counts as zero, which still fires timers that are already due.
    const Duration target = monotonicNow() + std::max(duration, Duration::zero());
    for (;;) {
        auto next = m_state->timers.end();
        // The search starts afresh after each callback, since callbacks can add, stop or remove
        // timers. On equal due times the strict comparison keeps the lower id, so the timer
        // created first fires first.
        for (auto it = m_state->timers.begin(); it != m_state->timers.end(); ++it) {
            if (it->second.active && it->second.due <= target
                && (next == m_state->timers.end() || it->second.due < next->second.due))
                next = it;
        }
        if (next == m_state->timers.end())
            break;
        Entry& entry = next->second;
        m_state->now = std::max(entry.due, monotonicNow()).count();
        // Settled before the callback runs, so a stop or restart made inside it has the last word.
        // The minimum step of one tick keeps a repeating timer with a zero interval from holding
        // the loop at the same moment forever.
        if (entry.repeating)
            entry.due += std::max(entry.interval, Duration(1));
        else
            entry.active = false;
        auto callback = entry.callback; // the callback may destroy its own timer
        (*callback)();
    }
    m_state->now = target.count();
}

std::unique_ptr<Timer::Impl> VirtualClock::createTimer(
    Duration interval, bool repeating, std::function<void()> callback)
{
    const auto id = m_state->nextId++;
    m_state->timers.emplace(id,
        Entry { monotonicNow() + interval, interval, repeating, true,
            std::make_shared<std::function<void()>>(std::move(callback)) });
    return std::make_unique<VirtualTimer>(m_state, id);
}

} // namespace quendle::test
