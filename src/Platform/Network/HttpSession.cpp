#include "HttpSession.h"

#include "Platform/Network/NetworkAvailability.h"

#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <cstring>
#include <qcoro/qcoronetworkreply.h>

namespace quendle {

namespace {

using Kind = HttpResult::TransportError::Kind;

struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};

// A request body that can be read once only. Qt sends a request again, silently and up to three
// times, when the connection closes before any byte of the answer, also over a connection it has
// just opened; a body it cannot rewind makes that a failure Qt reports instead, and the session
// decides itself whether the request goes once more (an upload sent again is transcribed and
// billed again).
class OnceReadBody final : public QIODevice {
public:
    OnceReadBody(QByteArray bytes, QObject* parent)
        : QIODevice(parent)
        , m_bytes(std::move(bytes))
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    qint64 bytesAvailable() const override
    {
        return m_bytes.size() - m_read + QIODevice::bytesAvailable();
    }

protected:
    qint64 readData(char* data, qint64 maximum) override
    {
        const qint64 count = std::min(maximum, qint64(m_bytes.size()) - m_read);
        std::memcpy(data, m_bytes.constData() + m_read, size_t(count));
        m_read += count;
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_read = 0;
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

// The connection closed before any byte of the answer: Qt wanted to send the request again.
bool closedBeforeTheAnswer(const QNetworkReply& reply, Kind abortReason)
{
    return abortReason == Kind::none && reply.error() == QNetworkReply::ContentReSendError;
}

HttpResult closedConnection()
{
    HttpResult closed = transportFailure(
        Kind::network, QNetworkReply::RemoteHostClosedError, QStringLiteral("Connection closed"));
    closed.transport.machineOffline = !NetworkAvailability::hasUsableNetwork();
    return closed;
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

void HttpSession::dropStaleConnections()
{
    // A request in flight holds its connection: only an idle session lets go of them.
    if (m_inFlight > 0 || !m_staleAt || m_clock.monotonicInstant() <= *m_staleAt)
        return;
    m_manager->clearConnectionCache();
    m_staleAt.reset();
}

HttpSession::InFlight::InFlight(HttpSession& session)
    : m_session(session)
{
    ++m_session.m_inFlight;
}

HttpSession::InFlight::~InFlight()
{
    if (--m_session.m_inFlight == 0)
        m_session.m_staleAt = m_session.m_clock.monotonicInstant(keptConnectionIdleLimit);
}

void HttpSession::forgetKeptConnections()
{
    if (m_inFlight > 0)
        return;
    m_manager->clearConnectionCache();
    m_staleAt.reset();
}

QCoro::Task<HttpResult> HttpSession::send(HttpRequest request, CancelToken token)
{
    if (token.isCancelled())
        co_return transportFailure(Kind::cancelled);
    dropStaleConnections();
    const bool overKeptConnection = mayReuseConnection();
    const Duration deadline = m_clock.monotonicNow() + request.overallTimeout();
    std::optional<HttpResult> result = co_await exchange(request, token, request.overallTimeout());
    if (!result && overKeptConnection) {
        forgetKeptConnections();
        const Duration left = deadline - m_clock.monotonicNow();
        result = co_await exchange(request, token, std::max(left, Duration::zero()));
    }
    co_return result ? std::move(*result) : closedConnection();
}

QCoro::Task<std::optional<HttpResult>> HttpSession::exchange(
    const HttpRequest& request, CancelToken token, Duration overall)
{
    if (token.isCancelled())
        co_return transportFailure(Kind::cancelled);
    QNetworkRequest qtRequest = networkRequest(request);
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply;
    if (request.method == "GET" && request.body.isEmpty()) {
        reply.reset(m_manager->get(qtRequest));
    } else {
        // Handed over as it is read, with its length given, so Qt keeps no copy to resend.
        qtRequest.setHeader(QNetworkRequest::ContentLengthHeader, request.body.size());
        qtRequest.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        auto* body = new OnceReadBody(request.body, nullptr);
        reply.reset(m_manager->sendCustomRequest(qtRequest, request.method, body));
        body->setParent(reply.get());
    }
    QNetworkReply* raw = reply.get();

    auto abortReason = std::make_shared<Kind>(Kind::none);
    auto abortFor = [raw, abortReason](Kind reason) {
        if (*abortReason == Kind::none && !raw->isFinished()) {
            *abortReason = reason;
            raw->abort();
        }
    };
    Timer watchdog = m_clock.singleShot(request.timeout, [abortFor] { abortFor(Kind::timedOut); });
    const Timer bound = m_clock.singleShot(overall, [abortFor] { abortFor(Kind::timedOut); });
    auto progressed = [&watchdog] { watchdog.restart(); };
    QObject::connect(raw, &QNetworkReply::uploadProgress, raw, progressed);
    QObject::connect(raw, &QNetworkReply::downloadProgress, raw, progressed);
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, progressed);
    CancelToken::Registration registration
        = token.onCancel([abortFor] { abortFor(Kind::cancelled); });

    {
        const InFlight counted(*this);
        co_await qCoro(raw).waitForFinished();
    }

    registration.reset();
    watchdog.stop();
    QObject::disconnect(raw, nullptr, nullptr, nullptr);
    if (closedBeforeTheAnswer(*raw, *abortReason))
        co_return std::nullopt;
    co_return resultOf(*raw, *abortReason);
}

} // namespace quendle
