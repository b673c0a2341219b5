/*
 * Repeats the current test in a child copy of the test program under unshare. An environment
 * variable tells the child that it is already inside, so it runs the test body instead of starting
 * another child. The parent judges the result by exit status and printed output.
 */
#include "support/OwnNetwork.h"

#include <QCoreApplication>
#include <QProcess>

namespace quendle::test {

namespace {
constexpr char insideVariable[] = "QUENDLE_TEST_IN_OWN_NETWORK";
}

bool OwnNetwork::isInside()
{
    return qEnvironmentVariableIsSet(insideVariable);
}

::testing::AssertionResult OwnNetwork::runThisTestInside()
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // Selects just the running test, as in --gtest_filter=Suite.Name.
    const QString filter
        = QStringLiteral("--gtest_filter=%1.%2")
              .arg(QString::fromUtf8(test->test_suite_name()), QString::fromUtf8(test->name()));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(insideVariable), QStringLiteral("1"));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // After sh -c, the program path becomes $0 and the filter "$@". A new namespace starts with
    // loopback down, so it is brought up first; exec then makes the test's exit code the child's.
    child.start(QStringLiteral("unshare"),
        { QStringLiteral("--net"), QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
            QStringLiteral(R"(ip link set lo up && exec "$0" "$@")"),
            QCoreApplication::applicationFilePath(), filter });
    // Also false when unshare could not be started.
    const bool finished = child.waitForFinished(120000);
    const QString output = QString::fromLocal8Bit(child.readAll());
    if (!finished) {
        child.kill();
        child.waitForFinished();
        return ::testing::AssertionFailure() << "the test did not end in its own network:\n"
                                             << output.toStdString();
    }
    // The exit code alone is not enough: GoogleTest also exits with 0 when the filter matches
    // nothing or the test is skipped.
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0
        || !output.contains(QStringLiteral("[  PASSED  ] 1 test")))
        return ::testing::AssertionFailure()
            << "in its own network (exit " << child.exitCode() << "):\n"
            << output.toStdString();
    return ::testing::AssertionSuccess();
}

} // namespace quendle::test
