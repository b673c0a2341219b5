#pragma once

#include "Platform/Network/HttpSession.h"
#include "Transcription/OpenAIKey.h"
#include "Transcription/RetryPolicy.h"
#include "Transcription/TranscriptionModel.h"
#include "Transcription/TranscriptionProvider.h"

#include <QUrl>
#include <memory>

namespace quendle {

// Own-key transcription by the OpenAI API: one multipart upload per attempt, retried by the
// policy; also the key check of onboarding and settings. A small value: copies share the
// session. Use it on the main thread.
class OpenAITranscriptionClient final : public TranscriptionProvider {
public:
    // OpenAI's API host. Tests give their own server's URL to the constructor.
    static QUrl apiBaseURL(); // "https://api.openai.com"
    static constexpr qsizetype largestAudio = 26'214'400; // 25 MiB

    // A session of its own; requests time out after 30 s without progress (15 s for the key
    // check), on `clock`.
    static std::shared_ptr<HttpSession> makeSession(Clock& clock = Clock::system());

    OpenAITranscriptionClient(TranscriptionModel model, OpenAIKey::Provider keyProvider,
        std::shared_ptr<HttpSession> session = makeSession(), RetryPolicy retryPolicy = {},
        QUrl baseURL = apiBaseURL());

    QUrl endpoint() const; // <base>/v1/audio/transcriptions
    QUrl modelsEndpoint() const; // <base>/v1/models

    // Throws `emptyAudio`, `audioTooLarge` or the key's error before any request; then runs
    // the attempt loop. Returns the answer's "text" unchanged.
    QCoro::Task<QString> transcribe(
        QByteArray audio, TranscriptionHint hint, CancelToken token) override;
    // One GET of the models list without retries; returns when the key is accepted, throws the
    // mapped TranscriptionError otherwise.
    QCoro::Task<> validateKey(CancelToken token = {});

private:
    // "quendle-" and a new random UUID in upper case; a new one for every attempt.
    static QString makeBoundary();
    // The upload in its fixed order: file, model, response_format, languages, prompt.
    static QByteArray uploadBody(const QByteArray& audio, const QString& model,
        const TranscriptionHint& hint, const QString& boundary);
    QCoro::Task<QString> performRequest(
        QByteArray audio, TranscriptionHint hint, QString key, CancelToken token) const;

    TranscriptionModel m_model;
    RetryPolicy m_retryPolicy;
    std::shared_ptr<HttpSession> m_session;
    OpenAIKey::Provider m_keyProvider;
    QUrl m_baseURL;
};

} // namespace quendle
