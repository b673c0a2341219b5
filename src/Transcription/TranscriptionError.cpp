/*
 * Builds the errors that carry extra data, words each kind for the user and compares errors. A
 * kind uses at most one of the extra fields: the HTTP status, a detail text or a date.
 * localizedDescription picks the sentence by kind and calls day when a pause has a known end. day
 * asks ICU for the locale's pattern, then for a formatter, and has a plain fallback for each step,
 * so a failure in ICU still yields a readable date.
 */
#include "TranscriptionError.h"

#include "Support/Localized.h"

#include <memory>
#include <unicode/udat.h>
#include <unicode/udatpg.h>
#include <unicode/uloc.h>

namespace quendle {

namespace {

// ICU's C handles must be released by their own close functions, so each deleter lets a unique_ptr
// do that on every return path.
struct DateFormatCloser {
    void operator()(UDateFormat* format) const { udat_close(format); }
};
struct PatternGeneratorCloser {
    void operator()(UDateTimePatternGenerator* generator) const { udatpg_close(generator); }
};
using DateFormat = std::unique_ptr<UDateFormat, DateFormatCloser>;

// The locale's own order of day and wide month name, e.g. "14 March" or "March 14".
std::optional<std::u16string> dayMonthPattern(const char* locale)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UDateTimePatternGenerator, PatternGeneratorCloser> generator(
        udatpg_open(locale, &status));
    if (U_FAILURE(status))
        return std::nullopt;
    UChar pattern[64];
    const int32_t length
        = udatpg_getBestPattern(generator.get(), u"dMMMM", -1, pattern, 64, &status);
    // A pattern longer than 64 units counts as a failure here, so a cut-off pattern is not used.
    // One of exactly 64 units passes without a terminator, which is why the string is built from
    // the length.
    if (U_FAILURE(status))
        return std::nullopt;
    return std::u16string(pattern, size_t(length));
}

// UTC, or the current time zone when ICU cannot make UTC.
DateFormat dayMonthFormat(const char* locale, const std::u16string& pattern)
{
    for (const UChar* zone : { u"UTC", static_cast<const UChar*>(nullptr) }) {
        // The status starts afresh on each pass, because ICU functions return at once when handed
        // a status that already holds a failure.
        UErrorCode status = U_ZERO_ERROR;
        DateFormat format(udat_open(UDAT_PATTERN, UDAT_PATTERN, locale, zone, zone ? -1 : 0,
            pattern.data(), int32_t(pattern.size()), &status));
        if (U_SUCCESS(status))
            return format;
    }
    return nullptr;
}

} // namespace

TranscriptionError TranscriptionError::serverError(int status)
{
    TranscriptionError error(Kind::serverError);
    error.m_status = status;
    return error;
}

TranscriptionError TranscriptionError::unexpected(const QString& detail)
{
    TranscriptionError error(Kind::unexpected);
    error.m_detail = detail;
    return error;
}

TranscriptionError TranscriptionError::onDeviceOnly(std::optional<QDateTime> resetsAt)
{
    TranscriptionError error(Kind::onDeviceOnly);
    error.m_date = std::move(resetsAt);
    return error;
}

TranscriptionError TranscriptionError::cloudPaused(std::optional<QDateTime> until)
{
    TranscriptionError error(Kind::cloudPaused);
    error.m_date = std::move(until);
    return error;
}

QString TranscriptionError::localizedDescription() const
{
    // There is no default case, so a compiler can warn when a new Kind has no text. The empty
    // string at the end covers a value outside the enumeration.
    switch (m_kind) {
    case Kind::serverError:
        // The status is added outside localized, so the translated sentence stays the same for
        // every code: 503 adds " (HTTP 503)".
        return localized("OpenAI is having trouble.") + QStringLiteral(" (HTTP %1)").arg(m_status);
    case Kind::unexpected:
        return localized("Unexpected response from OpenAI.")
            + QStringLiteral(" (%1)").arg(m_detail);
    case Kind::onDeviceOnly:
        return localized("Cloud dictation is limited for now.");
    case Kind::cloudPaused:
        // Without an end date the text is the same as for onDeviceOnly, whose own date is not
        // shown.
        if (!m_date)
            return localized("Cloud dictation is limited for now.");
        // The day and the full stop are appended to the translated phrase, as in "Cloud dictation
        // is limited until 14 March." A translation therefore has to read correctly with the date
        // at its end.
        return localized("Cloud dictation is limited until") + u' ' + day(*m_date) + u'.';
    case Kind::noNetwork:
        return localized("No internet connection.");
    case Kind::connectionLost:
        return localized("The connection broke. Trying again usually works.");
    case Kind::timedOut:
        return localized("The server did not respond in time. Try again.");
    case Kind::invalidAPIKey:
        return localized("The API key was rejected. Check it in Settings → Model.");
    case Kind::quotaExhausted:
        return localized(
            "Your OpenAI account is out of credit. Waiting will not help — top it up.");
    case Kind::rateLimited:
        return localized("Too many requests. Wait a moment and try again.");
    case Kind::audioTooLarge:
        return localized("The recording is too long to send. The limit is 25 MB.");
    case Kind::emptyAudio:
        return localized("Nothing was recorded.");
    case Kind::missingAPIKey:
        return localized("No API key yet. Add one in Settings → Model.");
    case Kind::cancelled:
        return localized("Cancelled.");
    case Kind::signedOut:
        return localized("This computer is signed out. Sign in from Settings → Account.");
    case Kind::serviceUnavailable:
        return localized("Can’t reach the server. Try again in a moment.");
    }
    return {};
}

QString TranscriptionError::day(const QDateTime& date)
{
    const char* locale = uloc_getDefault();
    const auto pattern = dayMonthPattern(locale);
    // If ICU has no pattern for the locale, day before month is used; the month name still comes
    // from the formatter in that locale.
    const DateFormat format = dayMonthFormat(locale, pattern.value_or(u"d MMMM"));
    // The Qt fallback converts to UTC as well, so it names the same day as the UTC formatter
    // would. Its month names are English.
    if (!format)
        return date.toUTC().toString(QStringLiteral("d MMMM"));
    UErrorCode status = U_ZERO_ERROR;
    UChar text[128];
    // UDate counts milliseconds since the epoch, the same unit as toMSecsSinceEpoch, so no scaling
    // is needed. A text longer than 128 units sets a failure status and takes the fallback below.
    const int32_t length
        = udat_format(format.get(), UDate(date.toMSecsSinceEpoch()), text, 128, nullptr, &status);
    if (U_FAILURE(status))
        return date.toUTC().toString(QStringLiteral("d MMMM"));
    // The cast holds because QChar and ICU's UChar are both 16-bit UTF-16 units; the length is
    // passed, so no terminator is needed.
    return QString(reinterpret_cast<const QChar*>(text), length);
}

bool TranscriptionError::operator==(const TranscriptionError& other) const
{
    // The extra data counts too: two serverError values with statuses 500 and 503 differ. Compare
    // kind() where just the sort of failure matters, as RetryPolicy does.
    return m_kind == other.m_kind && m_status == other.m_status && m_detail == other.m_detail
        && m_date == other.m_date;
}

} // namespace quendle
