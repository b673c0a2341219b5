#pragma once

#include "Support/Error.h"
#include "Transcription/TranscriptionError.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>
#include <utility>

namespace quendle {

// Every way a request to the Quendle service can fail. Translated before it reaches the user.
class ServerError : public Error {
public:
    enum class Kind { onDeviceOnly, refused, unavailable, transport, signedOut };

    // Further fields of an error body, read independently of its code.
    struct ErrorDetails {
        std::optional<qint64> attemptsLeft;
        std::optional<double> retryAfter;
        bool operator==(const ErrorDetails&) const = default;
    };

    static ServerError onDeviceOnly(std::optional<QDateTime> resetsAt);
    static ServerError refused(QString code, int status, ErrorDetails details);
    static ServerError unavailable(std::optional<double> retryAfter);
    static ServerError transport(TranscriptionError error);
    static ServerError signedOut();

    // The case an answer outside 200-299 stands for; never fails.
    static ServerError fromResponse(
        int status, const QByteArray& body, const std::optional<QString>& retryAfterHeader);

    Kind kind() const { return m_kind; }
    const std::optional<QDateTime>& resetsAt() const { return m_resetsAt; }
    const QString& code() const { return m_code; }
    int status() const { return m_status; }
    const ErrorDetails& details() const { return m_details; }
    // The wait an unavailable service asked for.
    const std::optional<double>& retryAfter() const { return m_retryAfter; }
    // The carried error of a transport failure.
    const std::optional<TranscriptionError>& transportError() const { return m_transport; }

    // The dictation error it becomes, with the wait the service asked for; the attempt loop
    // caps the wait.
    std::pair<TranscriptionError, std::optional<double>> asTranscriptionError() const;

    // A plain description for the log, never shown as a sentence.
    QString localizedDescription() const override;

    bool operator==(const ServerError& other) const;

private:
    explicit ServerError(Kind kind);

    Kind m_kind;
    std::optional<QDateTime> m_resetsAt;
    QString m_code;
    int m_status = 0;
    ErrorDetails m_details;
    std::optional<double> m_retryAfter;
    std::optional<TranscriptionError> m_transport;
};

} // namespace quendle
