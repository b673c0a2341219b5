/*
 * Translates the outcome of an HTTP request into the errors the attempt loop and the user see. A
 * result is judged in order: transport failure first, then a missing response, then the status.
 * Transport failures pass through a numeric URL error code that is logged and then grouped into a
 * few error kinds. Other HTTP failures are sorted by status, with the JSON error body consulted
 * only where the status alone does not decide, and keep their Retry-After for the loop.
 */
#include "OpenAIErrorMapping.h"

#include "Support/JsonReader.h"
#include "Support/Log.h"
#include "Support/Text.h"

#include <QRegularExpression>
#include <cmath>

namespace quendle {

namespace {

struct APIError {
    std::optional<QString> message;
    std::optional<QString> type;
    std::optional<QString> code;
};

// The error body decodes only as a whole: a member of another type spoils all of it.
std::optional<APIError> decodeEnvelope(const QByteArray& body)
{
    const auto envelope = JsonReader::parseObject(body);
    if (!envelope)
        return std::nullopt;
    const auto error = envelope->object(QStringLiteral("error")).required();
    if (!error)
        return std::nullopt;
    const JsonReader reader(*error);
    const auto message = reader.string(QStringLiteral("message"));
    const auto type = reader.string(QStringLiteral("type"));
    const auto code = reader.string(QStringLiteral("code"));
    // An absent member is fine, but {"message": "x", "code": 5} yields nothing, so its readable
    // message is lost as well.
    if (!message.isValidOptional() || !type.isValidOptional() || !code.isValidOptional())
        return std::nullopt;
    return APIError { message.optional(), type.optional(), code.optional() };
}

std::optional<QString> marker(const QByteArray& body)
{
    const auto error = decodeEnvelope(body);
    if (!error)
        return std::nullopt;
    // The type counts only when there is no code; a different code hides a matching type.
    return error->code ? error->code : error->type;
}

std::optional<QString> message(const QByteArray& body)
{
    const auto error = decodeEnvelope(body);
    return error ? error->message : std::nullopt;
}

} // namespace

TranscriptionError OpenAIErrorMapping::httpError(int status, const QByteArray& body)
{
    if (status == 401 || status == 403)
        return TranscriptionError::invalidAPIKey();
    if (status == 413)
        return TranscriptionError::audioTooLarge();
    if (status == 429) {
        // A body that cannot be decoded has no marker, compares unequal and is treated as a rate
        // limit.
        return marker(body) == QStringLiteral("insufficient_quota")
            ? TranscriptionError::quotaExhausted()
            : TranscriptionError::rateLimited();
    }
    if (status >= 500 && status <= 599)
        return TranscriptionError::serverError(status);
    // The remaining statuses, such as 400 or 404, show the service's own message when the body has
    // one and the bare status otherwise.
    if (const auto text = message(body))
        return TranscriptionError::unexpected(shownMessage(*text));
    return TranscriptionError::unexpected(QStringLiteral("HTTP %1").arg(status));
}

std::optional<double> OpenAIErrorMapping::retryAfter(const HttpResult& answer)
{
    const auto value = answer.header("Retry-After");
    return value ? retryAfter(*value) : std::nullopt;
}

std::optional<double> OpenAIErrorMapping::retryAfter(const QByteArray& headerValue)
{
    // The whole value must be a decimal number: "2", "1.5", ".5" and "1e3" match, while an empty
    // value, "nan" or the HTTP-date form of the header gives no delay.
    static const QRegularExpression decimal(QRegularExpression::anchoredPattern(
        QStringLiteral(R"([+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?)")));
    QByteArrayView text(headerValue);
    while (!text.isEmpty() && (text.front() == ' ' || text.front() == '\t'))
        text = text.sliced(1);
    while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\t'))
        text.chop(1);
    const QString number = QString::fromLatin1(text);
    if (!decimal.match(number).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double seconds = number.toDouble(&ok);
    // A value can fit the pattern and still overflow a double, as "1e999" does.
    if (!ok || !std::isfinite(seconds))
        return std::nullopt;
    return seconds;
}

int OpenAIErrorMapping::urlErrorCode(const HttpResult::TransportError& failure)
{
    using Kind = HttpResult::TransportError::Kind;
    if (failure.kind == Kind::cancelled)
        return -999;
    if (failure.kind == Kind::timedOut)
        return -1001;
    // This outranks the reply's own code: a failed host lookup on an offline machine becomes -1009
    // and is reported as no network, not as -1003 and a lost connection.
    if (failure.machineOffline)
        return -1009; // notConnectedToInternet
    switch (failure.code) {
    case QNetworkReply::OperationCanceledError:
        return -999; // cancelled
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
        return -1001; // timedOut
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return -1009; // notConnectedToInternet
    case QNetworkReply::BackgroundRequestNotAllowedError:
        return -1020; // dataNotAllowed
    case QNetworkReply::RemoteHostClosedError:
        return -1005; // networkConnectionLost
    case QNetworkReply::HostNotFoundError:
        return -1003; // cannotFindHost
    case QNetworkReply::ConnectionRefusedError:
        return -1004; // cannotConnectToHost
    case QNetworkReply::SslHandshakeFailedError:
        return -1200; // secureConnectionFailed
    default:
        return -1; // unknown
    }
}

TranscriptionError OpenAIErrorMapping::transportError(const HttpResult::TransportError& failure)
{
    using Kind = HttpResult::TransportError::Kind;
    // Returns before the log call, so an ordinary cancellation is not recorded as a transport
    // failure.
    if (failure.kind == Kind::cancelled)
        return TranscriptionError::cancelled();
    const QString description = failure.kind == Kind::timedOut
        ? QStringLiteral("The request timed out.")
        : failure.description;
    const int code = urlErrorCode(failure);
    appLog().error(
        QStringLiteral("transport failure: URLError %1 — %2").arg(code).arg(description));
    // Several codes share one outcome: a refused connection, an unknown host and a failed TLS
    // handshake all end as connectionLost.
    switch (code) {
    case -999:
        return TranscriptionError::cancelled();
    case -1001:
        return TranscriptionError::timedOut();
    case -1009:
    case -1018:
    case -1020:
        return TranscriptionError::noNetwork();
    case -1005:
    case -1003:
    case -1004:
    case -1006:
    case -1200:
    case -1008:
        return TranscriptionError::connectionLost();
    default:
        return TranscriptionError::unexpected(description);
    }
}

std::optional<AttemptFailure> OpenAIErrorMapping::attemptFailure(const HttpResult& result)
{
    if (result.failedInTransport())
        return AttemptFailure(transportError(result.transport));
    if (!result.isHttpResponse())
        return AttemptFailure(TranscriptionError::unexpected(QStringLiteral("no HTTP response")));
    // Only 200 is a success, so even 204 goes on to httpError(). The status is dereferenced only
    // after the response check above.
    if (*result.status == 200)
        return std::nullopt;
    // Retry-After is read for every failing status, not just 429; the failures returned above
    // carry none.
    return AttemptFailure(httpError(*result.status, result.body), retryAfter(result));
}

TranscriptionError OpenAIErrorMapping::transportError(const std::exception& error)
{
    return TranscriptionError::unexpected(Error::describe(error));
}

// Makes a service's message fit to show on one line: each run of control characters becomes one
// space, so "a\r\n\tb" turns into "a b".
QString OpenAIErrorMapping::shownMessage(const QString& message)
{
    QString cleaned;
    cleaned.reserve(message.size());
    bool inControlRun = false;
    // The loop sees UTF-16 units. Halves of a surrogate pair are not in the control category, so
    // they are copied in order and the pair stays intact.
    for (const QChar character : message) {
        const bool control = character.category() == QChar::Other_Control;
        if (control && !inControlRun)
            cleaned.append(u' ');
        else if (!control)
            cleaned.append(character);
        inControlRun = control;
    }
    // Trimming comes first so that outer spaces do not use up the limit, and counting
    // user-perceived characters keeps the cut from splitting an emoji or an accented letter.
    return text::leftCharacters(text::trimmed(cleaned), longestShownMessage);
}

} // namespace quendle
