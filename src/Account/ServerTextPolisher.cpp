/*
 * Polishes a transcript through the service: trims it, builds one JSON body and posts it under the
 * retry loop. The same body and cancel token serve every attempt.
 */
#include "ServerTextPolisher.h"

#include "Account/ServerRetries.h"
#include "Support/Text.h"

#include <QJsonArray>

namespace quendle {

// The clock is kept as a pointer, so it must outlive the polisher.
ServerTextPolisher::ServerTextPolisher(ServerAPI api, RetryPolicy retryPolicy, Clock& clock)
    : m_api(std::move(api))
    , m_retryPolicy(retryPolicy)
    , m_clock(&clock)
{
}

QJsonObject ServerTextPolisher::body(const QString& trimmedText, const PolishContext& context)
{
    QJsonObject body {
        { QStringLiteral("text"), trimmedText },
        { QStringLiteral("style"), context.style.rawValue() },
        { QStringLiteral("vocabulary"), QJsonArray::fromStringList(context.vocabulary) },
    };
    // Unknown context is left out of the object rather than sent as null.
    if (context.appBundleID)
        body.insert(QStringLiteral("app_bundle_id"), *context.appBundleID);
    if (context.focusedRole)
        body.insert(QStringLiteral("focused_role"), *context.focusedRole);
    return body;
}

QCoro::Task<QString> ServerTextPolisher::polish(
    QString text, PolishContext context, CancelToken token)
{
    const QString trimmed = text::trimmed(text);
    // Blank text needs no request and comes back exactly as given, spaces included.
    if (trimmed.isEmpty())
        co_return text;
    const QJsonObject json = body(trimmed, context);
    // The request captures this copy instead of reaching through the polisher.
    const ServerAPI api = m_api;
    // Named, not a temporary of the co_await expression: g++ 12 destroys those twice.
    const ServerRetries::Operation request = [api, json, token]() -> QCoro::Task<QString> {
        // "true" asks for an authenticated request. An answer without the text string throws
        // inside the attempt, so the retry loop sees that failure too.
        const QByteArray answer
            = co_await api.send("POST", QStringLiteral("/v1/polish"), json, true, token);
        co_return ServerAPI::stringAnswer(answer, QStringLiteral("text"));
    };
    const QString polished = co_await ServerRetries::run(m_retryPolicy, *m_clock, token, request);
    co_return polished;
}

} // namespace quendle
