#include "Platform/Permissions/DesktopPermissions.h"

#include "fakes/CapturingLogSink.h"
#include "support/ScopedEnvironment.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QFile>
#include <QMutex>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>
#include <optional>

using namespace quendle;
using Authorization = PermissionsBackend::MicrophoneAuthorization;
using Page = PermissionsBackend::SettingsPage;
using Decisions = QMap<QString, QStringList>;

namespace {
// Names of this process alone, so parallel tests never answer each other.
const QString storeService = QStringLiteral("com.tolmarin.brenvik.test.permissionstore%1")
                                 .arg(QCoreApplication::applicationPid());
const QString connectionName = QStringLiteral("fake-permission-store");
const QString applicationId = QStringLiteral("com.tolmarin.brenvik");
} // namespace

// The portal's permission store, served on a connection and a thread of its own so that the
// blocking lookup on the main thread gets its answer. No decisions means the store has no
// entry for the microphone at all.
class FakePermissionStore : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.impl.portal.PermissionStore")
public:
    // Called from the test's thread while Lookup() runs on the store's, hence the mutex. Passing
    // no value makes the next lookup answer NotFound.
    void setDecisions(std::optional<Decisions> decisions)
    {
        const QMutexLocker lock(&m_mutex);
        m_decisions = std::move(decisions);
    }

public Q_SLOTS:
    // Answers (a{sas} decisions, v data) by hand: an exported slot cannot return two values.
    void Lookup(const QString& table, const QString& id)
    {
        const QMutexLocker lock(&m_mutex);
        if (table != QLatin1String("devices") || id != QLatin1String("microphone")
            || !m_decisions) {
            // Qt ignores the slot's normal result once an error reply has been sent, so returning
            // is enough.
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                QStringLiteral("No entry for %1").arg(id));
            return;
        }
        // Tells Qt not to send a reply of its own when the slot returns; the one below is the
        // answer.
        setDelayedReply(true);
        connection().send(message().createReply({ QVariant::fromValue(*m_decisions),
            QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(QString())))) }));
    }

private:
    QMutex m_mutex;
    std::optional<Decisions> m_decisions;
};

namespace {

class StoreServer {
public:
    StoreServer()
    {
        // D-Bus can carry the map of string lists only once its type is registered, so this comes
        // before the store can be asked.
        qDBusRegisterMetaType<Decisions>();
        m_thread.start();
        // The store has to live on the running thread before the blocking call, which would
        // otherwise wait for itself. Once that call returns, m_registered is set.
        m_store.moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            &m_store,
            [this] {
                auto bus
                    = QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName);
                // The object is exported before the name is claimed, so whoever finds the service
                // can call it at once.
                bus.registerObject(QStringLiteral("/org/freedesktop/impl/portal/PermissionStore"),
                    &m_store, QDBusConnection::ExportAllSlots);
                m_registered = bus.registerService(storeService);
            },
            Qt::BlockingQueuedConnection);
    }
    // Unregisters on the store's thread and then ends it, so no lookup is running when the store
    // and its mutex are destroyed.
    ~StoreServer()
    {
        QMetaObject::invokeMethod(
            &m_store,
            [] {
                QDBusConnection(connectionName).unregisterService(storeService);
                QDBusConnection::disconnectFromBus(connectionName);
            },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    bool registered() const { return m_registered; }
    // The store lives on the other thread; setDecisions() takes the lock, so a test may call it
    // directly.
    FakePermissionStore& store() { return m_store; }

private:
    QThread m_thread;
    FakePermissionStore m_store;
    bool m_registered = false;
};

// Stands in for the file that describes a sandbox. The constructor's QFile closes on leaving, so
// the contents are on disk before path() is used. The directory goes with this object, which
// therefore has to outlive the readers of the path.
class SandboxInfo {
public:
    explicit SandboxInfo(const QByteArray& contents)
    {
        QFile file(path());
        if (file.open(QIODevice::WriteOnly))
            file.write(contents);
    }
    QString path() const { return m_dir.filePath(QStringLiteral("flatpak-info")); }

private:
    QTemporaryDir m_dir;
};

} // namespace

TEST(DesktopPermissionsMicrophone, OutsideASandboxItIsAuthorized)
{
    // An empty directory, so the path handed over names a file that does not exist. No store is
    // running either, so the answer cannot come from one.
    QTemporaryDir nowhere;
    DesktopPermissions desktop(nowhere.filePath(QStringLiteral("flatpak-info")),
        QDBusConnection::sessionBus(), storeService);
    EXPECT_EQ(desktop.microphoneAuthorization(), Authorization::authorized);
}

TEST(DesktopPermissionsMicrophone, InASandboxThePortalsDecisionCounts)
{
    StoreServer server;
    ASSERT_TRUE(server.registered());
    const SandboxInfo sandbox("[Application]\nname=com.tolmarin.brenvik\nruntime=runtime/x\n");
    // One object answers all the cases below, so an answer remembered from the first would fail
    // the second.
    DesktopPermissions desktop(sandbox.path(), QDBusConnection::sessionBus(), storeService);

    struct Case {
        std::optional<Decisions> decisions;
        Authorization expected;
    };
    // "yes", "no" and "ask" map to authorized, denied and notDetermined. A "yes" for another
    // application does not count for this one, and a store without an entry leaves the question
    // open rather than denied.
    const Case cases[] = {
        { Decisions { { applicationId, { "yes" } } }, Authorization::authorized },
        { Decisions { { applicationId, { "no" } } }, Authorization::denied },
        { Decisions { { applicationId, { "ask" } } }, Authorization::notDetermined },
        { Decisions { { QStringLiteral("org.other.App"), { "yes" } } },
            Authorization::notDetermined },
        { std::nullopt, Authorization::notDetermined },
    };
    for (const auto& c : cases) {
        server.store().setDecisions(c.decisions);
        EXPECT_EQ(desktop.microphoneAuthorization(), c.expected);
    }
}

TEST(DesktopPermissionsMicrophone, InASandboxWithoutAnAnswerItIsDenied)
{
    const SandboxInfo sandbox("[Application]\nname=com.tolmarin.brenvik\n");
    // Nobody owns the name with this suffix, so the call fails. That counts as denied, unlike a
    // store that answers NotFound.
    DesktopPermissions withoutStore(
        sandbox.path(), QDBusConnection::sessionBus(), storeService + QStringLiteral(".absent"));
    EXPECT_EQ(withoutStore.microphoneAuthorization(), Authorization::denied);

    StoreServer server;
    // The store would say yes to this application, so the denial below has to come from the file,
    // which states no name.
    server.store().setDecisions(Decisions { { applicationId, { "yes" } } });
    const SandboxInfo unnamed("[Application]\nruntime=runtime/x\n");
    DesktopPermissions withoutName(unnamed.path(), QDBusConnection::sessionBus(), storeService);
    EXPECT_EQ(withoutName.microphoneAuthorization(), Authorization::denied);
}

TEST(DesktopPermissionsSettings, StartsGnomesPanelForEachPermission)
{
    QTemporaryDir bin;
    const auto record = bin.filePath(QStringLiteral("opened"));
    QFile program(bin.filePath(QStringLiteral("gnome-control-center")));
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.write(QStringLiteral("#!/bin/sh\necho \"$@\" >> '%1'\n").arg(record).toUtf8());
    program.close();
    program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const test::ScopedEnvironment path("PATH", bin.path().toUtf8());

    DesktopPermissions desktop;
    const auto opened = [&] {
        QFile file(record);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    EXPECT_TRUE(desktop.openSettingsPage(Page::accessibility));
    EXPECT_TRUE(QTest::qWaitFor([&] { return opened() == "universal-access\n"; }, 10000))
        << opened().constData();
    EXPECT_TRUE(desktop.openSettingsPage(Page::microphone));
    EXPECT_TRUE(QTest::qWaitFor([&] { return opened() == "universal-access\nsound\n"; }, 10000))
        << opened().constData();
}

TEST(DesktopPermissionsSettings, WithoutASettingsProgramItOnlyLogs)
{
    QTemporaryDir emptyBin;
    const test::ScopedEnvironment path("PATH", emptyBin.path().toUtf8());
    test::ScopedLogCapture logs;
    EXPECT_FALSE(DesktopPermissions().openSettingsPage(Page::microphone));
    EXPECT_TRUE(
        logs->contains(QStringLiteral("no settings page to open for sound"), LogLevel::Default));
}

#include "DesktopPermissionsTest.moc"
