#pragma once

#include <QObject>
#include <QTcpServer>
#include <QUrl>
#include <list>

class QTcpSocket;

namespace quendle::test {

// What stands between a client and a server on the way: a router on 127.0.0.1 that carries every
// connection made to it on to the server, and that can forget the flows it carries, as a home
// router or a VPN forgets one that was idle. What the client then sends over a forgotten flow
// goes nowhere: no answer comes back, and nothing closes it. Connections made afterwards are
// carried as before.
class ForgetfulRouter : public QObject {
public:
    explicit ForgetfulRouter(const QUrl& server);
    ~ForgetfulRouter() override;

    // The server's address as the client calls it through the router.
    QUrl baseUrl() const;
    void forgetOpenFlows();
    // Bytes the client sent over forgotten flows.
    qint64 lostBytes() const { return m_lostBytes; }

private:
    struct Flow {
        QTcpSocket* client = nullptr;
        QTcpSocket* server = nullptr;
        QByteArray pending; // from the client, until the server is reached
        bool forgotten = false;
    };
    void accept();
    void fromClient(Flow& flow);
    void close(Flow& flow);

    QUrl m_server;
    QTcpServer m_listener;
    std::list<Flow> m_flows;
    qint64 m_lostBytes = 0;
};

} // namespace quendle::test
