#pragma once

#include "Account/ServerAPI.h"
#include "Transcription/RetryPolicy.h"
#include "Transcription/TranscriptionProvider.h"

namespace quendle {

class MultipartBody;

// Transcription by the Quendle service: the WAV upload with the user's terms and languages.
class ServerTranscriptionClient final : public TranscriptionProvider {
public:
    ServerTranscriptionClient(
        ServerAPI api, RetryPolicy retryPolicy = {}, Clock& clock = Clock::system());

    static constexpr qsizetype largestAudio = 26'214'400;

    QCoro::Task<QString> transcribe(
        QByteArray audio, TranscriptionHint hint, CancelToken token) override;

    // The upload form without its closing delimiter, under the given boundary.
    static MultipartBody form(
        const QString& boundary, const QByteArray& audio, const TranscriptionHint& hint);
    // "quendle-" and a new random UUID in upper case.
    static QString newBoundary();

private:
    ServerAPI m_api;
    RetryPolicy m_retryPolicy;
    Clock* m_clock;
};

} // namespace quendle
