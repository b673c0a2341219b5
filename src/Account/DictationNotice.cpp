/*
 * Picks the wording, action and tone of the short notice for a failed dictation, and words the
 * menu line for a running on-device period. A caller that gets nothing from from() has to present
 * the error in another way.
 */
#include "DictationNotice.h"

#include "Account/AccountStatus.h"
#include "Support/Localized.h"
#include "Transcription/TranscriptionError.h"

namespace quendle {

QString DictationNotice::actionTitle() const
{
    switch (action) {
    case Action::contactUs:
        return localized("Contact us");
    case Action::retry:
        return localized("Try again");
    case Action::signIn:
        return localized("Sign in");
    }
    // Reached only by a value outside the enum. Without a default case, compilers can warn when a
    // new action has no title.
    return {};
}

DictationNotice DictationNotice::cloudLimited(const std::optional<QDateTime>& until)
{
    const QString title = until
        ? localized("Cloud dictation is limited until") + u' ' + TranscriptionError::day(*until)
        : localized("Cloud dictation is limited for now.");
    return { title, localized("You’ve dictated a lot, and this system can’t transcribe on-device."),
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
        return DictationNotice { localized("This computer was removed from your account"),
            std::nullopt, Action::signIn, Tone::info };
    case Kind::serviceUnavailable:
        return DictationNotice { localized("Can’t reach the server"), std::nullopt, Action::retry,
            Tone::alert };
    // A kind added later also lands here, and so has no notice until it gets a case of its own.
    default:
        return std::nullopt;
    }
}

std::optional<DictationNotice::MenuLine> DictationNotice::menuLine(
    const AccountStatus& status, const Clock& clock)
{
    const std::optional<QDateTime> until = status.onDeviceUntil();
    // A period ending exactly now is over. This goes by the status alone, while
    // AccountSession::onDeviceUntil() puts an override set by markOnDevice() first.
    if (!until || *until <= clock.wallNow())
        return std::nullopt;
    return MenuLine { localized("Offline mode until") + u' ' + TranscriptionError::day(*until)
            + QStringLiteral(" · ") + localized("Learn more…"),
        false };
}

} // namespace quendle
