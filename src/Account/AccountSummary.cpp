/*
 * Works out the dictated time and the end of a running on-device period for display, leaving
 * either empty when the status has none. ICU words the time in duration().
 */
#include "AccountSummary.h"

#include "Account/AccountStatus.h"
#include "Support/Localized.h"

#include <cmath>
#include <memory>
#include <unicode/measfmt.h>
#include <unicode/measunit.h>
#include <unicode/measure.h>
#include <vector>

namespace quendle {

AccountSummary::AccountSummary(const AccountStatus& status, const Clock& clock)
{
    if (status.monthlyUsage) {
        stat
            = localized("Dictated this month:") + u' ' + duration(status.monthlyUsage->secondsUsed);
    }
    const std::optional<QDateTime> until = status.onDeviceUntil();
    if (until && *until > clock.wallNow())
        offlineUntil = until;
}

QString AccountSummary::duration(qint64 seconds)
{
    // The last unit is rounded half to even; a total that rounds up to a full hour shows as hours.
    const auto totalMinutes
        = static_cast<qint64>(std::nearbyint(static_cast<double>(seconds) / 60.0));
    // Splitting after the rounding keeps "60 minutes" from appearing: 3599 seconds round to 60
    // minutes, which gives 1 hour and 0 minutes.
    const qint64 hours = totalMinutes / 60;
    const qint64 minutes = totalMinutes % 60;

    UErrorCode status = U_ZERO_ERROR;
    std::vector<icu::Measure> measures;
    if (hours != 0)
        measures.emplace_back(icu::Formattable(static_cast<int64_t>(hours)),
            icu::MeasureUnit::createHour(status), status);
    // Zero minutes stay when there are no hours, so the list is never empty: 20 seconds show as 0
    // minutes.
    if (minutes != 0 || hours == 0)
        measures.emplace_back(icu::Formattable(static_cast<int64_t>(minutes)),
            icu::MeasureUnit::createMinute(status), status);
    icu::MeasureFormat format(icu::Locale::getDefault(), UMEASFMT_WIDTH_SHORT, status);
    icu::UnicodeString text;
    icu::FieldPosition position;
    format.formatMeasures(
        measures.data(), static_cast<int32_t>(measures.size()), text, position, status);
    // ICU calls do nothing once the status holds an error, so this one test covers them all. The
    // fallback shows 65 minutes as 1:05.
    if (U_FAILURE(status))
        return QStringLiteral("%1:%2").arg(hours).arg(minutes, 2, 10, QLatin1Char('0'));
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

} // namespace quendle
