#include "DictationNotice.h"

#include "Account/AccountStatus.h"
#include "Transcription/TranscriptionError.h"

#include <QCoreApplication>

namespace quendle {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("Quendle", text);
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
    const QString title = until
        ? tr("Cloud dictation is limited until") + u' ' + TranscriptionError::day(*until)
        : tr("Cloud dictation is limited for now.");
    return { title, tr("You’ve dictated a lot, and this macOS version can’t transcribe on-device."),
        Action::contactUs, Tone::info };
}

std::optional<DictationNotice> DictationNotice::from(const TranscriptionError& error)
{
    using Kind = TranscriptionError::Kind;
    switch (error.kind()) {
    case Kind::onDeviceOnly:
    case Kind::cloudPaused:
        return cloudLimited(error.date());
    case Kind::signedOut:
        return DictationNotice { tr("This Mac was removed from your account"), std::nullopt,
            Action::signIn, Tone::info };
    case Kind::serviceUnavailable:
        return DictationNotice { tr("Can’t reach the server"), std::nullopt, Action::retry,
            Tone::alert };
    default:
        return std::nullopt;
    }
}

std::optional<DictationNotice::MenuLine> DictationNotice::menuLine(
    const AccountStatus& status, const Clock& clock)
{
    const std::optional<QDateTime> until = status.onDeviceUntil();
    if (!until || *until <= clock.wallNow())
        return std::nullopt;
    return MenuLine { tr("Offline mode until") + u' ' + TranscriptionError::day(*until)
            + QStringLiteral(" · ") + tr("Learn more…"),
        false };
}

} // namespace quendle
