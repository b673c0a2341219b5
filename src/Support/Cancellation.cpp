/*
 * A source and its tokens share one CancelState, which holds the flag and the callbacks waiting on
 * it. onCancel() files a callback under a fresh id and returns a Registration that erases it by
 * that id. cancel() sets the flag once, empties the map and then runs what it held.
 */
#include "Cancellation.h"

#include <atomic>
#include <map>
#include <mutex>
#include <vector>

namespace quendle {

namespace detail {
struct CancelState {
    std::atomic<bool> cancelled { false };
    std::mutex mutex;
    unsigned long long nextId = 1;
    std::map<unsigned long long, std::function<void()>> callbacks;
};
} // namespace detail

CancelToken::CancelToken() = default;

CancelToken::CancelToken(std::shared_ptr<detail::CancelState> state)
    : m_state(std::move(state))
{
}

bool CancelToken::isCancelled() const
{
    return m_state && m_state->cancelled.load();
}

CancelToken::Registration CancelToken::onCancel(std::function<void()> callback) const
{
    Registration registration;
    if (!m_state)
        return registration;
    {
        std::lock_guard lock(m_state->mutex);
        // Tested under the lock that cancel() holds while setting the flag, so a callback is
        // either filed before the map is emptied or run below at once, never lost in between.
        if (!m_state->cancelled.load()) {
            registration.m_state = m_state;
            registration.m_id = m_state->nextId++;
            m_state->callbacks.emplace(registration.m_id, std::move(callback));
            return registration;
        }
    }
    callback();
    return registration;
}

CancelToken::Registration::Registration(Registration&& other) noexcept
    : m_state(std::move(other.m_state))
    , m_id(other.m_id)
{
    other.m_id = 0;
}

CancelToken::Registration& CancelToken::Registration::operator=(Registration&& other) noexcept
{
    if (this != &other) {
        reset();
        m_state = std::move(other.m_state);
        m_id = other.m_id;
        other.m_id = 0;
    }
    return *this;
}

CancelToken::Registration::~Registration()
{
    reset();
}

void CancelToken::Registration::reset()
{
    // The weak pointer lets a registration outlive the state. Erasing an id that cancel() has
    // already cleared does nothing.
    if (auto state = m_state.lock()) {
        std::lock_guard lock(state->mutex);
        state->callbacks.erase(m_id);
    }
    m_state.reset();
    m_id = 0;
}

CancelSource::CancelSource()
    : m_state(std::make_shared<detail::CancelState>())
{
}

void CancelSource::cancel()
{
    // Callbacks are moved out and run after the lock is released: one that resets its own
    // registration takes the same mutex and would otherwise deadlock. The map is ordered by id, so
    // they run in the order they were registered.
    std::vector<std::function<void()>> callbacks;
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->cancelled.exchange(true))
            return;
        for (auto& [id, callback] : m_state->callbacks)
            callbacks.push_back(std::move(callback));
        m_state->callbacks.clear();
    }
    for (auto& callback : callbacks)
        callback();
}

bool CancelSource::isCancelled() const
{
    return m_state->cancelled.load();
}

CancelToken CancelSource::token() const
{
    return CancelToken(m_state);
}

} // namespace quendle
