/*
 * Accepts local connections, plain or TLS, and plays scripted answers back to whatever requests
 * arrive. Each connection has its own buffer and timer: readFrom() gathers bytes, cuts a complete
 * request off the front, records it and takes the next answer, which answer() then carries out,
 * after a delay if one is set. A connection handles one request at a time, and bytes that come in
 * meanwhile wait in its buffer. The script is shared by all connections, so answers go out in the
 * order in which requests become complete. Delays and recorded times both use the given clock.
 */
#include "servers/ScriptedHttpServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>

namespace quendle::test {

std::optional<QByteArray> RecordedRequest::header(QByteArrayView name) const
{
    // Goes through all matches and takes the first, so a repeated header yields the value sent
    // earliest.
    const auto values = headerValues(name);
    return values.isEmpty() ? std::nullopt : std::optional(values.first());
}

QList<QByteArray> RecordedRequest::headerValues(QByteArrayView name) const
{
    QList<QByteArray> values;
    for (const auto& [key, value] : headers) {
        if (QByteArrayView(key).compare(name, Qt::CaseInsensitive) == 0)
            values.append(value);
    }
    return values;
}

ScriptedAnswer ScriptedAnswer::json(
    int status, QByteArray body, QList<QPair<QByteArray, QByteArray>> headers)
{
    ScriptedAnswer answer;
    answer.status = status;
    answer.body = std::move(body);
    answer.headers = std::move(headers);
    answer.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    return answer;
}

ScriptedAnswer ScriptedAnswer::stalled()
{
    ScriptedAnswer answer;
    answer.behaviour = Behaviour::stall;
    return answer;
}

ScriptedAnswer ScriptedAnswer::closedEarly()
{
    ScriptedAnswer answer;
    answer.behaviour = Behaviour::closeEarly;
    return answer;
}

// Lives on the heap, so the references held by signal handlers and timer callbacks stay valid
// while the map of connections changes. It ends in drop() or with the server.
struct ScriptedHttpServer::Connection {
    QTcpSocket* socket = nullptr;
    QByteArray buffer;
    Duration bufferStartedAt {};
    int number = 0;
    // While set, arriving bytes are just buffered.
    bool answering = false;
    // Where in the record the request being answered is.
    qsizetype answeringIndex = -1;
    Timer timer;
};

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 413:
        return "Payload Too Large";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

QByteArray head(const ScriptedAnswer& answer)
{
    QByteArray text = "HTTP/1.1 " + QByteArray::number(answer.status) + ' '
        + (answer.reason.isEmpty() ? reasonPhrase(answer.status) : answer.reason) + "\r\n";
    for (const auto& [name, value] : answer.headers)
        text += name + ": " + value + "\r\n";
    // States the full body size even for closeMidBody, which is how the client can tell that the
    // body was cut off.
    text += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n\r\n";
    return text;
}

// A whole request at the front of `buffer`, or nothing yet.
std::optional<RecordedRequest> takeRequest(QByteArray& buffer)
{
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return std::nullopt;
    RecordedRequest request;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    request.version = requestLine.value(2);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // Just the carriage return is removed here, so the name stays as it was sent; the value is
        // trimmed below.
        const QByteArray line = lines[i].endsWith('\r') ? lines[i].chopped(1) : lines[i];
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            request.headers.append(qMakePair(line.left(colon), line.mid(colon + 1).trimmed()));
    }
    // A request without this header is taken to have no body.
    const qsizetype length = request.header("Content-Length").value_or("0").toLongLong();
    // The 4 is the blank line that ends the head. With the head ending at 50 and a length of 10,
    // the request takes 64 bytes.
    const qsizetype total = headerEnd + 4 + length;
    if (buffer.size() < total)
        return std::nullopt;
    request.raw = buffer.left(total);
    request.body = request.raw.mid(headerEnd + 4);
    // Removes exactly one request, so the start of a following one stays at the front.
    buffer.remove(0, total);
    return request;
}

} // namespace

ScriptedHttpServer::ScriptedHttpServer(Clock& clock, quint16 port)
    : ScriptedHttpServer(clock, port, new QTcpServer)
{
}

ScriptedHttpServer::ScriptedHttpServer(const QSslConfiguration& tls, Clock& clock, quint16 port)
    : ScriptedHttpServer(clock, port, [&tls] {
        auto* server = new QSslServer;
        server->setSslConfiguration(tls);
        return server;
    }())
{
}

ScriptedHttpServer::ScriptedHttpServer(Clock& clock, quint16 port, QTcpServer* server)
    : m_clock(clock)
    , m_server(server)
{
    // The parent link hands over ownership of the server made by the public constructors.
    m_server->setParent(this);
    m_fallback = ScriptedAnswer::json(500, R"({"error":{"message":"no scripted answer"}})");
    m_server->listen(QHostAddress::LocalHost, port);
    // Emitted for a plain connection at once and for a TLS one after its handshake.
    connect(m_server, &QTcpServer::pendingConnectionAvailable, this, &ScriptedHttpServer::accept);
}

ScriptedHttpServer::~ScriptedHttpServer()
{
    for (auto& [socket, connection] : m_connections) {
        connection->timer.stop();
        // Must come before abort(), which can emit disconnected at once; drop() would then erase
        // from the map while this loop walks over it.
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

QUrl ScriptedHttpServer::baseUrl() const
{
    // The type of the server is what tells TLS from plain, as no separate flag is kept.
    const bool tls = qobject_cast<QSslServer*>(m_server) != nullptr;
    return QUrl(QStringLiteral("%1://127.0.0.1:%2")
                    .arg(tls ? QStringLiteral("https") : QStringLiteral("http"))
                    .arg(port()));
}

quint16 ScriptedHttpServer::port() const
{
    return m_server->serverPort();
}

void ScriptedHttpServer::enqueue(ScriptedAnswer answer)
{
    m_script.push_back(std::move(answer));
}

void ScriptedHttpServer::setFallback(ScriptedAnswer answer)
{
    m_fallback = std::move(answer);
}

bool ScriptedHttpServer::waitForRequests(int count, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // Rechecks the count between short rounds of event handling, since requests arrive through
    // this thread's event loop.
    while (requestCount() < count && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    return requestCount() >= count;
}

void ScriptedHttpServer::accept()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        auto connection = std::make_unique<Connection>();
        connection->socket = socket;
        connection->number = ++m_accepted;
        Connection* raw = connection.get();
        m_connections.emplace(socket, std::move(connection));
        connect(socket, &QTcpSocket::readyRead, this, [this, raw] { readFrom(*raw); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { drop(socket); });
    }
}

void ScriptedHttpServer::readFrom(Connection& connection)
{
    const QByteArray arrived = connection.socket->readAll();
    // Noted just when the buffer was empty, so later chunks of the same request don't move the
    // time of its first byte.
    if (connection.buffer.isEmpty() && !arrived.isEmpty())
        connection.bufferStartedAt = m_clock.monotonicNow();
    connection.buffer += arrived;
    if (connection.answering)
        return;
    auto request = takeRequest(connection.buffer);
    if (!request)
        return;
    request->firstByteAt = connection.bufferStartedAt;
    request->connection = connection.number;
    request->receivedAt = m_clock.monotonicNow();
    // Bytes of a next request that came with this one arrived no later than now.
    connection.bufferStartedAt = request->receivedAt;
    m_requests.append(*request);
    // An index rather than a pointer, because the list may move its elements as it grows.
    connection.answeringIndex = m_requests.size() - 1;
    connection.answering = true;
    ScriptedAnswer scripted = nextAnswer();
    // A trickled answer starts at once, as sendPieces() applies the delay before each piece.
    if (scripted.delay > Duration::zero()
        && scripted.behaviour != ScriptedAnswer::Behaviour::trickle) {
        const Duration delay = scripted.delay;
        connection.timer = m_clock.singleShot(
            delay, [this, &connection, scripted] { answer(connection, scripted); });
    } else {
        answer(connection, std::move(scripted));
    }
}

void ScriptedHttpServer::answer(Connection& connection, ScriptedAnswer scripted)
{
    QTcpSocket* socket = connection.socket;
    using Behaviour = ScriptedAnswer::Behaviour;
    switch (scripted.behaviour) {
    case Behaviour::stall:
        // The connection stays marked as answering, so later requests on it are buffered but
        // neither recorded nor answered.
        return;
    case Behaviour::answerThenClose:
        // Must precede the close, and is set just for answers sent whole at once; the other
        // behaviours leave the time at zero.
        m_requests[connection.answeringIndex].answeredAt = m_clock.monotonicNow();
        socket->write(head(scripted) + scripted.body);
        socket->disconnectFromHost();
        return;
    case Behaviour::closeEarly:
        socket->disconnectFromHost();
        return;
    case Behaviour::closeMidBody:
        // Half is rounded down, so a body of 5 bytes sends 2. An empty body has nothing to cut.
        socket->write(head(scripted) + scripted.body.left(scripted.body.size() / 2));
        socket->disconnectFromHost();
        return;
    case Behaviour::trickle:
        socket->write(head(scripted));
        sendPieces(connection, std::move(scripted), 0);
        return;
    case Behaviour::answer:
        m_requests[connection.answeringIndex].answeredAt = m_clock.monotonicNow();
        socket->write(head(scripted) + scripted.body);
        socket->flush();
        connection.answering = false;
        // The next request may already be complete in the buffer, and no further readyRead would
        // announce it. Queuing the call lets the current one return first.
        if (!connection.buffer.isEmpty())
            QMetaObject::invokeMethod(
                this, [this, &connection] { readFrom(connection); }, Qt::QueuedConnection);
        return;
    }
}

void ScriptedHttpServer::sendPieces(Connection& connection, ScriptedAnswer scripted, int sent)
{
    // Zero or negative counts are treated as one piece, which also avoids dividing by zero below.
    const int pieces = std::max(1, scripted.pieces);
    if (sent == pieces) {
        connection.answering = false;
        return;
    }
    // Each piece schedules the next one, so the first also waits for the delay and the connection
    // is free again right after the last.
    connection.timer = m_clock.singleShot(scripted.delay, [this, &connection, scripted, sent] {
        const qsizetype size = scripted.body.size();
        // Both ends are computed from the whole size, so rounding loses no byte and the pieces
        // join up. Ten bytes in three pieces go out as 0 to 3, 3 to 6 and 6 to 10.
        const qsizetype from = size * sent / std::max(1, scripted.pieces);
        const qsizetype to = size * (sent + 1) / std::max(1, scripted.pieces);
        connection.socket->write(scripted.body.mid(from, to - from));
        sendPieces(connection, scripted, sent + 1);
    });
}

void ScriptedHttpServer::drop(QTcpSocket* socket)
{
    const auto found = m_connections.find(socket);
    if (found == m_connections.end())
        return;
    // A pending delay or piece refers to this connection, so its timer is stopped before the
    // connection is destroyed.
    found->second->timer.stop();
    m_connections.erase(found);
    socket->deleteLater();
}

ScriptedAnswer ScriptedHttpServer::nextAnswer()
{
    // Returned as a copy and never used up, so it can serve any number of requests.
    if (m_script.empty())
        return m_fallback;
    ScriptedAnswer next = std::move(m_script.front());
    m_script.pop_front();
    return next;
}

} // namespace quendle::test
