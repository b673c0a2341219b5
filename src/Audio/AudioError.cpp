/*
 * Builds the errors that a recording can raise and turns each into a translated sentence for the
 * user. The constructor is private, so outside code goes through the named factories, of which
 * just the engine failure carries a detail.
 */
#include "AudioError.h"

#include "Support/Localized.h"

namespace quendle {

AudioError::AudioError(Kind kind, QString detail)
    : m_kind(kind)
    , m_detail(std::move(detail))
{
}

AudioError AudioError::engineFailedToStart(QString detail)
{
    return AudioError(Kind::engineFailedToStart, std::move(detail));
}

AudioError AudioError::microphonePermissionDenied()
{
    return AudioError(Kind::microphonePermissionDenied);
}

AudioError AudioError::noInputDevice()
{
    return AudioError(Kind::noInputDevice);
}

AudioError AudioError::unsupportedInputFormat()
{
    return AudioError(Kind::unsupportedInputFormat);
}

QString AudioError::localizedDescription() const
{
    switch (m_kind) {
    case Kind::engineFailedToStart:
        // The detail is added outside the translated text: "device busy" gives "Could not start
        // recording. (device busy)" in English.
        return localized("Could not start recording.") + QStringLiteral(" (") + m_detail
            + QStringLiteral(")");
    case Kind::microphonePermissionDenied:
        return localized("Microphone access is off. Turn it on in Settings → Permissions.");
    case Kind::noInputDevice:
        return localized("No microphone found. Connect one and try again.");
    case Kind::unsupportedInputFormat:
        return localized("This microphone's audio format is not supported.");
    }
    // Reached by none of the named kinds. Without a default case the compiler can warn when a new
    // kind has no text.
    return {};
}

} // namespace quendle
