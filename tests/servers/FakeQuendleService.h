#pragma once

#include "support/FinishTask.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QUrl>
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <optional>

class QSslConfiguration;
class QTcpSocket;

namespace quendle::test {

// The Quendle service for tests: a real HTTP/1.1 server on 127.0.0.1 under a path prefix, with
// every endpoint of the service answering from a script (or with a plain success), and a record
// of every request byte for byte.
class FakeQuendleService : public QObject {
    Q_OBJECT

public:
    struct Answer {
        int status = 200;
        QByteArray body;
        QList<std::pair<QByteArray, QByteArray>> headers;
        // Held answers wait until the test releases them, to order races exactly.
        bool held = false;

        static Answer json(int status, QByteArray body);
        // An answer without headers, held until the test releases it.
        static Answer holding(int status = 200, QByteArray body = {});
        // The same answer with one more header.
        Answer with(const QByteArray& name, const QByteArray& value) const;
        static Answer error(int status, const QByteArray& code);
    };

    struct Request {
        QByteArray method;
        // The endpoint below the prefix, such as "/v1/account".
        QString endpoint;
        // The whole path the client asked for, prefix included.
        QString path;
        QMap<QByteArray, QByteArray> headers; // lower-case names
        QByteArray body;
        QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
    };

    static const QStringList endpoints;

    explicit FakeQuendleService(QString prefix = QStringLiteral("/quendle"));
    // The same over TLS ("https://127.0.0.1:<port>"), with the certificate of `tls`.
    FakeQuendleService(QString prefix, const QSslConfiguration& tls);
    ~FakeQuendleService() override;

    QUrl baseURL() const;

    // Answers the next request of `endpoint`; when none is queued the endpoint's plain success
    // is sent.
    void enqueue(const QString& endpoint, Answer answer);
    // Sends the oldest (or the newest) held answer of `endpoint`, of any endpoint when empty.
    // False when none is waiting.
    bool release(const QString& endpoint = {}, bool newest = false);
    // Requests whose held answer has not been sent yet.
    int heldCount() const;

    QList<Request> requests() const { return m_requests; }
    QList<Request> requests(const QString& endpoint) const;

    // Runs the event loop until `count` requests have arrived in all, or until the time is up.
    bool waitForRequests(qsizetype count, std::chrono::milliseconds timeout = generousDeadline);
    bool waitForHeld(int count, std::chrono::milliseconds timeout = generousDeadline);

private:
    FakeQuendleService(QString prefix, std::unique_ptr<QTcpServer> server);
    void accept();
    void read(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const Answer& answer);
    Answer defaultAnswer(const QString& endpoint) const;
    static Request parseHead(const QByteArray& head);

    std::unique_ptr<QTcpServer> m_server;
    QString m_prefix;
    std::map<QString, std::deque<Answer>> m_script;
    struct Held {
        QString endpoint;
        QTcpSocket* socket;
        Answer answer;
    };
    std::deque<Held> m_held;
    QList<Request> m_requests;
    // A request whose head has arrived and whose body is still coming.
    struct Incoming {
        std::optional<Request> request;
        QByteArray bytes;
    };
    std::map<QTcpSocket*, Incoming> m_incoming;
};

} // namespace quendle::test
