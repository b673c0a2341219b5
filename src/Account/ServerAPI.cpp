#include "ServerAPI.h"

#include "Account/ServerDecoder.h"
#include "Account/ServerError.h"
#include "Platform/Network/HttpSession.h"
#include "Preferences/Preferences.h"
#include "Security/KeychainStore.h"
#include "Transcription/MultipartBody.h"
#include "Transcription/OpenAIErrorMapping.h"

#include <QJsonDocument>

namespace quendle {

namespace {

ServerError notInTheExpectedShape()
{
    return ServerError::transport(TranscriptionError::unexpected(
        QStringLiteral("the server's answer was not in the expected shape")));
}

template <typename T> T required(const JsonField<T>& field)
{
    if (!field.isPresent())
        throw notInTheExpectedShape();
    return field.value;
}

JsonReader answerObject(const QByteArray& body)
{
    std::optional<JsonReader> reader = ServerDecoder::object(body);
    if (!reader)
        throw notInTheExpectedShape();
    return *reader;
}

QPair<QByteArray, QByteArray> header(const QByteArray& name, const QByteArray& value)
{
    return { name, value };
}

} // namespace

// Gives the client a session of its own, where the other constructor takes one to share. Copies of
// a client share its session either way.
ServerAPI::ServerAPI(QUrl baseURL, TokenProvider tokenProvider, Clock& clock)
    : m_baseURL(std::move(baseURL))
    , m_tokenProvider(std::move(tokenProvider))
    , m_session(std::make_shared<HttpSession>(clock))
{
}

ServerAPI::ServerAPI(
    QUrl baseURL, TokenProvider tokenProvider, std::shared_ptr<HttpSession> session)
    : m_baseURL(std::move(baseURL))
    , m_tokenProvider(std::move(tokenProvider))
    , m_session(std::move(session))
{
}

namespace {

// Kept while the program runs, so that a dictation's upload goes over the connection an earlier
// request opened; the session never hands the server a request twice. Never destroyed: it
// would outlive the application object.
std::shared_ptr<HttpSession> serviceSession()
{
    static const auto* const kept
        = new std::shared_ptr<HttpSession>(std::make_shared<HttpSession>());
    return *kept;
}

} // namespace

ServerAPI ServerAPI::live()
{
    return ServerAPI(
        Preferences::serverURL(),
        []() -> QCoro::Task<std::optional<QString>> {
            // Runs for each authenticated request, so a client made before a sign-in sends the
            // token stored since.
            const KeychainStore keychain;
            co_return co_await keychain.readAsync(KeychainStore::Account::deviceToken);
        },
        serviceSession());
}

QUrl ServerAPI::endpoint(const QString& path) const
{
    QUrl url = m_baseURL;
    QString prefix = url.path();
    // The paths passed in bring their own leading slash: a base path of "/api/" and "/v1/account"
    // give "/api/v1/account", and a base path of "/" gives just "/v1/account".
    while (prefix.endsWith(u'/'))
        prefix.chop(1);
    url.setPath(prefix + path);
    return url;
}

QCoro::Task<HttpRequest> ServerAPI::makeRequest(
    QByteArray method, QString path, bool authenticated) const
{
    // Copied before the token is read: the caller's client may go meanwhile.
    const TokenProvider tokenProvider = m_tokenProvider;
    HttpRequest request;
    request.method = method;
    request.url = endpoint(path);
    request.timeout = fromSeconds(defaultTimeout);
    // Sign-in requests leave here without touching the keyring, so they work when it is locked or
    // holds no token.
    if (!authenticated)
        co_return request;
    std::optional<QString> token;
    try {
        token = co_await tokenProvider();
    } catch (const std::exception& failure) {
        // A token that could not be read is not reported as signed out, because
        // AccountSession::handle() would answer that by deleting it.
        throw ServerError::transport(TranscriptionError::unexpected(Error::describe(failure)));
    }
    // An empty token counts as none. The request ends here, before anything goes over the network.
    if (!token || token->isEmpty())
        throw ServerError::signedOut();
    request.headers.append(header("Authorization", "Bearer " + token->toUtf8()));
    co_return request;
}

QCoro::Task<QByteArray> ServerAPI::perform(HttpRequest request, CancelToken cancel) const
{
    // This reference keeps the session alive until the answer is in, even if the client is
    // destroyed during the wait.
    const std::shared_ptr<HttpSession> session = m_session;
    const HttpResult result = co_await session->send(std::move(request), cancel);
    if (result.failedInTransport())
        throw ServerError::transport(OpenAIErrorMapping::transportError(result.transport));
    if (!result.status)
        throw ServerError::transport(
            TranscriptionError::unexpected(QStringLiteral("no HTTP response")));
    const int status = *result.status;
    // Only 200 to 299 count as success, so a redirect status that reaches this point is an error
    // like a 404. The body goes along for ServerError to read.
    if (status < 200 || status > 299) {
        // Passed on as text, since Retry-After may hold either a number of seconds or an HTTP
        // date.
        const std::optional<QByteArray> retryAfter = result.header("Retry-After");
        throw ServerError::fromResponse(status, result.body,
            retryAfter ? std::optional<QString>(QString::fromLatin1(*retryAfter)) : std::nullopt);
    }
    co_return result.body;
}

QCoro::Task<QByteArray> ServerAPI::send(QByteArray method, QString path,
    std::optional<QJsonObject> json, bool authenticated, CancelToken cancel) const
{
    // The coroutine owns this copy, so the client it was called on, perhaps a temporary from
    // live(), may be gone after the first suspension. The other methods that call back into the
    // client copy it for the same reason.
    const ServerAPI api = *this;
    auto making = api.makeRequest(method, path, authenticated);
    HttpRequest request = co_await std::move(making);
    if (json) {
        request.headers.append(header("Content-Type", "application/json"));
        request.body = QJsonDocument(*json).toJson(QJsonDocument::Compact);
    }
    const QByteArray body = co_await api.perform(std::move(request), cancel);
    co_return body;
}

QCoro::Task<QByteArray> ServerAPI::sendMultipart(
    QString path, MultipartBody form, double timeoutSeconds, CancelToken cancel) const
{
    const ServerAPI api = *this;
    auto making = api.makeRequest("POST", path, true);
    HttpRequest request = co_await std::move(making);
    // Replaces the default that makeRequest() set, so the caller decides how long an upload may
    // take.
    request.timeout = fromSeconds(timeoutSeconds);
    // The header has to name the boundary that separates the parts of the body, so both must come
    // from the same form.
    request.headers.append(header("Content-Type", form.contentType().toUtf8()));
    request.body = form.finalized();
    const QByteArray body = co_await api.perform(std::move(request), cancel);
    co_return body;
}

QCoro::Task<AccountStatus> ServerAPI::account(CancelToken cancel) const
{
    const ServerAPI api = *this;
    const QByteArray body
        = co_await api.send("GET", QStringLiteral("/v1/account"), std::nullopt, true, cancel);
    // Decoding is all or nothing, so a caller gets a complete status or an exception, never a
    // partly filled one.
    const std::optional<AccountStatus> status = AccountStatus::decode(body);
    if (!status)
        throw notInTheExpectedShape();
    co_return *status;
}

QCoro::Task<> ServerAPI::signOut(CancelToken cancel) const
{
    const ServerAPI api = *this;
    const QByteArray body
        = co_await api.send("POST", QStringLiteral("/v1/auth/logout"), std::nullopt, true, cancel);
    // The content is not used, but a 2xx answer that is not JSON, such as an HTML page, still
    // counts as a failure. AccountSession::signOut() ignores the exception and forgets the token
    // anyway.
    if (!ServerDecoder::isJson(body))
        throw notInTheExpectedShape();
}

QCoro::Task<qint64> ServerAPI::startSignIn(QString email, CancelToken cancel) const
{
    const ServerAPI api = *this;
    const QJsonObject request { { QStringLiteral("email"), email } };
    // Sent without a token, as there is none before the sign-in is complete.
    const QByteArray body
        = co_await api.send("POST", QStringLiteral("/v1/auth/start"), request, false, cancel);
    co_return required(answerObject(body).integer(QStringLiteral("resend_after")));
}

QCoro::Task<QString> ServerAPI::verifySignIn(
    QString email, QString code, QString deviceName, CancelToken cancel) const
{
    const ServerAPI api = *this;
    const QJsonObject request { { QStringLiteral("email"), email },
        { QStringLiteral("code"), code }, { QStringLiteral("device_name"), deviceName } };
    const QByteArray body
        = co_await api.send("POST", QStringLiteral("/v1/auth/verify"), request, false, cancel);
    // The token is only handed back here; AccountSession::didSignIn() is what stores it.
    co_return stringAnswer(body, QStringLiteral("token"));
}

QString ServerAPI::stringAnswer(const QByteArray& body, const QString& key)
{
    // A body that is not an object and a key without a string end in the same error, so callers
    // have one case to handle.
    return required(answerObject(body).string(key));
}

} // namespace quendle
