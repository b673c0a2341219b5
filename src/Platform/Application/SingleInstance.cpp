#include "SingleInstance.h"

#include "Support/Log.h"

#include <QDir>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <unistd.h>

namespace quendle {

namespace {
// Bounds the connect and the write separately, so a claim can block for up to about 4 seconds.
constexpr int answerTimeoutMs = 2000;
const QByteArray showMessage = QByteArrayLiteral("show\n");
} // namespace

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent)
    , m_socketPath(std::move(socketPath))
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
}

QString SingleInstance::defaultSocketPath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // The shared temporary folder needs the user id in the name to keep users apart.
    if (folder.isEmpty())
        folder = QDir::tempPath() + QStringLiteral("/com.tolmarin.brenvik-%1").arg(getuid());
    QDir().mkpath(folder);
    return folder + QStringLiteral("/com.tolmarin.brenvik.instance");
}

bool SingleInstance::claim()
{
    // Ask first: listening with access options replaces whatever socket is at the path, even
    // a live one.
    if (askRunningInstance())
        return false;
    // Nobody answers: no socket, or one left behind by a program that ended without closing it.
    takeOver();
    return true;
}

void SingleInstance::takeOver()
{
    QLocalServer::removeServer(m_socketPath);
    if (!m_server.listen(m_socketPath))
        appLog().error(QStringLiteral("cannot claim the single-instance socket: %1")
                           .arg(m_server.errorString()));
}

bool SingleInstance::askRunningInstance()
{
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(answerTimeoutMs))
        return false;
    socket.write(showMessage);
    // True means the line was handed over; no reply is awaited.
    return socket.waitForBytesWritten(answerTimeoutMs);
}

void SingleInstance::acceptConnection()
{
    // One newConnection may stand for several waiting sockets, so the queue is drained.
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QPointer<QLocalSocket> guarded = socket;
        // A partial line stays buffered until a later readyRead completes it.
        connect(socket, &QLocalSocket::readyRead, this, [this, guarded] {
            if (!guarded || !guarded->canReadLine())
                return;
            const QByteArray line = guarded->readLine(64);
            guarded->disconnectFromServer();
            if (line == showMessage)
                Q_EMIT activationRequested();
        });
    }
}

} // namespace quendle
