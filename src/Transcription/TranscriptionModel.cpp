/*
 * Supplies the name, summary and price texts for the transcription model. The hourly figure
 * derives from the per-minute one, so a price change is made in one place.
 */
#include "TranscriptionModel.h"

#include "Support/Icu.h"
#include "Support/Localized.h"

#include <QLocale>
#include <unicode/numberformatter.h>

namespace quendle {

namespace {

QString usDollars(double amount, const icu::Locale& locale)
{
    // ICU calls return early once status holds a failure, so the single check after the chain also
    // covers the currency unit.
    UErrorCode status = U_ZERO_ERROR;
    const icu::CurrencyUnit dollars(u"USD", status);
    const icu::UnicodeString formatted = icu::number::NumberFormatter::withLocale(locale)
                                             .unit(dollars)
                                             .precision(icu::number::Precision::fixedFraction(2))
                                             .formatDouble(amount, status)
                                             .toString(status);
    // The fallback formats with Qt's default locale, not the ICU locale passed in, so its layout
    // may differ.
    if (U_FAILURE(status))
        return QLocale().toCurrencyString(amount, QStringLiteral("US$"), 2);
    return icu_support::qString(formatted);
}

} // namespace

QString TranscriptionModel::displayName() const
{
    return QStringLiteral("GPT transcribe");
}

QString TranscriptionModel::summary() const
{
    return localized(
        "OpenAI's current model for recorded speech. It replaced Whisper and the GPT-4o "
        "transcribers, which stop working in February 2027.");
}

double TranscriptionModel::pricePerMinuteUSD() const
{
    return 0.0045;
}

double TranscriptionModel::pricePerHourUSD() const
{
    // 0.0045 * 60 is 0.27, which pricePerHourText shows with two fraction digits.
    return pricePerMinuteUSD() * 60;
}

QString TranscriptionModel::pricePerHourText() const
{
    return usDollars(pricePerHourUSD(), icu::Locale::getDefault()) + QLatin1Char(' ')
        + localized("per hour");
}

} // namespace quendle
