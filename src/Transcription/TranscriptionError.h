#pragma once

#include "Support/Error.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace quendle {

// The one error of everything that happens to a dictation after the recording ended: the
// transcription and polish providers, the mapping of HTTP answers and transport failures, and
// the on-device branch. Its sentence is what the overlay, the notices and the key checks show.
class TranscriptionError : public Error {
public:
    enum class Kind {
        serverError,
        unexpected,
        onDeviceOnly,
        cloudPaused,
        noNetwork,
        connectionLost,
        timedOut,
        invalidAPIKey,
        quotaExhausted,
        rateLimited,
        audioTooLarge,
        emptyAudio,
        missingAPIKey,
        cancelled,
        signedOut,
        serviceUnavailable,
    };

    // The cases with a payload.
    static TranscriptionError serverError(int status);
    static TranscriptionError unexpected(const QString& detail);
    static TranscriptionError onDeviceOnly(std::optional<QDateTime> resetsAt);
    static TranscriptionError cloudPaused(std::optional<QDateTime> until);
    // The cases without one.
    static TranscriptionError noNetwork() { return TranscriptionError(Kind::noNetwork); }
    static TranscriptionError connectionLost() { return TranscriptionError(Kind::connectionLost); }
    static TranscriptionError timedOut() { return TranscriptionError(Kind::timedOut); }
    static TranscriptionError invalidAPIKey() { return TranscriptionError(Kind::invalidAPIKey); }
    static TranscriptionError quotaExhausted() { return TranscriptionError(Kind::quotaExhausted); }
    static TranscriptionError rateLimited() { return TranscriptionError(Kind::rateLimited); }
    static TranscriptionError audioTooLarge() { return TranscriptionError(Kind::audioTooLarge); }
    static TranscriptionError emptyAudio() { return TranscriptionError(Kind::emptyAudio); }
    static TranscriptionError missingAPIKey() { return TranscriptionError(Kind::missingAPIKey); }
    static TranscriptionError cancelled() { return TranscriptionError(Kind::cancelled); }
    static TranscriptionError signedOut() { return TranscriptionError(Kind::signedOut); }
    static TranscriptionError serviceUnavailable()
    {
        return TranscriptionError(Kind::serviceUnavailable);
    }

    Kind kind() const { return m_kind; }
    // serverError's HTTP status; 0 for the other cases.
    int status() const { return m_status; }
    // unexpected's detail; empty for the other cases.
    const QString& detail() const { return m_detail; }
    // onDeviceOnly's resetsAt or cloudPaused's until; absent for the other cases.
    const std::optional<QDateTime>& date() const { return m_date; }

    // The user's sentence: the localized English text, with a status, detail or date appended
    // untranslated.
    QString localizedDescription() const override;

    // Day of the month and the full month name, read in UTC, in the user's locale (ICU's
    // default locale decides order and punctuation).
    static QString day(const QDateTime& date);

    // Same case and equal payloads.
    bool operator==(const TranscriptionError& other) const;

private:
    explicit TranscriptionError(Kind kind)
        : m_kind(kind)
    {
    }

    Kind m_kind;
    int m_status = 0;
    QString m_detail;
    std::optional<QDateTime> m_date;
};

} // namespace quendle
