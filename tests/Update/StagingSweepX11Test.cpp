#include "support/FinishTask.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The program as `cmake --install` lays it out, started as a user starts it: at its start, what
// an installation cut short left beside the bundle goes, and nothing else of a like name.
TEST(StagingSweepX11Test, TheInstalledProgramRemovesLeftoversBesideItsBundleAtStart)
{
    QTemporaryDir prefix;
    QTemporaryDir home;
    QProcess install;
    install.start(QStringLiteral("cmake"),
        { QStringLiteral("--install"), QStringLiteral(QUENDLE_BINARY_DIR),
            QStringLiteral("--prefix"), prefix.path() });
    ASSERT_TRUE(install.waitForFinished(60'000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();

    const QDir beside(prefix.path());
    const QString leftover = QStringLiteral(".Quendle-update-AbCdEf");
    ASSERT_TRUE(beside.mkpath(leftover + QStringLiteral("/unpacked/Quendle/bin")));
    QFile(beside.filePath(leftover + QStringLiteral("/update.zip"))).open(QIODevice::WriteOnly);
    ASSERT_TRUE(beside.mkpath(QStringLiteral("Elsewhere")));
    const QString link = QStringLiteral(".Quendle-update-Linked");
    ASSERT_TRUE(QFile::link(beside.filePath(QStringLiteral("Elsewhere")), beside.filePath(link)));
    const QString otherName = QStringLiteral(".Quendle-update-abc");
    ASSERT_TRUE(beside.mkpath(otherName));

    // A desktop session of its own, so that no other copy of the program answers in its place.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    for (const char* variable :
        { "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" }) {
        const QString folder = home.filePath(QLatin1String(variable));
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        environment.insert(QLatin1String(variable), folder);
    }
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(beside.filePath(QStringLiteral("Quendle/bin/quendle")), {});
    ASSERT_TRUE(program.waitForStarted());
    const bool swept
        = quendle::test::spinUntil([&] { return !QFileInfo::exists(beside.filePath(leftover)); });
    program.terminate();
    EXPECT_TRUE(program.waitForFinished(quendle::test::generousDeadlineMs));
    ASSERT_TRUE(swept) << program.readAll().toStdString();
    QStringList left
        = beside.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    left.sort();
    // The bundle, and beside it the desktop entry and icon of the install.
    QStringList kept { link, otherName, QStringLiteral("Elsewhere"), QStringLiteral("Quendle"),
        QStringLiteral("share") };
    kept.sort();
    EXPECT_EQ(left, kept);
}

} // namespace
