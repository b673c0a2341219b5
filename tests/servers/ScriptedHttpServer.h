#pragma once

#include "Support/Clock.h"
#include "fakes/VirtualClock.h"
#include "support/TaskWait.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QUrl>
#include <deque>
#include <map>
#include <memory>
#include <optional>

class QSslConfiguration;
class QTcpServer;
class QTcpSocket;

namespace quendle::test {

// One request as it reached the server.
struct RecordedRequest {
    QByteArray method; // "POST"
    QByteArray target; // path and query, "/v1/models"
    QByteArray version; // "HTTP/1.1"
    QList<QPair<QByteArray, QByteArray>> headers; // in order, as sent
    QByteArray body;
    QByteArray raw; // every byte: request line, headers, blank line, body
    // On the server clock's monotonic time: when its first byte arrived (over TLS: its first
    // decrypted byte), when it was whole, and when its answer was handed to the socket.
    Duration firstByteAt {};
    int connection = 0; // which connection carried it, numbered from 1 as they were accepted
    Duration receivedAt {};
    Duration answeredAt {};

    // The first header of that name, matched without regard to case.
    std::optional<QByteArray> header(QByteArrayView name) const;
    QList<QByteArray> headerValues(QByteArrayView name) const;
};

// What the server does with the next request.
struct ScriptedAnswer {
    enum class Behaviour {
        answer, // status line, headers, Content-Length and body
        stall, // reads the request and never answers; the connection stays open
        closeEarly, // reads the request and closes the connection without a byte
        answerThenClose, // answers as `answer` does, then closes the connection
        closeMidBody, // sends the headers and the first half of the body, then closes
        trickle, // sends the headers, then the body in `pieces` parts, one every `delay`
    };

    int status = 200;
    QByteArray reason; // empty: a standard phrase
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Waited on the server's clock before the behaviour starts (and between trickled pieces).
    Duration delay {};
    Behaviour behaviour = Behaviour::answer;
    int pieces = 1;

    static ScriptedAnswer json(
        int status, QByteArray body, QList<QPair<QByteArray, QByteArray>> headers = {});
    static ScriptedAnswer stalled();
    static ScriptedAnswer closedEarly();
};

// A real HTTP/1.1 server on 127.0.0.1 (at a free port unless told one): records every request byte
// for byte and answers from a script, in order, across connections (keep-alive included). Request
// bodies need a Content-Length. Delays run on the clock it was given: a VirtualClock for scripted
// time, Clock::system() for real time. Lives on the thread that made it; the client must reach
// it through that thread's event loop, so tests wait with waitForRequests or by awaiting.
class ScriptedHttpServer : public QObject {
public:
    // Port 0 picks a free one; a fixed port is for a client built to call that one address.
    explicit ScriptedHttpServer(Clock& clock = Clock::system(), quint16 port = 0);
    // The same over TLS with `tls`'s certificate and key; a connection counts once its
    // handshake is done.
    ScriptedHttpServer(
        const QSslConfiguration& tls, Clock& clock = Clock::system(), quint16 port = 0);
    ~ScriptedHttpServer() override;

    QUrl baseUrl() const; // "http://127.0.0.1:<port>", "https://…" over TLS
    quint16 port() const;

    void enqueue(ScriptedAnswer answer);
    // Answers every request once the script is used up; by default a 500 that says so.
    void setFallback(ScriptedAnswer answer);

    QList<RecordedRequest> requests() const { return m_requests; }
    int requestCount() const { return int(m_requests.size()); }
    int openConnections() const { return int(m_connections.size()); }
    // Runs the event loop until `count` requests have arrived or `timeoutMs` passed.
    bool waitForRequests(int count, int timeoutMs = generousDeadlineMs);

private:
    struct Connection;
    ScriptedHttpServer(Clock& clock, quint16 port, QTcpServer* server);
    void accept();
    void readFrom(Connection& connection);
    void answer(Connection& connection, ScriptedAnswer answer);
    void sendPieces(Connection& connection, ScriptedAnswer answer, int sent);
    void drop(QTcpSocket* socket);
    ScriptedAnswer nextAnswer();

    Clock& m_clock;
    QTcpServer* m_server;
    std::deque<ScriptedAnswer> m_script;
    ScriptedAnswer m_fallback;
    QList<RecordedRequest> m_requests;
    std::map<QTcpSocket*, std::unique_ptr<Connection>> m_connections;
    int m_accepted = 0;
};

// Runs a client's task against `server` with time on `clock`: requests go through the real
// event loop, and between them the clock moves on in quarter seconds (so waits of the client
// and delays of the server pass), up to `seconds` of virtual time. True when the task ended.
template <typename T>
bool runOnVirtualClock(QCoro::Task<T>& task, VirtualClock& clock, const ScriptedHttpServer& server,
    double seconds = 120)
{
    int seen = server.requestCount();
    for (double passed = 0; passed < seconds && !task.isReady(); passed += 0.25) {
        waitUntil([&] { return task.isReady() || server.requestCount() > seen; }, 5);
        seen = server.requestCount();
        if (!task.isReady())
            clock.advanceSeconds(0.25);
    }
    return waitUntilReady(task);
}

} // namespace quendle::test
