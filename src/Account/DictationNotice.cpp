#include "DictationNotice.h"

#include "Account/AccountStatus.h"

#include <QCoreApplication>
#include <memory>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

namespace quendle {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("Quendle", text);
}

// Day of the month and the month's full name in the user's locale, read in UTC.
QString day(const QDateTime& date)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icu::Locale::getDefault();
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status))
        return date.toUTC().toString(QStringLiteral("d MMMM"));
    const icu::UnicodeString pattern = generator->getBestPattern(u"dMMMM", status);
    icu::SimpleDateFormat format(pattern, locale, status);
    if (U_FAILURE(status))
        return date.toUTC().toString(QStringLiteral("d MMMM"));
    format.adoptTimeZone(icu::TimeZone::createTimeZone(u"UTC"));
    icu::UnicodeString text;
    format.format(static_cast<UDate>(date.toMSecsSinceEpoch()), text);
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

} // namespace

QString DictationNotice::actionTitle() const
{
    switch (action) {
    case Action::contactUs:
        return tr("Contact us");
    case Action::retry:
        return tr("Try again");
    case Action::signIn:
        return tr("Sign in");
    }
    return {};
}

DictationNotice DictationNotice::cloudLimited(const std::optional<QDateTime>& until)
{
    const QString title = until ? tr("Cloud dictation is limited until") + u' ' + day(*until)
                                : tr("Cloud dictation is limited for now.");
    return { title, tr("You’ve dictated a lot, and this macOS version can’t transcribe on-device."),
        Action::contactUs, Tone::info };
}

std::optional<DictationNotice::MenuLine> DictationNotice::menuLine(
    const AccountStatus& status, const Clock& clock)
{
    const std::optional<QDateTime> until = status.onDeviceUntil();
    if (!until || *until <= clock.wallNow())
        return std::nullopt;
    return MenuLine { tr("Offline mode until") + u' ' + day(*until) + QStringLiteral(" · ")
            + tr("Learn more…"),
        false };
}

} // namespace quendle
