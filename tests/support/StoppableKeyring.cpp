/*
 * Starts a private dbus-daemon and then a gnome-keyring-daemon on it, with their files in a
 * temporary folder. start() works in a fixed order: bus, keyring, this process's
 * DBUS_SESSION_BUS_ADDRESS, then a wait until the Secret Service's name is on the bus. If a step
 * fails, start() returns false and the destructor ends whatever was running. stop() and resume()
 * signal the keyring alone, so the bus goes on accepting messages meanwhile.
 */
#include "support/StoppableKeyring.h"

#include "support/FinishTask.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <signal.h>

namespace quendle::test {

namespace {
constexpr auto startDeadline = std::chrono::seconds(30);
const QString connectionName = QStringLiteral("quendle-stoppable-keyring");
} // namespace

StoppableKeyring::StoppableKeyring()
{
    m_ready = start();
}

StoppableKeyring::~StoppableKeyring()
{
    resume();
    QDBusConnection::disconnectFromBus(connectionName);
    // The keyring goes before the bus it is connected to; the scratch folder, a member, is removed
    // after both.
    for (auto* process : { &m_keyring, &m_bus }) {
        process->kill();
        process->waitForFinished();
    }
}

bool StoppableKeyring::start()
{
    if (!m_scratch.isValid())
        return false;
    const QDir scratch(m_scratch.path());
    scratch.mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(scratch.filePath(QStringLiteral("runtime")),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const auto address = QStringLiteral("unix:path=") + scratch.filePath(QStringLiteral("bus"));
    // A bus that starts nothing on demand: what it would start (the accessibility bus, for one)
    // would take the place of the test session's own.
    QFile config(scratch.filePath(QStringLiteral("bus.conf")));
    if (!config.open(QIODevice::WriteOnly))
        return false;
    config.write(QStringLiteral(
        R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>%1</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)")
                     .arg(address)
                     .toUtf8());
    config.close();

    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    environment.insert(
        QStringLiteral("XDG_RUNTIME_DIR"), scratch.filePath(QStringLiteral("runtime")));
    // Keeps the keyring's files in the scratch folder, away from the user's own.
    environment.insert(QStringLiteral("XDG_DATA_HOME"), scratch.filePath(QStringLiteral("data")));
    environment.remove(QStringLiteral("GNOME_KEYRING_CONTROL"));
    m_bus.setProcessEnvironment(environment);
    m_bus.start(QStringLiteral("dbus-daemon"),
        { "--nofork", "--print-address=1", "--config-file=" + config.fileName() });
    // The address is printed once the bus listens.
    if (!spinUntil([this] { return m_bus.canReadLine() || m_bus.state() == QProcess::NotRunning; },
            startDeadline)
        || !m_bus.canReadLine())
        return false;

    m_keyring.setProcessEnvironment(environment);
    m_keyring.start(QStringLiteral("gnome-keyring-daemon"),
        { "--foreground", "--unlock", "--components=secrets" });
    if (!m_keyring.waitForStarted(int(std::chrono::milliseconds(startDeadline).count())))
        return false;
    // The daemon reads the unlock password from its input up to the end, so the channel must be
    // closed for it to go on.
    m_keyring.write("test");
    m_keyring.closeWriteChannel();

    // Set only now, so an earlier failure leaves this process's environment as it was.
    m_address.emplace("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    // A named connection, so that the wait doesn't itself open Qt's shared session bus connection.
    auto bus = QDBusConnection::connectToBus(address, connectionName);
    return spinUntil(
        [&] {
            return bus.isConnected()
                && bus.interface()
                       ->isServiceRegistered(QStringLiteral("org.freedesktop.secrets"))
                       .value();
        },
        startDeadline);
}

void StoppableKeyring::stop()
{
    // processId() is 0 once the process has ended, and kill() with 0 would signal the test's whole
    // process group.
    if (m_keyring.state() == QProcess::Running)
        ::kill(pid_t(m_keyring.processId()), SIGSTOP);
}

void StoppableKeyring::resume()
{
    if (m_keyring.state() == QProcess::Running)
        ::kill(pid_t(m_keyring.processId()), SIGCONT);
}

} // namespace quendle::test
