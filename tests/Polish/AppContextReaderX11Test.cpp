/*
 * Runs the context reader against real windows, each in a helper process that holds a focused text
 * field. FocusedTarget starts the helper, gives it the focus and can later stop it without ending
 * it. The tests first wait until a role can be read, then freeze the helpers and check that the
 * role is missing and that the wait stays bounded.
 */
#include "Polish/AppContextReader.h"
#include "support/FinishTask.h"
#include "support/TestSupport.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QTest>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <signal.h>

using namespace quendle;

namespace {

// insertion_target's focused text field, on the test session's X server and accessibility bus.
class FocusedTarget {
public:
    // The helper prints two lines, and their order drives the start: first its window id, which
    // xdotool needs to focus it, then "active" once it has the focus.
    FocusedTarget()
    {
        // The xcb platform puts the helper on the X server, where xdotool can reach it. The
        // accessibility variable makes Qt publish its tree even when no assistive tool is running.
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        m_process.setProcessEnvironment(environment);
        m_process.start(test::binaryPath(QStringLiteral("tests/insertion_target")),
            { m_folder.filePath(QStringLiteral("out.txt")) });
        const QByteArray window = line();
        QProcess::execute(QStringLiteral("xdotool"),
            { QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                QString::fromLatin1(window) });
        m_active = line() == "active";
    }
    ~FocusedTarget()
    {
        ::kill(pid_t(m_process.processId()), SIGCONT);
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    bool isActive() const { return m_active; }
    // A stopped process keeps its bus connection but answers nothing, whereas a killed one would
    // vanish from the bus and leave nobody to wait for.
    void freeze() { ::kill(pid_t(m_process.processId()), SIGSTOP); }

private:
    // Waiting this way runs the event loop, through which QProcess takes in output. A timeout only
    // records a failure and the constructor goes on, so tests must check isActive() before they
    // rely on the target.
    QByteArray line()
    {
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return m_process.canReadLine(); }, test::generousDeadlineMs));
        return m_process.readLine().trimmed();
    }

    QTemporaryDir m_folder;
    QProcess m_process;
    bool m_active = false;
};

TEST(AppContextReaderX11Test, ReadsTheFocusedRoleOverAtspi)
{
    FocusedTarget target;
    ASSERT_TRUE(target.isActive());
    std::optional<QString> role;
    // The target's accessibility tree reaches the bus a moment after its window is focused.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            role = AppContextReader::current({}, TextStyle::plain).focusedRole;
            return role.has_value();
        },
        test::generousDeadlineMs));
    EXPECT_EQ(role, QStringLiteral("text"));
}

// An application that does not answer costs a bounded wait and gives no role.
TEST(AppContextReaderX11Test, AnApplicationThatDoesNotAnswerGivesNoRole)
{
    FocusedTarget target;
    ASSERT_TRUE(target.isActive());
    // Without this wait, a missing role after the freeze could just mean that the target had not
    // reached the bus yet.
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return AppContextReader::current({}, TextStyle::plain).focusedRole.has_value(); },
        test::generousDeadlineMs));
    target.freeze();
    const PolishContext context
        = AppContextReader::current({ QStringLiteral("a") }, TextStyle::plain);
    EXPECT_FALSE(context.focusedRole);
    EXPECT_EQ(context.vocabulary, QStringList { QStringLiteral("a") });
}

// Every application on the bus is asked on the way to the focused element; a read that meets
// several that stopped answering still keeps the bound of its two requests.
TEST(AppContextReaderX11Test, ApplicationsThatDoNotAnswerCostNoMoreThanTheReadsBound)
{
    std::vector<std::unique_ptr<FocusedTarget>> targets;
    for (int count = 0; count < 4; ++count) {
        targets.push_back(std::make_unique<FocusedTarget>());
        ASSERT_TRUE(targets.back()->isActive());
        ASSERT_TRUE(QTest::qWaitFor(
            [] { return AppContextReader::current({}, TextStyle::plain).focusedRole.has_value(); },
            test::generousDeadlineMs))
            << "target " << count << " is not on the accessibility bus";
    }
    for (const auto& target : targets)
        target->freeze();

    const auto started = std::chrono::steady_clock::now();
    const PolishContext context = AppContextReader::current({}, TextStyle::plain);
    const auto elapsed = std::chrono::steady_clock::now() - started;

    EXPECT_FALSE(context.focusedRole);
    // If each application were given its own timeout, four frozen ones could cost four timeouts.
    // The limit is two, plus 400 ms of slack for the machine.
    EXPECT_LT(elapsed, 2 * AppContextReader::requestTimeout + std::chrono::milliseconds(400))
        << std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() << " ms";
}

} // namespace
