#pragma once

#include "Platform/Network/HttpSession.h"
#include "Polish/PolishModel.h"
#include "Polish/PolishPrompt.h"
#include "Polish/PolishProvider.h"
#include "Transcription/OpenAIKey.h"
#include "Transcription/RetryPolicy.h"

#include <QUrl>
#include <memory>

namespace quendle {

// Own-key polishing through OpenAI's chat completions: the filled system prompt and the
// trimmed transcript, one request per attempt, retried by the policy. A small value: copies
// share the session. Use it on the main thread.
class OpenAITextPolisher final : public PolishProvider {
public:
    // A session of its own; requests time out after 20 s without progress, on `clock`.
    static std::shared_ptr<HttpSession> makeSession(Clock& clock = Clock::system());

    // `baseURL` is OpenAI's API host (OpenAITranscriptionClient::apiBaseURL()); tests give
    // their own server's.
    OpenAITextPolisher(PolishModel model, PolishPrompt::Templates templates,
        OpenAIKey::Provider keyProvider, std::shared_ptr<HttpSession> session = makeSession(),
        RetryPolicy retryPolicy = {}, QUrl baseURL = defaultBaseURL());

    QUrl endpoint() const; // <base>/v1/chat/completions

    // A text of only whitespace comes back unchanged, with no request and no key read.
    // Otherwise the model's answer, trimmed (possibly empty).
    QCoro::Task<QString> polish(QString text, PolishContext context, CancelToken token) override;

private:
    static QUrl defaultBaseURL();
    QByteArray chatBody(const QString& systemPrompt, const QString& text) const;
    QCoro::Task<QString> request(QByteArray body, QString key, CancelToken token) const;

    PolishModel m_model;
    std::shared_ptr<HttpSession> m_session;
    OpenAIKey::Provider m_keyProvider;
    PolishPrompt::Templates m_templates;
    RetryPolicy m_retryPolicy;
    QUrl m_baseURL;
};

} // namespace quendle
