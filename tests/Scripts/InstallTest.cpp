#include "Platform/LoginItem/XdgAutostartLoginItem.h"
#include "support/UpdateFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quendle;

namespace {

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The value of `key` in the [Desktop Entry] group of a desktop entry's text.
QString entryValue(const QString& text, const QString& key)
{
    const QRegularExpression line(QStringLiteral("^%1=(.*)$").arg(QRegularExpression::escape(key)),
        QRegularExpression::MultilineOption);
    return line.match(text).captured(1);
}

// The sections of an ELF file that a strip removes.
QStringList symbolSections(const QString& program)
{
    const test::ToolRun sections = test::runTool(
        QStringLiteral("readelf"), { QStringLiteral("-S"), QStringLiteral("-W"), program });
    EXPECT_TRUE(sections.succeeded) << sections.errors.toStdString();
    QStringList found;
    for (const char* name : { ".symtab", ".debug_info", ".debug_line" })
        if (sections.output.contains(QByteArray(" ") + name + ' '))
            found << QLatin1String(name);
    return found;
}

// Installed under a prefix, Quendle is a desktop program: its entry, valid, in the prefix's
// share/applications starts the bundle's program, its icon is where the icon theme looks, and a
// stripped install carries no symbols or debugging information.
TEST(InstallTest, AStrippedInstallPutsTheEntryAndTheIconWhereTheDesktopLooks)
{
    QTemporaryDir root;
    // Exec must quote a path with a space.
    const QString prefix = root.filePath(QStringLiteral("My Apps"));
    const test::ToolRun installed = test::runTool(QStringLiteral("cmake"),
        { QStringLiteral("--install"), QStringLiteral(QUENDLE_BINARY_DIR),
            QStringLiteral("--prefix"), prefix, QStringLiteral("--strip") });
    ASSERT_TRUE(installed.succeeded) << installed.errors.toStdString();

    const QString entry
        = prefix + QStringLiteral("/share/applications/com.tolmarin.brenvik.desktop");
    const test::ToolRun validated
        = test::runTool(QStringLiteral("desktop-file-validate"), { entry });
    EXPECT_TRUE(validated.succeeded) << validated.errors.toStdString();
    // Its warnings and hints go to the standard output.
    EXPECT_EQ(validated.output, QByteArray());

    const QString text = QString::fromUtf8(readFile(entry));
    EXPECT_EQ(entryValue(text, QStringLiteral("Type")), QStringLiteral("Application"));
    EXPECT_EQ(entryValue(text, QStringLiteral("Name")), QStringLiteral("Quendle"));
    const QString program = prefix + QStringLiteral("/Quendle/bin/quendle");
    EXPECT_EQ(XdgAutostartLoginItem::execArguments(entryValue(text, QStringLiteral("Exec"))),
        QStringList({ program }));
    EXPECT_TRUE(QFileInfo(program).isExecutable());
    const QString icon = entryValue(text, QStringLiteral("Icon"));
    EXPECT_EQ(icon, QStringLiteral("com.tolmarin.brenvik"));
    EXPECT_TRUE(readFile(prefix + QStringLiteral("/share/icons/hicolor/scalable/apps/") + icon
        + QStringLiteral(".svg"))
                    .contains("<svg"));

    EXPECT_EQ(symbolSections(program), QStringList());
    // What a strip takes out was there to take.
    EXPECT_FALSE(symbolSections(QStringLiteral(QUENDLE_BINARY_DIR "/quendle")).isEmpty());
}

// Configures the program's build in `folder` as a release is, without the tests and
// benchmarks, with the options given.
test::ToolRun configureRelease(const QString& folder, const QStringList& options)
{
    return test::runTool(QStringLiteral("cmake"),
        QStringList { QStringLiteral("-S"), QStringLiteral(QUENDLE_SOURCE_DIR),
            QStringLiteral("-B"), folder, QStringLiteral("-G"), QStringLiteral("Ninja"),
            QStringLiteral("-DQUENDLE_BUILD_TESTS=OFF"),
            QStringLiteral("-DQUENDLE_BUILD_BENCH=OFF") }
            + options);
}

// A release names its version with its build number: the program shows it and its manifest
// says it, so the updated copy reports the version it was updated to.
TEST(InstallTest, AReleaseCarriesTheVersionItWasConfiguredWith)
{
    QTemporaryDir release;
    const test::ToolRun configured = configureRelease(release.path(),
        { QStringLiteral("-DQUENDLE_VERSION=0.2.0"), QStringLiteral("-DQUENDLE_BUILD_NUMBER=2") });
    ASSERT_TRUE(configured.succeeded) << configured.errors.toStdString();

    const QJsonObject manifest
        = QJsonDocument::fromJson(readFile(release.filePath(QStringLiteral("manifest.json"))))
              .object();
    EXPECT_EQ(manifest.value(QStringLiteral("version")).toString(), QStringLiteral("0.2.0"));
    EXPECT_EQ(manifest.value(QStringLiteral("build")).toString(), QStringLiteral("2"));
    // The file that answers "Installed version:" is compiled with it.
    bool updaterFound = false;
    const QJsonArray commands = QJsonDocument::fromJson(
        readFile(release.filePath(QStringLiteral("compile_commands.json"))))
                                    .array();
    for (const QJsonValue& command : commands) {
        if (!command[QStringLiteral("file")].toString().endsWith(
                QLatin1String("/src/Update/Updater.cpp")))
            continue;
        updaterFound = true;
        const QString line = command[QStringLiteral("command")].toString();
        EXPECT_TRUE(line.contains(QLatin1String(R"(-DQUENDLE_VERSION=\"0.2.0\")")))
            << line.toStdString();
        EXPECT_TRUE(line.contains(QLatin1String("-DQUENDLE_BUILD_NUMBER=2 ")))
            << line.toStdString();
    }
    EXPECT_TRUE(updaterFound);
}

// A version that no update feed may announce stops the configure step with the reason.
TEST(InstallTest, AVersionThatNoFeedCouldAnnounceStopsTheConfigureStep)
{
    struct Case {
        QString option;
        QString reason;
    };
    const Case cases[] = {
        { QStringLiteral("-DQUENDLE_VERSION=0.2.0 beta"),
            QStringLiteral("QUENDLE_VERSION \"0.2.0 beta\" is not at most 32 letters") },
        { QStringLiteral("-DQUENDLE_VERSION=") + QString(33, u'1'),
            QStringLiteral("QUENDLE_VERSION \"%1\" is not").arg(QString(33, u'1')) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option.toStdString());
        QTemporaryDir build;
        const test::ToolRun configured = configureRelease(build.path(), { c.option });
        EXPECT_FALSE(configured.succeeded);
        // CMake wraps its messages; they are read with the line breaks taken out.
        const QString error = QString::fromLocal8Bit(configured.errors).simplified();
        EXPECT_TRUE(error.contains(c.reason)) << error.toStdString();
        EXPECT_FALSE(QFileInfo::exists(build.filePath(QStringLiteral("build.ninja"))));
    }
}

} // namespace
