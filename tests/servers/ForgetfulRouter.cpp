#include "servers/ForgetfulRouter.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace quendle::test {

ForgetfulRouter::ForgetfulRouter(const QUrl& server)
    : m_server(server)
{
    m_listener.listen(QHostAddress::LocalHost, 0);
    connect(&m_listener, &QTcpServer::pendingConnectionAvailable, this, &ForgetfulRouter::accept);
}

ForgetfulRouter::~ForgetfulRouter()
{
    for (Flow& flow : m_flows) {
        for (QTcpSocket* socket : { flow.client, flow.server }) {
            socket->disconnect(this);
            socket->abort();
            socket->deleteLater();
        }
    }
}

QUrl ForgetfulRouter::baseUrl() const
{
    QUrl url = m_server;
    url.setPort(m_listener.serverPort());
    return url;
}

void ForgetfulRouter::forgetOpenFlows()
{
    for (Flow& flow : m_flows) {
        flow.forgotten = true;
        // The server hears nothing more of it either.
        flow.server->disconnect(this);
        flow.server->abort();
    }
}

void ForgetfulRouter::accept()
{
    while (QTcpSocket* client = m_listener.nextPendingConnection()) {
        Flow& flow = m_flows.emplace_back();
        flow.client = client;
        flow.server = new QTcpSocket(this);
        QTcpSocket* server = flow.server;
        connect(client, &QTcpSocket::readyRead, this, [this, &flow] { fromClient(flow); });
        connect(client, &QTcpSocket::disconnected, this, [this, &flow] { close(flow); });
        connect(server, &QTcpSocket::connected, this, [&flow] {
            flow.server->write(flow.pending);
            flow.pending.clear();
        });
        connect(server, &QTcpSocket::readyRead, this,
            [&flow] { flow.client->write(flow.server->readAll()); });
        connect(server, &QTcpSocket::disconnected, this, [this, &flow] { close(flow); });
        server->connectToHost(QHostAddress::LocalHost, quint16(m_server.port()));
    }
}

void ForgetfulRouter::fromClient(Flow& flow)
{
    const QByteArray bytes = flow.client->readAll();
    if (flow.forgotten)
        m_lostBytes += bytes.size();
    else if (flow.server->state() == QAbstractSocket::ConnectedState)
        flow.server->write(bytes);
    else
        flow.pending += bytes;
}

// A flow ends, on both sides, when either end closes it; a forgotten one only when the client
// gives it up.
void ForgetfulRouter::close(Flow& flow)
{
    if (flow.forgotten && flow.client->state() == QAbstractSocket::ConnectedState)
        return;
    for (QTcpSocket* socket : { flow.client, flow.server }) {
        socket->disconnect(this);
        socket->disconnectFromHost();
        socket->deleteLater();
    }
    m_flows.remove_if([&flow](const Flow& each) { return &each == &flow; });
}

} // namespace quendle::test
