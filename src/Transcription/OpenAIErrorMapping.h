#pragma once

#include "Platform/Network/HttpResult.h"
#include "Transcription/AttemptFailure.h"
#include "Transcription/TranscriptionError.h"

#include <QByteArray>
#include <QString>
#include <exception>
#include <optional>

namespace quendle {

// Turns what went wrong with one HTTP exchange into a TranscriptionError: an unsuccessful
// OpenAI status with its error body, the Retry-After of such an answer, and a failure of the
// transfer itself. Every operation is total and never throws.
class OpenAIErrorMapping {
public:
    OpenAIErrorMapping() = delete;

    // For a status other than 200 and the raw body. The body counts only when it is
    // {"error": {"message"?, "type"?, "code"?}} with string (or null) members.
    static TranscriptionError httpError(int status, const QByteArray& body);

    // The answer's Retry-After in seconds: the whole header value, spaces and tabs trimmed,
    // read as a decimal number. An HTTP date, anything else, or a value that is not finite
    // gives nothing.
    static std::optional<double> retryAfter(const HttpResult& answer);
    static std::optional<double> retryAfter(const QByteArray& headerValue);

    // The one mapping of transport failures, shared with the service client. Our own cancel is
    // `cancelled` with no log line; a failure of Qt Network (or our no-progress timeout) is
    // logged at error level as "transport failure: URLError <code> — <description>" with the
    // equivalent URL-loading code, then mapped by that code.
    static TranscriptionError transportError(const HttpResult::TransportError& failure);
    // Anything else thrown while sending: `unexpected` with its description, not logged.
    static TranscriptionError transportError(const std::exception& error);

    // How one attempt failed, from its result: the mapped transport failure, `unexpected` ("no
    // HTTP response") without a status, or httpError with the answer's Retry-After for a status
    // other than 200. Nothing for a 200.
    static std::optional<AttemptFailure> attemptFailure(const HttpResult& result);

    // The URL-loading error code equivalent to a Qt Network error (-1 when there is none). A
    // connection that failed while the machine was offline is notConnectedToInternet (-1009):
    // Qt 6 no longer has the errors that said so.
    static int urlErrorCode(const HttpResult::TransportError& failure);

    // A server's message as the user may read it: control characters made into single spaces,
    // trimmed, and cut to longestShownMessage characters.
    static QString shownMessage(const QString& message);
    static constexpr qsizetype longestShownMessage = 200;
};

} // namespace quendle
