#include "HttpSession.h"

#include "Platform/Network/NetworkAvailability.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <qcoro/qcoronetworkreply.h>

namespace quendle {

namespace {

using Kind = HttpResult::TransportError::Kind;

struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};

QNetworkRequest networkRequest(const HttpRequest& request)
{
    QNetworkRequest qtRequest(request.url);
    qtRequest.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    qtRequest.setAttribute(
        QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    qtRequest.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    qtRequest.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    qtRequest.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    qtRequest.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    qtRequest.setTransferTimeout(0);
    for (const auto& [name, value] : request.headers)
        qtRequest.setRawHeader(name, value);
    return qtRequest;
}

// Qt's connection and proxy failures (codes 1 to 199) mean no whole answer arrived; its content,
// protocol and server errors come with a status, which is the answer.
bool isTransportFailure(QNetworkReply::NetworkError code)
{
    return code > QNetworkReply::NoError && code < QNetworkReply::ContentAccessDenied;
}

HttpResult transportFailure(
    Kind kind, QNetworkReply::NetworkError code = QNetworkReply::NoError, QString description = {})
{
    HttpResult result;
    result.transport = { kind, code, std::move(description) };
    return result;
}

// The failures of reaching a server at all: its name, a route, a connection.
bool isConnectionFailure(QNetworkReply::NetworkError code)
{
    switch (code) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        return true;
    default:
        return false;
    }
}

HttpResult networkFailure(const QNetworkReply& reply)
{
    HttpResult result = transportFailure(Kind::network, reply.error(), reply.errorString());
    result.transport.machineOffline
        = isConnectionFailure(reply.error()) && !NetworkAvailability::hasUsableNetwork();
    return result;
}

HttpResult resultOf(QNetworkReply& reply, Kind abortReason)
{
    if (abortReason != Kind::none)
        return transportFailure(abortReason);
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || isTransportFailure(reply.error())) {
        if (reply.error() == QNetworkReply::NoError)
            return {};
        return networkFailure(reply);
    }
    HttpResult result;
    result.status = status.toInt();
    result.headers = reply.rawHeaderPairs();
    result.body = reply.readAll();
    return result;
}

} // namespace

HttpSession::HttpSession(Clock& clock)
    : m_clock(clock)
    , m_manager(std::make_unique<QNetworkAccessManager>())
{
    m_manager->setCache(nullptr);
    m_manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    m_manager->setAutoDeleteReplies(false);
}

HttpSession::~HttpSession() = default;

QCoro::Task<HttpResult> HttpSession::send(HttpRequest request, CancelToken token)
{
    if (token.isCancelled())
        co_return transportFailure(Kind::cancelled);
    const QNetworkRequest qtRequest = networkRequest(request);
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(
        request.method == "GET" && request.body.isEmpty()
            ? m_manager->get(qtRequest)
            : m_manager->sendCustomRequest(qtRequest, request.method, request.body));
    QNetworkReply* raw = reply.get();

    auto abortReason = std::make_shared<Kind>(Kind::none);
    auto abortFor = [raw, abortReason](Kind reason) {
        if (*abortReason == Kind::none && !raw->isFinished()) {
            *abortReason = reason;
            raw->abort();
        }
    };
    Timer watchdog = m_clock.singleShot(request.timeout, [abortFor] { abortFor(Kind::timedOut); });
    auto progressed = [&watchdog] { watchdog.restart(); };
    QObject::connect(raw, &QNetworkReply::uploadProgress, raw, progressed);
    QObject::connect(raw, &QNetworkReply::downloadProgress, raw, progressed);
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, progressed);
    CancelToken::Registration registration
        = token.onCancel([abortFor] { abortFor(Kind::cancelled); });

    co_await qCoro(raw).waitForFinished();

    registration.reset();
    watchdog.stop();
    QObject::disconnect(raw, nullptr, nullptr, nullptr);
    co_return resultOf(*raw, *abortReason);
}

} // namespace quendle
