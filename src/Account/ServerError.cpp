/*
 * Holds one failed service request as a kind plus the fields that kind uses, and maps it onward.
 * fromResponse reads the body once, takes the error code and the further details from it
 * separately, and picks a kind from the status and code. The factories build the other failures
 * directly. asTranscriptionError then turns the kind into a dictation error and a wait for the
 * retry loop, while localizedDescription gives the text for the log.
 */
#include "ServerError.h"

#include "Account/ServerDecoder.h"
#include "Transcription/OpenAIErrorMapping.h"

namespace quendle {

namespace {

struct Envelope {
    QString error;
    std::optional<QDateTime> resetsAt;
};

// The error string is required and resets_at may be absent. A resets_at of the wrong type discards
// the whole envelope, code included, so such a 403 ends up as refused with "http_403".
std::optional<Envelope> decodeEnvelope(const std::optional<JsonReader>& reader)
{
    if (!reader)
        return std::nullopt;
    const auto error = reader->string(QStringLiteral("error")).required();
    const JsonField<QDateTime> resetsAt = ServerDecoder::date(*reader, QStringLiteral("resets_at"));
    if (!error || !resetsAt.isValidOptional())
        return std::nullopt;
    return Envelope { *error, resetsAt.optional() };
}

// Both fields are optional, but one malformed value drops the pair. The error code is unaffected,
// since the envelope is decoded on its own.
ServerError::ErrorDetails decodeDetails(const std::optional<JsonReader>& reader)
{
    if (!reader)
        return {};
    const JsonField<qint64> attemptsLeft = reader->integer(QStringLiteral("attempts_left"));
    const JsonField<double> retryAfter = reader->number(QStringLiteral("retry_after"));
    if (!attemptsLeft.isValidOptional() || !retryAfter.isValidOptional())
        return {};
    return { attemptsLeft.optional(), retryAfter.optional() };
}

} // namespace

// Private, so a new error starts in a factory that fills the fields belonging to its kind; the
// others keep their defaults.
ServerError::ServerError(Kind kind)
    : m_kind(kind)
{
}

ServerError ServerError::onDeviceOnly(std::optional<QDateTime> resetsAt)
{
    ServerError error(Kind::onDeviceOnly);
    error.m_resetsAt = std::move(resetsAt);
    return error;
}

ServerError ServerError::refused(QString code, int status, ErrorDetails details)
{
    ServerError error(Kind::refused);
    error.m_code = std::move(code);
    error.m_status = status;
    error.m_details = details;
    return error;
}

ServerError ServerError::unavailable(std::optional<double> retryAfter)
{
    ServerError error(Kind::unavailable);
    error.m_retryAfter = retryAfter;
    return error;
}

ServerError ServerError::transport(TranscriptionError transportError)
{
    ServerError error(Kind::transport);
    error.m_transport = std::move(transportError);
    return error;
}

ServerError ServerError::signedOut()
{
    return ServerError(Kind::signedOut);
}

ServerError ServerError::fromResponse(
    int status, const QByteArray& body, const std::optional<QString>& retryAfterHeader)
{
    const std::optional<JsonReader> reader = ServerDecoder::object(body);
    const std::optional<Envelope> envelope = decodeEnvelope(reader);
    const ErrorDetails details = decodeDetails(reader);
    const QString code = envelope ? envelope->error : QString();

    // A matching code can only come from a decoded envelope, so the dereference holds.
    if (status == 403 && code == QLatin1String("on_device_only"))
        return onDeviceOnly(envelope->resetsAt);
    // Any 401 means signed out, whatever its body says.
    if (status == 401)
        return signedOut();
    // Order matters: mail_unavailable counts as a refusal even with a 5xx status, so its code
    // survives for the sign-in message. Without a code the status stands in: a 404 with an empty
    // body becomes "http_404".
    if (status < 500 || code == QLatin1String("mail_unavailable"))
        return refused(
            code.isEmpty() ? QStringLiteral("http_%1").arg(status) : code, status, details);
    // From here the status is 500 or above. The body's retry_after wins over the header: a 503
    // with 5 in the body and 30 in the header waits 5.
    if (details.retryAfter)
        return unavailable(details.retryAfter);
    if (!retryAfterHeader)
        return unavailable(std::nullopt);
    return unavailable(OpenAIErrorMapping::retryAfter(retryAfterHeader->toUtf8()));
}

// Only an unavailable service hands on a wait; a refusal's retry_after stays in its details.
std::pair<TranscriptionError, std::optional<double>> ServerError::asTranscriptionError() const
{
    switch (m_kind) {
    case Kind::onDeviceOnly:
        return { TranscriptionError::onDeviceOnly(m_resetsAt), std::nullopt };
    case Kind::refused:
        if (m_code == QLatin1String("recording_too_long")
            || m_code == QLatin1String("text_too_long"))
            return { TranscriptionError::audioTooLarge(), std::nullopt };
        // The code is the server's own text: shown only as cleaned as a server's message.
        return { TranscriptionError::unexpected(
                     QStringLiteral("%1 (HTTP %2)")
                         .arg(OpenAIErrorMapping::shownMessage(m_code), QString::number(m_status))),
            std::nullopt };
    case Kind::unavailable:
        return { TranscriptionError::serviceUnavailable(), m_retryAfter };
    case Kind::transport:
        // Set whenever the kind is transport, because only that factory produces the kind.
        return { *m_transport, std::nullopt };
    case Kind::signedOut:
        break;
    }
    return { TranscriptionError::signedOut(), std::nullopt };
}

QString ServerError::localizedDescription() const
{
    switch (m_kind) {
    case Kind::onDeviceOnly:
        return QStringLiteral("onDeviceOnly(resetsAt: %1)")
            .arg(m_resetsAt ? m_resetsAt->toUTC().toString(Qt::ISODateWithMs)
                            : QStringLiteral("nil"));
    case Kind::refused:
        // One arg call fills both places in a single pass, so a "%2" inside the server's code
        // stays plain text.
        return QStringLiteral("refused(code: %1, status: %2)")
            .arg(m_code, QString::number(m_status));
    case Kind::unavailable:
        return QStringLiteral("unavailable(retryAfter: %1)")
            .arg(m_retryAfter ? QString::number(*m_retryAfter) : QStringLiteral("nil"));
    case Kind::transport:
        return QStringLiteral("transport(%1)").arg(m_transport->localizedDescription());
    case Kind::signedOut:
        break;
    }
    return QStringLiteral("signedOut");
}

// Fields a kind does not use hold equal defaults, so comparing all of them is right for every
// kind.
bool ServerError::operator==(const ServerError& other) const
{
    return m_kind == other.m_kind && m_resetsAt == other.m_resetsAt && m_code == other.m_code
        && m_status == other.m_status && m_details == other.m_details
        && m_retryAfter == other.m_retryAfter && m_transport == other.m_transport;
}

} // namespace quendle
