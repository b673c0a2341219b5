#include "Platform/Bundle/ApplicationBundle.h"
#include "Update/Updater.h"
#include "support/UpdateFixtures.h"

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
    const test::ToolRun installed = test::installBuildInto(prefix.path());
    ASSERT_TRUE(installed.succeeded) << installed.errors.toStdString();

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

// Configures the program's build in `folder` with the maker's keys given, as a release is, and
// without the tests and benchmarks.
test::ToolRun configureWithKeys(const QString& folder, const QString& keys)
{
    return test::runTool(QStringLiteral("cmake"),
        { QStringLiteral("-S"), QStringLiteral(QUENDLE_SOURCE_DIR), QStringLiteral("-B"), folder,
            QStringLiteral("-G"), QStringLiteral("Ninja"),
            QStringLiteral("-DQUENDLE_BUILD_TESTS=OFF"),
            QStringLiteral("-DQUENDLE_BUILD_BENCH=OFF"),
            QStringLiteral("-DQUENDLE_UPDATE_PUBLIC_KEYS=") + keys });
}

const QString placeholder = QStringLiteral("RWyf5Wg8miPOwlX5p+DbDozTyEaFez0cDjLnB3okQG4=");

// A release trusts the keys its maker names when the build is configured: they are built into
// the file that checks an update's signature.
TEST(InstallLayoutTest, TheMakersKeysAreBuiltIntoTheRelease)
{
    const QString first = QStringLiteral("gWbPG41HKqWYb24/gYlmkVmfy1Ttel0FoIoGNJ8Ao9U=");
    QTemporaryDir release;
    const test::ToolRun configured = configureWithKeys(release.path(), first + u';' + placeholder);
    ASSERT_TRUE(configured.succeeded) << configured.errors.toStdString();
    const QString object = QStringLiteral(
        "CMakeFiles/quendle_platform.dir/src/Platform/CodeSigning/CodeSignature.cpp.o");
    const test::ToolRun built = test::runTool(QStringLiteral("ninja"), { object }, release.path());
    ASSERT_TRUE(built.succeeded) << built.output.toStdString();
    EXPECT_TRUE(
        readFile(release.filePath(object)).contains((first + u',' + placeholder).toLatin1()));
}

// One that is not an Ed25519 public key stops the configure step, with the reason, before
// anything is built.
TEST(InstallLayoutTest, AMalformedMakerKeyStopsTheConfigureStep)
{
    struct Case {
        QString keys;
        QString refused;
    };
    const Case cases[] = {
        { QStringLiteral("maker"), QStringLiteral("maker") },
        // 31 and 33 bytes
        { QStringLiteral("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHg=="),
            QStringLiteral("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHg==") },
        { QStringLiteral("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8g"),
            QStringLiteral("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8g") },
        { placeholder + u',' + placeholder, placeholder + u',' + placeholder },
        { placeholder + QStringLiteral(";RWyf5Wg8miPOwlX5p+DbDozTyEaFez0cDjLnB3okQG4"),
            QStringLiteral("RWyf5Wg8miPOwlX5p+DbDozTyEaFez0cDjLnB3okQG4") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys.toStdString());
        QTemporaryDir build;
        const test::ToolRun configured = configureWithKeys(build.path(), c.keys);
        EXPECT_FALSE(configured.succeeded);
        // CMake wraps its messages; they are read with the line breaks taken out.
        const QString error = QString::fromLocal8Bit(configured.errors).simplified();
        EXPECT_TRUE(error.contains(
            QStringLiteral("QUENDLE_UPDATE_PUBLIC_KEYS: \"%1\" is not an Ed25519 public key")
                .arg(c.refused)))
            << error.toStdString();
        EXPECT_FALSE(QFileInfo::exists(build.filePath(QStringLiteral("build.ninja"))));
    }
}

} // namespace
