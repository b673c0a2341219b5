/*
 * Turns logind's sleep signal into didWake.
 */
#include "LogindSystemWake.h"

#include <QDBusConnection>

namespace quendle {

LogindSystemWake::LogindSystemWake(QObject* parent)
    : SystemWake(parent)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    // Without a bus the object stays usable but silent.
    if (!bus.isConnected())
        return;
    bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
        SLOT(prepareForSleep(bool)));
}

void LogindSystemWake::prepareForSleep(bool sleeping)
{
    // The signal comes with true before sleep and false after it; only the latter is a wake.
    if (!sleeping)
        Q_EMIT didWake();
}

} // namespace quendle
