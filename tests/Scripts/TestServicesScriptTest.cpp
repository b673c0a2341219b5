#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>

namespace {

// Stands in for gnome-keyring-daemon on the PATH: it runs the real daemon and, once that one
// serves the Secret Service, another program's daemon starts, as on a desktop where a login
// session brings its own. The pids of both go into files beside it.
const char* keyringWrapper = R"(#!/bin/bash
here=$(dirname "$0")
/usr/bin/gnome-keyring-daemon "$@" &
ours=$!
echo "$ours" >"$here/ours.pid"
trap 'kill "$ours" 2>/dev/null' TERM
for _ in $(seq 100); do
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null \
    | grep -q "boolean true" && break
  sleep 0.1
done
bash -c 'exec -a "gnome-keyring-daemon --started-by-another-program" sleep 600' \
  </dev/null >/dev/null 2>&1 &
echo $! >"$here/theirs.pid"
wait "$ours"
)";

// A process that ended but was not yet reaped counts as gone.
bool isAlive(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray fields = stat.readAll();
    const auto afterName = fields.lastIndexOf(')');
    return afterName < 0 || fields.mid(afterName + 2, 1) != "Z";
}

bool endsWithin(qint64 pid, int milliseconds)
{
    return QTest::qWaitFor([pid] { return !isAlive(pid); }, milliseconds);
}

qint64 pidIn(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
}

} // namespace

// The script stops the keyring daemon it started and no other, even one whose command line
// looks the same and that started later.
TEST(TestServicesScriptTest, StopsItsOwnKeyringDaemonAndLeavesAnotherProgramsAlone)
{
    QTemporaryDir wrappers;
    const QString wrapper = wrappers.filePath(QStringLiteral("gnome-keyring-daemon"));
    {
        QFile file(wrapper);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(keyringWrapper);
    }
    ASSERT_TRUE(
        QFile::setPermissions(wrapper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    auto environment = QProcessEnvironment::systemEnvironment();
    // A session of its own, apart from the one these tests run in.
    environment.remove(QStringLiteral("QUENDLE_TEST_SESSION"));
    environment.insert(QStringLiteral("PATH"),
        wrappers.path() + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));
    QProcess script;
    script.setProcessEnvironment(environment);
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(quendle::test::sourcePath(QStringLiteral("scripts/with-test-services.sh")),
        { QStringLiteral("secret-tool"), QStringLiteral("search"), QStringLiteral("service"),
            QStringLiteral("none") });
    ASSERT_TRUE(script.waitForFinished(60000)) << script.readAll().toStdString();
    const QByteArray output = script.readAll();

    const qint64 theirs = pidIn(wrappers.filePath(QStringLiteral("theirs.pid")));
    const qint64 ours = pidIn(wrappers.filePath(QStringLiteral("ours.pid")));
    ASSERT_GT(theirs, 0) << output.toStdString();
    EXPECT_TRUE(isAlive(theirs)) << "another program's daemon was stopped";
    if (isAlive(theirs))
        ::kill(pid_t(theirs), SIGKILL);
    EXPECT_TRUE(endsWithin(ours, 5000)) << "the script's own daemon was left running";
}
