/*
 * Checks where the answer dark or light comes from: the desktop portal when it states a
 * preference, the application's window palette otherwise. PortalServer runs a fake portal with its
 * own thread and D-Bus connection, sets its value and sends its change signal. The scheme under
 * test uses the main thread's session bus connection, so questions and answers cross the real bus.
 * Without a session bus the tests are skipped.
 */
#include "Platform/Appearance/DesktopColorScheme.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QPalette>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

using namespace quendle;

namespace {
// A name of this process alone, so parallel tests never see each other's portal.
const QString portalService
    = QStringLiteral("com.tolmarin.brenvik.test.portal%1").arg(QCoreApplication::applicationPid());
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
} // namespace

// The desktop portal's Settings interface, served on a connection and a thread of its own so
// that the scheme's blocking read on the main thread gets its answer.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // Atomic, because the test's thread writes it while Read() runs on the portal's thread.
    std::atomic<uint> scheme { 0 };

public Q_SLOTS:
    QDBusVariant Read(const QString& group, const QString& key)
    {
        if (group != QLatin1String("org.freedesktop.appearance")
            || key != QLatin1String("color-scheme"))
            return QDBusVariant(QString());
        // Version 1 of the portal wraps the value in a second variant.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(uint(scheme))));
    }
};

class PortalServer {
public:
    // The thread must be running and own the portal before the blocking call: such a call waits
    // for the other thread's event loop and would deadlock on its own. When it returns,
    // m_registered has been written and can be read without a lock.
    PortalServer()
    {
        m_thread.start();
        m_portal.moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            &m_portal,
            [this] {
                auto bus
                    = QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName);
                // Exported before the name is claimed, so a client that finds the name also finds
                // the object.
                bus.registerObject(portalPath, &m_portal, QDBusConnection::ExportAllSlots);
                m_registered = bus.registerService(portalService);
            },
            Qt::BlockingQueuedConnection);
    }
    // Leaves the bus on the portal's thread, then ends that thread, so no call can reach the
    // portal while it is being destroyed.
    ~PortalServer()
    {
        QMetaObject::invokeMethod(
            &m_portal,
            [] {
                QDBusConnection(connectionName).unregisterService(portalService);
                QDBusConnection::disconnectFromBus(connectionName);
            },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    bool registered() const { return m_registered; }
    // Changes the value silently, for use before a scheme reads it; announce() also tells the
    // listeners.
    void setScheme(uint value) { m_portal.scheme = value; }
    void announce(uint value)
    {
        // Stored before the signal leaves, so a client that reads again on the signal gets the new
        // value.
        m_portal.scheme = value;
        QMetaObject::invokeMethod(
            &m_portal,
            [value] {
                auto signal = QDBusMessage::createSignal(
                    portalPath, settingsInterface, QStringLiteral("SettingChanged"));
                signal << QStringLiteral("org.freedesktop.appearance")
                       << QStringLiteral("color-scheme")
                       << QVariant::fromValue(QDBusVariant(value));
                QDBusConnection(connectionName).send(signal);
            },
            Qt::BlockingQueuedConnection);
    }

private:
    // Qt looks connections up by name. This one keeps the portal's traffic off the connection that
    // sessionBus() returns.
    static inline const QString connectionName = QStringLiteral("fake-portal");
    QThread m_thread;
    FakePortal m_portal;
    bool m_registered = false;
};

class DesktopColorSchemeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "needs the session bus of scripts/with-test-services.sh";
    }
    // The palette belongs to the whole application, so it is put back for the tests that follow.
    void TearDown() override { QApplication::setPalette(QPalette()); }
};

TEST_F(DesktopColorSchemeTest, FollowsThePortalAndItsChangeSignal)
{
    PortalServer portal;
    ASSERT_TRUE(portal.registered());
    // Set before the scheme is built, so dark is the first answer it can read.
    portal.setScheme(1);
    DesktopColorScheme scheme(QDBusConnection::sessionBus(), portalService);
    EXPECT_EQ(scheme.portalPrefersDark(), true);
    EXPECT_TRUE(scheme.isDark());

    QObject context;
    int changes = 0;
    ColorScheme::observeChanges(&context, [&] { ++changes; });
    // The portal's values are 1 for dark, 2 for light and 0 for no preference. Going from 1 to 2
    // must turn the scheme light and notify the observer exactly once.
    portal.announce(2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !scheme.isDark(); }, 5000));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(scheme.portalPrefersDark(), false);

    // No preference hands the answer to the palette.
    portal.announce(0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !scheme.portalPrefersDark().has_value(); }, 5000));
    // A palette made from one colour uses it for the window as well, so this makes the window
    // nearly black.
    QApplication::setPalette(QPalette(QColor(30, 30, 30)));
    EXPECT_TRUE(scheme.isDark());
}

TEST_F(DesktopColorSchemeTest, WithoutAPortalTheWindowPaletteDecides)
{
    // The same service name as above, but no PortalServer is running in this test to own it.
    DesktopColorScheme scheme(QDBusConnection::sessionBus(), portalService);
    EXPECT_FALSE(scheme.portalPrefersDark().has_value());
    QApplication::setPalette(QPalette(QColor(240, 240, 240)));
    EXPECT_FALSE(scheme.isDark());
    QApplication::setPalette(QPalette(QColor(35, 34, 32)));
    EXPECT_TRUE(scheme.isDark());
}

#include "DesktopColorSchemeTest.moc"
