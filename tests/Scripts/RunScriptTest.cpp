#include "support/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Stand-ins on the PATH for the tools the scripts drive: no package counts as installed,
// apt-get and cmake write down how they were called, and cmake's configure step leaves the
// folder configured.
const char* const dpkgQuery = "#!/bin/sh\nexit 1\n";
const char* const aptGet = "#!/bin/sh\necho \"$*\" >>\"$QUENDLE_TEST_CALLS/apt-get\"\n";
const char* const sudo = "#!/bin/sh\nexec \"$@\"\n";
const char* const cmake = R"(#!/bin/bash
echo "$*" >>"$QUENDLE_TEST_CALLS/cmake"
while [ $# -gt 0 ]; do
  if [ "$1" = -B ]; then mkdir -p "$2" && touch "$2/build.ninja"; fi
  shift
done
)";
// The program the run script starts at its end.
const char* const program = "#!/bin/sh\necho \"$0\" >\"$QUENDLE_TEST_CALLS/started\"\n";

class RunScriptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const auto& [name, text] : { std::pair { "dpkg-query", dpkgQuery },
                 { "apt-get", aptGet }, { "sudo", sudo }, { "cmake", cmake } })
            writeScript(tools.filePath(QLatin1String(name)), text);
    }

    static void writeScript(const QString& path, const char* text)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    // Runs a script of the repository with the stand-ins; its exit code.
    int run(const QString& script, const QStringList& arguments = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PATH"),
            tools.path() + u':' + environment.value(QStringLiteral("PATH")));
        environment.insert(QStringLiteral("QUENDLE_TEST_CALLS"), calls.path());
        environment.insert(QStringLiteral("QUENDLE_BUILD_DIR"), build.path());
        environment.remove(QStringLiteral("QUENDLE_PREFIX"));
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(quendle::test::sourcePath(script), arguments);
        EXPECT_TRUE(process.waitForFinished(60000));
        output = process.readAll();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    QStringList callsOf(const char* tool) const
    {
        QFile file(calls.filePath(QLatin1String(tool)));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    // The packages of the one `apt-get install` call.
    QSet<QString> installed() const
    {
        QSet<QString> packages;
        for (const QString& call : callsOf("apt-get")) {
            if (!call.startsWith(QLatin1String("install ")))
                continue;
            for (const QString& word : call.split(u' ', Qt::SkipEmptyParts))
                if (!word.startsWith(u'-') && word != QLatin1String("install"))
                    packages << word;
        }
        return packages;
    }

    QTemporaryDir tools;
    QTemporaryDir calls;
    QTemporaryDir build;
    QByteArray output;
};

const QStringList runPackages { QStringLiteral("cmake"), QStringLiteral("qt6-base-dev"),
    QStringLiteral("qt6-qpa-plugins"), QStringLiteral("libarchive-dev"),
    QStringLiteral("pocketsphinx-en-us") };
const QStringList testPackages { QStringLiteral("xvfb"), QStringLiteral("openbox"),
    QStringLiteral("trayer"), QStringLiteral("gnome-keyring"), QStringLiteral("libgtest-dev"),
    QStringLiteral("strace"), QStringLiteral("desktop-file-utils"),
    QStringLiteral("clang-format") };

// A plain run installs what building and running take, not the test desktop, and builds the
// program alone, which needs nothing more.
TEST_F(RunScriptTest, ARunInstallsAndBuildsWhatRunningNeedsAndStartsTheProgram)
{
    writeScript(build.filePath(QStringLiteral("quendle")), program);
    ASSERT_EQ(run(QStringLiteral("scripts/run.sh")), 0) << output.toStdString();

    const QSet<QString> packages = installed();
    for (const QString& package : runPackages)
        EXPECT_TRUE(packages.contains(package)) << package.toStdString();
    for (const QString& package : testPackages)
        EXPECT_FALSE(packages.contains(package)) << package.toStdString();
    const QStringList cmakeCalls = callsOf("cmake");
    ASSERT_FALSE(cmakeCalls.isEmpty());
    EXPECT_TRUE(cmakeCalls.first().contains(QLatin1String("-DQUENDLE_BUILD_TESTS=OFF"))
        && cmakeCalls.first().contains(QLatin1String("-DQUENDLE_BUILD_BENCH=OFF")))
        << cmakeCalls.first().toStdString();
    EXPECT_TRUE(
        cmakeCalls.contains(QStringLiteral("--build %1 --target quendle").arg(build.path())))
        << cmakeCalls.join(u'\n').toStdString();
    EXPECT_EQ(callsOf("started"), QStringList({ build.filePath(QStringLiteral("quendle")) }));
}

TEST_F(RunScriptTest, WithoutAModeThePackagesOfTheTestsComeToo)
{
    ASSERT_EQ(run(QStringLiteral("scripts/install-deps.sh")), 0) << output.toStdString();
    const QSet<QString> packages = installed();
    for (const QString& package : runPackages + testPackages)
        EXPECT_TRUE(packages.contains(package)) << package.toStdString();

    QFile::remove(calls.filePath(QStringLiteral("apt-get")));
    EXPECT_EQ(run(QStringLiteral("scripts/install-deps.sh"), { QStringLiteral("tests") }), 2);
    EXPECT_TRUE(output.contains("usage:")) << output.toStdString();
    EXPECT_TRUE(callsOf("apt-get").isEmpty());
}

} // namespace
