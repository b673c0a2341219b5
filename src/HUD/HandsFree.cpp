#include "HUD/HandsFree.h"

#include "Support/Localized.h"

#include <algorithm>
#include <cmath>

namespace quendle {

namespace {
double finiteOrZero(double value)
{
    return std::isfinite(value) ? value : 0;
}

// The warnings start one minute before each limit.
constexpr double warningLead = 60;
} // namespace

HandsFree::HandsFree(std::optional<QString> stopKeys, double elapsed, double silence,
    double maxDuration, double silenceAutoStop)
    : stopKeys(std::move(stopKeys))
    , elapsed(finiteOrZero(elapsed))
{
    silence = finiteOrZero(silence);
    if (silence >= silenceAutoStop - warningLead)
        stopsIn = std::max(silenceAutoStop - silence, 0.0);
    lastMinute = this->elapsed >= maxDuration - warningLead;
    showsHint = this->elapsed < 3;
}

QString HandsFree::clock(double seconds)
{
    // A count of seconds this large is never a real recording; it only must not overflow.
    constexpr double longest = 1e12;
    const auto whole
        = static_cast<long long>(std::clamp(std::floor(finiteOrZero(seconds)), 0.0, longest));
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

HandsFree::MenuLine HandsFree::menuLine() const
{
    if (lastMinute)
        return { localized("One minute left · stops at") + u' ' + clock(600), true };
    return { localized("Hands-free recording ·") + u' ' + clock(elapsed), false };
}

} // namespace quendle
