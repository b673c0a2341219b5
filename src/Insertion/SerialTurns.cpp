#include "SerialTurns.h"

namespace quendle {

SerialTurns::Turn::~Turn()
{
    if (m_owner)
        m_owner->release();
}

bool SerialTurns::Awaiter::await_ready() const noexcept
{
    if (owner->m_held)
        return false;
    owner->m_held = true;
    return true;
}

void SerialTurns::Awaiter::await_suspend(std::coroutine_handle<> waiter)
{
    owner->m_waiters.push_back(waiter);
}

void SerialTurns::release()
{
    if (m_waiters.empty()) {
        m_held = false;
        return;
    }
    // The turn passes straight to the next waiter, so nobody can slip in between.
    const auto next = m_waiters.front();
    m_waiters.pop_front();
    next.resume();
}

} // namespace quendle
