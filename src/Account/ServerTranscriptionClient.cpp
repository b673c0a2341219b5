/*
 * Uploads a recording to the service and returns its text. The size checks come first, then one
 * form is built and sent under the retry loop, so repeated attempts carry the same boundary and
 * bytes.
 */
#include "ServerTranscriptionClient.h"

#include "Account/ServerRetries.h"
#include "Transcription/MultipartBody.h"

#include <QUuid>

namespace quendle {

ServerTranscriptionClient::ServerTranscriptionClient(
    ServerAPI api, RetryPolicy retryPolicy, Clock& clock)
    : m_api(std::move(api))
    , m_retryPolicy(retryPolicy)
    , m_clock(&clock)
{
}

// The boundary must not occur inside the parts; a random UUID makes a clash with the audio bytes
// practically impossible.
QString ServerTranscriptionClient::newBoundary()
{
    return QStringLiteral("quendle-")
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

MultipartBody ServerTranscriptionClient::form(
    const QString& boundary, const QByteArray& audio, const TranscriptionHint& hint)
{
    MultipartBody body(boundary);
    body.addFile(
        QStringLiteral("file"), QStringLiteral("audio.wav"), QStringLiteral("audio/wav"), audio);
    // Empty hints add no field. Languages "en" and "de" travel as "en,de"; vocabulary terms are
    // joined with a comma and a space.
    if (!hint.languages.isEmpty())
        body.addField(QStringLiteral("languages"), hint.languages.join(u','));
    if (!hint.vocabulary.isEmpty())
        body.addField(QStringLiteral("prompt"), hint.vocabulary.join(QStringLiteral(", ")));
    return body;
}

QCoro::Task<QString> ServerTranscriptionClient::transcribe(
    QByteArray audio, TranscriptionHint hint, CancelToken token)
{
    if (audio.isEmpty())
        throw TranscriptionError::emptyAudio();
    // The limit counts the audio alone, not the form around it: 26,214,400 bytes pass and one more
    // throws. Both checks stand outside the retry loop, so neither failure is tried again.
    if (audio.size() > largestAudio)
        throw TranscriptionError::audioTooLarge();
    const MultipartBody body = form(newBoundary(), audio, hint);
    const ServerAPI api = m_api;
    // Named, not a temporary of the co_await expression: g++ 12 destroys those twice.
    const ServerRetries::Operation upload = [api, body, token]() -> QCoro::Task<QString> {
        // The timeout is handed to each upload, so it applies per attempt, not to the whole run.
        const QByteArray answer = co_await api.sendMultipart(
            QStringLiteral("/v1/transcribe"), body, ServerAPI::transcriptionTimeout, token);
        co_return ServerAPI::stringAnswer(answer, QStringLiteral("text"));
    };
    const QString text = co_await ServerRetries::run(m_retryPolicy, *m_clock, token, upload);
    co_return text;
}

} // namespace quendle
