#include "support/LocalTls.h"

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QTemporaryDir>
#include <stdexcept>

namespace quendle::test {

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

QSslConfiguration makeAndTrust()
{
    QTemporaryDir folder;
    const QString key = folder.filePath(QStringLiteral("key.pem"));
    const QString certificate = folder.filePath(QStringLiteral("certificate.pem"));
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"),
        { QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
            QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
            QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
            QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
            QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
            QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-keyout"), key,
            QStringLiteral("-out"), certificate });
    if (!openssl.waitForFinished(60'000) || openssl.exitCode() != 0)
        throw std::runtime_error("openssl req failed: " + openssl.readAll().toStdString());

    const QSslCertificate made(readAll(certificate), QSsl::Pem);
    QSslConfiguration server = QSslConfiguration::defaultConfiguration();
    server.setLocalCertificate(made);
    server.setPrivateKey(QSslKey(readAll(key), QSsl::Ec, QSsl::Pem));
    server.setPeerVerifyMode(QSslSocket::VerifyNone);

    QSslConfiguration clients = QSslConfiguration::defaultConfiguration();
    clients.addCaCertificate(made);
    QSslConfiguration::setDefaultConfiguration(clients);
    return server;
}

} // namespace

QSslConfiguration LocalTls::serverConfiguration()
{
    static const QSslConfiguration made = makeAndTrust();
    return made;
}

} // namespace quendle::test
