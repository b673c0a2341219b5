/*
 * Checks that the end of a system sleep is reported as a wake. The fixture starts a private D-Bus
 * daemon and makes it the system bus through the environment; the test claims logind's name there
 * and sends PrepareForSleep signals to the object under test. The address must be set before that
 * object connects, and the object must exist before signals are sent, since D-Bus does not replay
 * them.
 */
#include "Platform/Power/LogindSystemWake.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace quendle;

namespace {

// A bus of its own stands in for the system bus, with this test playing logind on it.
class LogindSystemWakeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bus.start(QStringLiteral("dbus-daemon"),
            { QStringLiteral("--session"), QStringLiteral("--nofork"),
                QStringLiteral("--print-address") });
        // The daemon prints its address when it is ready, so the first line is both the address
        // and the start signal.
        ASSERT_TRUE(bus.waitForReadyRead(5000));
        address = QString::fromUtf8(bus.readLine()).trimmed();
        ASSERT_FALSE(address.isEmpty());
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", address.toUtf8());
    }

    void TearDown() override
    {
        // Qt keeps named connections for the whole process, so this one is dropped before its bus
        // is killed.
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-logind"));
        bus.kill();
        bus.waitForFinished(5000);
    }

    void prepareForSleep(QDBusConnection& logind, bool sleeping)
    {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"));
        signal << sleeping;
        ASSERT_TRUE(logind.send(signal));
    }

    QProcess bus;
    QString address;
};

TEST_F(LogindSystemWakeTest, TheEndOfASleepIsAWake)
{
    QDBusConnection logind = QDBusConnection::connectToBus(address, QStringLiteral("fake-logind"));
    ASSERT_TRUE(logind.isConnected());
    ASSERT_TRUE(logind.registerService(QStringLiteral("org.freedesktop.login1")));
    LogindSystemWake wake;
    QSignalSpy woke(&wake, &SystemWake::didWake);
    prepareForSleep(logind, true);
    prepareForSleep(logind, false);
    ASSERT_TRUE(woke.wait(5000));
    prepareForSleep(logind, false);
    ASSERT_TRUE(woke.wait(5000));
    // Three signals were sent, and only the two carrying false count.
    EXPECT_EQ(woke.count(), 2) << "going to sleep is no wake";
}

} // namespace
