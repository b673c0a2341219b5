/*
 * Sends recorded audio to the OpenAI API and brings back its text, and checks a key by listing the
 * models. transcribe rejects audio of an unusable size, reads the key once, then hands AttemptLoop
 * a callback that runs performRequest for each try. performRequest throws AttemptFailure, which
 * carries a Retry-After beside the error, while validateKey makes a single request and throws the
 * bare error. Both operations suspend while the key is read, so what they need from the client has
 * to be copied before that point.
 */
#include "OpenAITranscriptionClient.h"

#include "Support/JsonReader.h"
#include "Transcription/AttemptLoop.h"
#include "Transcription/MultipartBody.h"
#include "Transcription/OpenAIErrorMapping.h"

#include <QUuid>

namespace quendle {

namespace {
using namespace std::chrono_literals;
constexpr auto uploadTimeout = 30s;
constexpr auto keyCheckTimeout = 15s;
} // namespace

QUrl OpenAITranscriptionClient::apiBaseURL()
{
#ifdef QUENDLE_OPENAI_BASE_URL_VARIABLE
    // Only the end-to-end tests' builds set it: each test names its own local fake there, so
    // test sessions running side by side never reach each other's.
    return QUrl(qEnvironmentVariable(QUENDLE_OPENAI_BASE_URL_VARIABLE));
#else
    return QUrl(QStringLiteral("https://api.openai.com"));
#endif
}

OpenAITranscriptionClient::OpenAITranscriptionClient(TranscriptionModel model,
    OpenAIKey::Provider keyProvider, std::shared_ptr<HttpSession> session, RetryPolicy retryPolicy,
    QUrl baseURL)
    : m_model(model)
    , m_retryPolicy(retryPolicy)
    , m_session(std::move(session))
    , m_keyProvider(std::move(keyProvider))
    , m_baseURL(std::move(baseURL))
{
}

std::shared_ptr<HttpSession> OpenAITranscriptionClient::makeSession(Clock& clock)
{
    return std::make_shared<HttpSession>(clock);
}

QUrl OpenAITranscriptionClient::endpoint() const
{
    return m_baseURL.resolved(QUrl(QStringLiteral("/v1/audio/transcriptions")));
}

QUrl OpenAITranscriptionClient::modelsEndpoint() const
{
    return m_baseURL.resolved(QUrl(QStringLiteral("/v1/models")));
}

QCoro::Task<QString> OpenAITranscriptionClient::transcribe(
    QByteArray audio, TranscriptionHint hint, CancelToken token)
{
    if (audio.isEmpty())
        throw TranscriptionError::emptyAudio();
    // The limit is inclusive and counts the audio alone: 26,214,400 bytes pass and one more
    // throws. The multipart framing and the other fields come on top.
    if (audio.size() > largestAudio)
        throw TranscriptionError::audioTooLarge();
    // The frame keeps its own copy, so the caller's client may go while the key is read and
    // the loop runs.
    const OpenAITranscriptionClient self = *this;
    auto reading = OpenAIKey::read(self.m_keyProvider);
    const QString key = co_await std::move(reading);
    // The attempt number is ignored: each try sends the same audio, hint and key, and differs just
    // in its boundary. self is captured by reference, so the callback must not outlive this
    // coroutine's frame.
    const AttemptLoop::Attempt attempt = [&self, audio, hint, key, token](int) {
        return self.performRequest(audio, hint, key, token);
    };
    Clock& clock = m_session->clock();
    const QString text = co_await AttemptLoop::run(m_retryPolicy, clock, token, attempt);
    co_return text;
}

QCoro::Task<> OpenAITranscriptionClient::validateKey(CancelToken token)
{
    // Copied before the key is read: the caller's client may go meanwhile.
    const std::shared_ptr<HttpSession> session = m_session;
    HttpRequest request;
    // The URL is built before the key is awaited because modelsEndpoint reads m_baseURL. Below the
    // co_await this method uses locals, constants and static functions, so keep member access
    // above it.
    request.url = modelsEndpoint();
    auto reading = OpenAIKey::read(m_keyProvider);
    const QString key = co_await std::move(reading);
    request.headers = { { "Authorization", OpenAIKey::authorization(key) } };
    request.timeout = keyCheckTimeout;
    const HttpResult answer = co_await session->send(std::move(request), token);
    // A 200 is enough to accept the key; the body is not read. The Retry-After in the failure is
    // dropped because nothing retries here.
    if (const auto failure = OpenAIErrorMapping::attemptFailure(answer))
        throw failure->error;
}

QString OpenAITranscriptionClient::makeBoundary()
{
    // Gives 8 + 36 = 44 characters, within the 70 that the multipart format allows for a boundary.
    return QStringLiteral("quendle-")
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QByteArray OpenAITranscriptionClient::uploadBody(const QByteArray& audio, const QString& model,
    const TranscriptionHint& hint, const QString& boundary)
{
    MultipartBody body(boundary);
    body.addFile(
        QStringLiteral("file"), QStringLiteral("audio.wav"), QStringLiteral("audio/wav"), audio);
    body.addField(QStringLiteral("model"), model);
    body.addField(QStringLiteral("response_format"), QStringLiteral("json"));
    // A single code goes under the plain name, while two codes become two fields that are both
    // called languages[]. An empty list adds no language field at all.
    const QString languagesName
        = hint.languages.size() == 1 ? QStringLiteral("languages") : QStringLiteral("languages[]");
    for (const QString& code : hint.languages)
        body.addField(languagesName, code);
    if (!hint.vocabulary.isEmpty())
        body.addField(QStringLiteral("prompt"), hint.vocabulary.join(QStringLiteral(", ")));
    return body.finalized();
}

QCoro::Task<QString> OpenAITranscriptionClient::performRequest(
    QByteArray audio, TranscriptionHint hint, QString key, CancelToken token) const
{
    // The header and the body must name the same boundary, or the server cannot split the parts,
    // so it is made once and passed to both.
    const QString boundary = makeBoundary();
    HttpRequest request;
    request.method = "POST";
    request.url = endpoint();
    request.headers = { { "Authorization", OpenAIKey::authorization(key) },
        { "Content-Type", MultipartBody(boundary).contentType().toUtf8() } };
    request.body = uploadBody(audio, m_model.rawValue(), hint, boundary);
    request.timeout = uploadTimeout;
    const std::shared_ptr<HttpSession> session = m_session;
    const HttpResult answer = co_await session->send(std::move(request), token);
    // The whole AttemptFailure is thrown, not just its error, so that the retry loop can also see
    // the server's Retry-After.
    if (auto failure = OpenAIErrorMapping::attemptFailure(answer))
        throw *failure;
    const auto decoded = JsonReader::parseObject(answer.body);
    const auto text = decoded ? decoded->string(QStringLiteral("text")).required() : std::nullopt;
    // Reached with a 200 whose body is no JSON object or has no usable "text".
    // RetryPolicy::shouldRetry answers false for `unexpected`, so such an answer is not worth
    // another upload.
    if (!text) {
        throw AttemptFailure(TranscriptionError::unexpected(
            QStringLiteral("the response was not in the expected shape")));
    }
    co_return *text;
}

} // namespace quendle
