#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>

namespace quendle::test {

// A timer on the main thread that notes the longest stretch in which it did not fire: how long
// the main thread was held, at most, while it ran.
class MainThreadPulse {
public:
    MainThreadPulse()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longestGap = std::max(m_longestGap, m_sinceLast.restart());
            ++m_ticks;
        });
        m_sinceLast.start();
        m_timer.start(20);
    }
    qint64 longestGapMs() const { return std::max(m_longestGap, m_sinceLast.elapsed()); }
    int ticks() const { return m_ticks; }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceLast;
    qint64 m_longestGap = 0;
    int m_ticks = 0;
};

} // namespace quendle::test
