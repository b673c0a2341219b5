#include "FakeQuendleService.h"

#include "support/FinishTask.h"

#include <QSslServer>
#include <QTcpSocket>
#include <algorithm>

namespace quendle::test {

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 302:
        return "Found";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

} // namespace

const QStringList FakeQuendleService::endpoints = {
    QStringLiteral("/v1/auth/start"),
    QStringLiteral("/v1/auth/verify"),
    QStringLiteral("/v1/auth/logout"),
    QStringLiteral("/v1/account"),
    QStringLiteral("/v1/transcribe"),
    QStringLiteral("/v1/polish"),
};

FakeQuendleService::Answer FakeQuendleService::Answer::json(int status, QByteArray body)
{
    Answer answer;
    answer.status = status;
    answer.body = std::move(body);
    return answer.with("Content-Type", "application/json");
}

FakeQuendleService::Answer FakeQuendleService::Answer::holding(int status, QByteArray body)
{
    Answer answer;
    answer.status = status;
    answer.body = std::move(body);
    answer.held = true;
    return answer;
}

// Works on a copy, so calls can be chained and the original answer can be reused.
FakeQuendleService::Answer FakeQuendleService::Answer::with(
    const QByteArray& name, const QByteArray& value) const
{
    Answer answer = *this;
    answer.headers.append(std::pair<QByteArray, QByteArray>(name, value));
    return answer;
}

FakeQuendleService::Answer FakeQuendleService::Answer::error(int status, const QByteArray& code)
{
    // The code is inserted as it is, so it must not need JSON escaping. "not_found" gives
    // {"error":"not_found"}.
    return json(status, R"({"error":")" + code + R"("})");
}

FakeQuendleService::FakeQuendleService(QString prefix)
    : FakeQuendleService(std::move(prefix), std::make_unique<QTcpServer>())
{
}

FakeQuendleService::FakeQuendleService(QString prefix, const QSslConfiguration& tls)
    : FakeQuendleService(std::move(prefix), [&tls] {
        auto server = std::make_unique<QSslServer>();
        server->setSslConfiguration(tls);
        return server;
    }())
{
}

FakeQuendleService::FakeQuendleService(QString prefix, std::unique_ptr<QTcpServer> server)
    : m_server(std::move(server))
    , m_prefix(std::move(prefix))
{
    // Emitted for a plain connection at once and for a TLS one after its handshake.
    connect(
        m_server.get(), &QTcpServer::pendingConnectionAvailable, this, &FakeQuendleService::accept);
    m_server->listen(QHostAddress::LocalHost, 0);
}

FakeQuendleService::~FakeQuendleService()
{
    m_server->close();
}

QUrl FakeQuendleService::baseURL() const
{
    const bool tls = qobject_cast<QSslServer*>(m_server.get()) != nullptr;
    return QUrl(QStringLiteral("%1://127.0.0.1:%2%3")
                    .arg(tls ? QStringLiteral("https") : QStringLiteral("http"))
                    .arg(m_server->serverPort())
                    .arg(m_prefix));
}

void FakeQuendleService::enqueue(const QString& endpoint, Answer answer)
{
    m_script[endpoint].push_back(std::move(answer));
}

bool FakeQuendleService::release(const QString& endpoint, bool newest)
{
    const auto matches
        = [&](const Held& held) { return endpoint.isEmpty() || held.endpoint == endpoint; };
    auto found = m_held.end();
    if (newest) {
        const auto reverse = std::find_if(m_held.rbegin(), m_held.rend(), matches);
        // The base of a reverse iterator points one past its element, hence the step back. If the
        // last of three held answers matches, base() is end() and the step lands on index 2.
        if (reverse != m_held.rend())
            found = std::prev(reverse.base());
    } else {
        found = std::find_if(m_held.begin(), m_held.end(), matches);
    }
    if (found == m_held.end())
        return false;
    // Copied and taken out of the queue before sending, because closing the socket leads to the
    // disconnected handler, which also erases from this queue.
    const Held held = *found;
    m_held.erase(found);
    answer(held.socket, held.answer);
    return true;
}

int FakeQuendleService::heldCount() const
{
    return static_cast<int>(m_held.size());
}

QList<FakeQuendleService::Request> FakeQuendleService::requests(const QString& endpoint) const
{
    QList<Request> matching;
    for (const Request& request : m_requests) {
        if (request.endpoint == endpoint)
            matching.append(request);
    }
    return matching;
}

bool FakeQuendleService::waitForRequests(qsizetype count, std::chrono::milliseconds timeout)
{
    // Counts requests as recorded, held ones included, since read() records before it answers.
    return spinUntil([&] { return m_requests.size() >= count; }, timeout);
}

bool FakeQuendleService::waitForHeld(int count, std::chrono::milliseconds timeout)
{
    return spinUntil([&] { return heldCount() >= count; }, timeout);
}

void FakeQuendleService::accept()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_incoming.erase(socket);
            std::erase_if(m_held, [socket](const Held& held) { return held.socket == socket; });
            socket->deleteLater();
        });
    }
}

void FakeQuendleService::read(QTcpSocket* socket)
{
    // A request may arrive in several chunks, so the partial state is kept per socket between
    // calls.
    Incoming& incoming = m_incoming[socket];
    incoming.bytes += socket->readAll();
    if (!incoming.request) {
        const qsizetype headerEnd = incoming.bytes.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        incoming.request = parseHead(incoming.bytes.left(headerEnd));
        // Removes the head and the four bytes of the blank line, leaving just body bytes. The
        // parsed head is kept, so it isn't parsed again when more of the body comes.
        incoming.bytes.remove(0, headerEnd + 4);
    }
    // Names were lowered by parseHead(). Without the header the length is 0 and the request is
    // complete as soon as its head is.
    const qsizetype length = incoming.request->headers.value("content-length", "0").toLongLong();
    if (incoming.bytes.size() < length)
        return;
    Request request = *incoming.request;
    request.body = incoming.bytes.left(length);
    incoming = {};
    // With the prefix "/quendle", "/quendle/v1/account" becomes "/v1/account". The added slash
    // keeps "/quendlex/v1/account" from matching; such a path gets an empty endpoint and, by
    // default, a 404. A query string stays part of the endpoint.
    request.endpoint
        = request.path.startsWith(m_prefix + u'/') ? request.path.mid(m_prefix.size()) : QString();
    m_requests.append(request);

    // Looking up an endpoint without a script creates an empty queue, which leaves the default
    // answer in place.
    std::deque<Answer>& queued = m_script[request.endpoint];
    Answer next = defaultAnswer(request.endpoint);
    if (!queued.empty()) {
        next = queued.front();
        queued.pop_front();
    }
    if (next.held)
        m_held.push_back({ request.endpoint, socket, next });
    else
        answer(socket, next);
}

void FakeQuendleService::answer(QTcpSocket* socket, const Answer& answer)
{
    QByteArray response = "HTTP/1.1 " + QByteArray::number(answer.status) + ' '
        + reasonPhrase(answer.status) + "\r\n";
    for (const auto& [name, value] : answer.headers)
        response += name + ": " + value + "\r\n";
    // Length and connection headers are always added here, so a scripted answer need not carry
    // them.
    response += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    response += "Connection: close\r\n\r\n";
    response += answer.body;
    socket->write(response);
    // Qt closes the socket after the pending bytes are written, so the response isn't cut short.
    socket->disconnectFromHost();
}

FakeQuendleService::Request FakeQuendleService::parseHead(const QByteArray& head)
{
    // Splitting at the line feed leaves a carriage return on each line, which the trimming below
    // removes.
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    Request request;
    request.method = requestLine.value(0);
    request.path = QString::fromUtf8(requestLine.value(1));
    // Starts after the request line. Lines without a name before the colon are skipped, and a
    // repeated header keeps its last value.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.insert(
                lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    return request;
}

FakeQuendleService::Answer FakeQuendleService::defaultAnswer(const QString& endpoint) const
{
    if (endpoint == QLatin1String("/v1/account"))
        return Answer::json(200, R"({"email":"someone@example.com"})");
    if (endpoint == QLatin1String("/v1/auth/logout"))
        return Answer::json(200, "{}");
    if (endpoint == QLatin1String("/v1/auth/start"))
        return Answer::json(200, R"({"resend_after":30})");
    if (endpoint == QLatin1String("/v1/auth/verify"))
        return Answer::json(200, R"({"token":"token-from-the-service"})");
    if (endpoint == QLatin1String("/v1/transcribe"))
        return Answer::json(200, R"({"text":"hello from the service"})");
    if (endpoint == QLatin1String("/v1/polish"))
        return Answer::json(200, R"({"text":"Hello from the service."})");
    // Reached for an endpoint the service doesn't know, including the empty one given to paths
    // outside the prefix.
    return Answer::error(404, "not_found");
}

} // namespace quendle::test
