/*
 * Sends dictated text to the chat completions endpoint and returns the model's rewritten version.
 * polish builds the request body, reads the key once and hands request to the attempt loop, which
 * runs it for each attempt. request reports a failure by throwing an AttemptFailure, be it a
 * failed answer or a body that firstContent cannot use.
 */
#include "OpenAITextPolisher.h"

#include "Support/JsonReader.h"
#include "Support/Text.h"
#include "Transcription/AttemptLoop.h"
#include "Transcription/OpenAIErrorMapping.h"
#include "Transcription/OpenAITranscriptionClient.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace quendle {

namespace {

using namespace std::chrono_literals;
// Set on each request, so every attempt gets its own 20 seconds.
constexpr auto chatTimeout = 20s;

QJsonObject message(const QString& role, const QString& content)
{
    return QJsonObject { { QStringLiteral("role"), role }, { QStringLiteral("content"), content } };
}

// The first choice's content, when every choice has a message whose content is a string or
// null and the first one's is a string.
std::optional<QString> firstContent(const QByteArray& body)
{
    const auto response = JsonReader::parseObject(body);
    if (!response)
        return std::nullopt;
    // An absent, mistyped or empty list of choices counts as an unusable answer.
    const auto choices = response->array(QStringLiteral("choices")).required();
    if (!choices || choices->isEmpty())
        return std::nullopt;
    std::optional<QString> first;
    // The loop goes on after the first choice because a malformed later one voids the whole
    // answer: contents "Hi" and null give "Hi", but "Hi" and 7 give none, as do null and "Hi".
    for (qsizetype i = 0; i < choices->size(); ++i) {
        if (!choices->at(i).isObject())
            return std::nullopt;
        const auto messageObject
            = JsonReader(choices->at(i).toObject()).object(QStringLiteral("message")).required();
        if (!messageObject)
            return std::nullopt;
        const auto content = JsonReader(*messageObject).string(QStringLiteral("content"));
        if (!content.isValidOptional())
            return std::nullopt;
        if (i == 0)
            first = content.optional();
    }
    return first;
}

} // namespace

std::shared_ptr<HttpSession> OpenAITextPolisher::makeSession(Clock& clock)
{
    return std::make_shared<HttpSession>(clock);
}

QUrl OpenAITextPolisher::defaultBaseURL()
{
    return OpenAITranscriptionClient::apiBaseURL();
}

OpenAITextPolisher::OpenAITextPolisher(PolishModel model, PolishPrompt::Templates templates,
    OpenAIKey::Provider keyProvider, std::shared_ptr<HttpSession> session, RetryPolicy retryPolicy,
    QUrl baseURL)
    : m_model(model)
    , m_session(std::move(session))
    , m_keyProvider(std::move(keyProvider))
    , m_templates(std::move(templates))
    , m_retryPolicy(retryPolicy)
    , m_baseURL(std::move(baseURL))
{
}

QUrl OpenAITextPolisher::endpoint() const
{
    // The leading slash makes this path replace the one in the base URL: with a base path of
    // "/proxy/" the result is still "/v1/chat/completions" on the same host.
    return m_baseURL.resolved(QUrl(QStringLiteral("/v1/chat/completions")));
}

QCoro::Task<QString> OpenAITextPolisher::polish(
    QString text, PolishContext context, CancelToken token)
{
    const QString trimmed = text::trimmed(text);
    // Blank text is returned as it came, spaces included, before the key is read or anything is
    // sent.
    if (trimmed.isEmpty())
        co_return text;
    // Built once, outside the attempt, so each retry sends the same bytes.
    const QByteArray body = chatBody(PolishPrompt::fill(m_templates, context), trimmed);
    // The frame keeps its own copy, so the caller's polisher may go while the key is read and
    // the loop runs.
    const OpenAITextPolisher self = *this;
    auto reading = OpenAIKey::read(self.m_keyProvider);
    // A key that cannot be read ends polish here if the read throws, outside the loop and so
    // without a retry.
    const QString key = co_await std::move(reading);
    // self is captured by reference, which holds because it lives in this coroutine's frame and
    // the frame waits for the loop to end. The attempt number is not used.
    const AttemptLoop::Attempt attempt
        = [&self, body, key, token](int) { return self.request(body, key, token); };
    Clock& clock = m_session->clock();
    const QString polished = co_await AttemptLoop::run(m_retryPolicy, clock, token, attempt);
    co_return polished;
}

QByteArray OpenAITextPolisher::chatBody(const QString& systemPrompt, const QString& text) const
{
    QJsonObject chat { { QStringLiteral("model"), m_model.rawValue() },
        { QStringLiteral("messages"),
            QJsonArray { message(QStringLiteral("system"), systemPrompt),
                message(QStringLiteral("user"), text) } } };
    // The field is left out altogether for a model without a reasoning effort, not sent as null.
    if (const auto effort = m_model.reasoningEffort())
        chat.insert(QStringLiteral("reasoning_effort"), *effort);
    return QJsonDocument(chat).toJson(QJsonDocument::Compact);
}

// The parameters are taken by value because a coroutine's frame keeps references as they are, and
// the arguments must last across the wait for the answer.
QCoro::Task<QString> OpenAITextPolisher::request(
    QByteArray body, QString key, CancelToken token) const
{
    HttpRequest request;
    request.method = "POST";
    request.url = endpoint();
    request.headers = { { "Authorization", OpenAIKey::authorization(key) },
        { "Content-Type", "application/json" } };
    request.body = body;
    request.timeout = chatTimeout;
    // This extra owner keeps the session alive while the request is under way.
    const std::shared_ptr<HttpSession> session = m_session;
    const HttpResult answer = co_await session->send(std::move(request), token);
    // Failures are sorted out before the body is parsed, so an error answer is reported as what it
    // is and not as a wrong shape.
    if (auto failure = OpenAIErrorMapping::attemptFailure(answer))
        throw *failure;
    const auto content = firstContent(answer.body);
    if (!content) {
        throw AttemptFailure(TranscriptionError::unexpected(
            QStringLiteral("the response was not in the expected shape")));
    }
    // Content of nothing but spaces has the right shape, so it comes back as an empty string and
    // not as a failure.
    co_return text::trimmed(*content);
}

} // namespace quendle
