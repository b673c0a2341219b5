#include "Platform/Bundle/ApplicationBundle.h"
#include "Update/Updater.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quendle;

namespace {

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What `cmake --install` lays out is the bundle an update replaces, and the running program
// finds it as one.
TEST(InstallLayoutTest, InstallingLaysOutTheBundleWithItsManifest)
{
    QTemporaryDir prefix;
    QProcess install;
    install.start(QStringLiteral("cmake"),
        { QStringLiteral("--install"), QStringLiteral(QUENDLE_BINARY_DIR),
            QStringLiteral("--prefix"), prefix.path() });
    ASSERT_TRUE(install.waitForFinished(60'000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();

    const QString bundle = prefix.filePath(QStringLiteral("Quendle"));
    const QString executable = QDir(bundle).filePath(ApplicationBundle::executablePath);
    EXPECT_TRUE(QFileInfo(executable).isExecutable());
    EXPECT_EQ(readFile(executable), readFile(QStringLiteral(QUENDLE_BINARY_DIR "/quendle")));
    const std::optional<ApplicationBundle::Manifest> manifest = ApplicationBundle::manifest(bundle);
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->identifier, ApplicationBundle::identifier);
    EXPECT_EQ(manifest->version, Updater::currentVersion());
    EXPECT_EQ(manifest->build, QString::number(Updater::currentBuild()));
    EXPECT_EQ(Updater::installBlocker(bundle), std::nullopt);
    EXPECT_EQ(QDir(bundle).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        QStringList({ "bin", "manifest.json" }));
}

// What the running program takes for its bundle: the folder above "bin/quendle" when that
// folder holds a manifest, and nothing for an executable anywhere else.
TEST(InstallLayoutTest, TheRunningProgramFindsTheBundleItWasInstalledInto)
{
    QTemporaryDir root;
    const QString probe = QStringLiteral(QUENDLE_BINARY_DIR "/tests/bundle_probe");
    const QString bundle = root.filePath(QStringLiteral("My Apps/Quendle"));
    const QString noManifest = root.filePath(QStringLiteral("Other"));
    const QString otherName = root.filePath(QStringLiteral("Third"));
    ASSERT_TRUE(QDir().mkpath(bundle + QStringLiteral("/bin")));
    ASSERT_TRUE(QDir().mkpath(noManifest + QStringLiteral("/bin")));
    ASSERT_TRUE(QDir().mkpath(otherName + QStringLiteral("/bin")));
    QFile(bundle + QStringLiteral("/manifest.json")).open(QIODevice::WriteOnly);
    QFile(otherName + QStringLiteral("/manifest.json")).open(QIODevice::WriteOnly);
    struct Case {
        QString executable;
        QString found;
    };
    const Case cases[] = {
        { bundle + QStringLiteral("/bin/quendle"), bundle },
        { noManifest + QStringLiteral("/bin/quendle"), QString() },
        { otherName + QStringLiteral("/bin/other-name"), QString() },
        { probe, QString() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.executable.toStdString());
        if (c.executable != probe) {
            ASSERT_TRUE(QFile::copy(probe, c.executable));
        }
        QProcess run;
        run.start(c.executable, {});
        ASSERT_TRUE(run.waitForFinished(30'000));
        EXPECT_EQ(QString::fromLocal8Bit(run.readAllStandardOutput()).trimmed(), c.found);
    }
}

} // namespace
