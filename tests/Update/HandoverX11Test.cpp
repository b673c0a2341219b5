#include "support/FinishTask.h"
#include "support/UpdateFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

using namespace quendle;

namespace {

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The installed program, started as a user starts it, in a desktop session of its own.
class HandoverX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        const test::ToolRun installed = test::installBuildInto(prefix.path());
        ASSERT_TRUE(installed.succeeded) << installed.errors.toStdString();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        for (const char* variable :
            { "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" }) {
            const QString folder = home.filePath(QLatin1String(variable));
            ASSERT_TRUE(QDir().mkpath(folder));
            ASSERT_TRUE(QFile::setPermissions(
                folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
            environment.insert(QLatin1String(variable), folder);
        }
    }

    void TearDown() override
    {
        for (QProcess* copy : { &old, &successor, &third }) {
            if (copy->processId() > 0)
                kill(pid_t(copy->processId()), SIGCONT);
            copy->kill();
            copy->waitForFinished();
        }
    }

    void startCopy(QProcess& copy, const QStringList& arguments = {})
    {
        copy.setProcessEnvironment(environment);
        copy.setProcessChannelMode(QProcess::MergedChannels);
        copy.start(prefix.filePath(QStringLiteral("Quendle/bin/quendle")), arguments);
        ASSERT_TRUE(copy.waitForStarted());
    }

    QString socket() const
    {
        return home.filePath(QStringLiteral("XDG_RUNTIME_DIR/com.tolmarin.brenvik.instance"));
    }

    QTemporaryDir prefix;
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QProcess old;
    QProcess successor;
    QProcess third;
};

// The old copy is still there after its wait (stopped, as by SIGSTOP): the new copy of a
// hand-over does not defer to it. It waits a bounded time, takes the single instance over and
// says that it started; a later start then defers to the new copy.
TEST_F(HandoverX11Test, TheNewCopyOfAHandoverNeverDefersToTheOldOne)
{
    ASSERT_NO_FATAL_FAILURE(startCopy(old));
    ASSERT_TRUE(test::spinUntil([&] { return QFileInfo::exists(socket()); }))
        << old.readAll().toStdString();
    ASSERT_EQ(kill(pid_t(old.processId()), SIGSTOP), 0);
    // The hand-over's staging folder beside the bundle holds the old bundle and the report.
    const QString staging = prefix.filePath(QStringLiteral(".Quendle-update-AbCdEf"));
    ASSERT_TRUE(QDir().mkpath(staging + QStringLiteral("/unpacked/Quendle/bin")));
    const QString report = staging + QStringLiteral("/started");
    const QString leftover = prefix.filePath(QStringLiteral(".Quendle-update-Zzzzzz"));
    ASSERT_TRUE(QDir().mkpath(leftover));
    ASSERT_NO_FATAL_FAILURE(startCopy(successor,
        { QStringLiteral("--handover-from"), QString::number(old.processId()),
            QStringLiteral("--handover-report"), report }));
    const bool started = test::spinUntil(
        [&] { return readFile(report) == "started\n"; }, std::chrono::seconds(60));
    ASSERT_TRUE(started) << successor.readAll().toStdString();
    EXPECT_EQ(successor.state(), QProcess::Running);
    // The hand-over owns its staging folder; the new copy takes it for no leftover.
    EXPECT_TRUE(test::spinUntil([&] { return !QFileInfo::exists(leftover); }));
    EXPECT_TRUE(QFileInfo::exists(staging + QStringLiteral("/unpacked/Quendle/bin")));

    ASSERT_NO_FATAL_FAILURE(startCopy(third));
    EXPECT_TRUE(third.waitForFinished(test::generousDeadlineMs));
    EXPECT_EQ(third.exitCode(), 0);
    EXPECT_EQ(successor.state(), QProcess::Running);
}

} // namespace
