#include "support/RerunTest.h"

#include "support/FinishTask.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace quendle::test {

namespace {

const QString rerunVariable = QStringLiteral("QUENDLE_TEST_RERUN");

} // namespace

Rerun rerunCurrentTest(const QStringList& wrapper)
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(rerunVariable, QStringLiteral("1"));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(wrapper.value(0),
        wrapper.mid(1) << QCoreApplication::applicationFilePath()
                       << QStringLiteral("--gtest_filter=%1.%2")
                              .arg(QLatin1String(test->test_suite_name()),
                                  QLatin1String(test->name())));
    Rerun rerun;
    if (!child.waitForStarted()) {
        rerun.output = "cannot start " + wrapper.join(u' ').toLocal8Bit() + '\n';
        return rerun;
    }
    // The child runs a whole test, on a machine that may be running many more.
    if (!child.waitForFinished(4 * generousDeadlineMs)) {
        child.kill();
        child.waitForFinished();
        rerun.output = "the rerun did not end in time\n";
    } else if (child.exitStatus() == QProcess::NormalExit) {
        rerun.exitCode = child.exitCode();
    }
    rerun.output += child.readAll();
    return rerun;
}

Rerun rerunCurrentTestTracing(const QString& calls, const QString& trace)
{
    return rerunCurrentTest({ QStringLiteral("strace"), QStringLiteral("-f"), QStringLiteral("-qq"),
        QStringLiteral("-y"), QStringLiteral("--seccomp-bpf"), QStringLiteral("-e"),
        QStringLiteral("trace=") + calls, QStringLiteral("-o"), trace });
}

bool isRerun()
{
    return qEnvironmentVariableIsSet(rerunVariable.toLatin1().constData());
}

bool inAMountNamespaceOfItsOwn()
{
    if (isRerun())
        return true;
    const Rerun rerun = rerunCurrentTest({ QStringLiteral("unshare"), QStringLiteral("--mount"),
        QStringLiteral("--propagation"), QStringLiteral("private") });
    EXPECT_TRUE(rerun.passed()) << rerun.output.toStdString();
    return false;
}

} // namespace quendle::test
