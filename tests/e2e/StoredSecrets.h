#pragma once

#include <QProcess>
#include <QString>

namespace quendle::test {

// Takes the program's two secrets out of the session's keyring, as a new user has none.
inline void clearStoredSecrets()
{
    for (const QString& account :
        { QStringLiteral("openai-api-key"), QStringLiteral("device-token") }) {
        QProcess::execute(QStringLiteral("secret-tool"),
            { QStringLiteral("clear"), QStringLiteral("service"),
                QStringLiteral("com.tolmarin.brenvik"), QStringLiteral("account"), account });
    }
}

} // namespace quendle::test
