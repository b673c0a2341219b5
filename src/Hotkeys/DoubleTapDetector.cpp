/*
 * A match clears the stored press, so three quick taps give one double tap; another key or a late
 * press starts over.
 */
#include "DoubleTapDetector.h"

namespace quendle {

bool DoubleTapDetector::registerPress(const ModifierKey& key, Duration at, Duration window)
{
    if (m_lastPress && m_lastPress->key == key && at - m_lastPress->at <= window) {
        m_lastPress.reset();
        return true;
    }
    m_lastPress = Press { key, at };
    return false;
}

} // namespace quendle
