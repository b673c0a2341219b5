#include "support/AtspiTree.h"
#include "support/FinishTask.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

using namespace quendle;

namespace {
using test::AtspiRef;

QString nextLine(QProcess& process)
{
    while (!process.canReadLine())
        if (!process.waitForReadyRead(test::generousDeadlineMs))
            return {};
    return QString::fromUtf8(process.readLine()).trimmed();
}
} // namespace

// A screen reader finds the hands-free stop control as a push button that says what it does,
// and pressing it ends the recording as a click does.
TEST(OverlayAccessibilityX11Test, TheStopControlIsAPushButtonNamedForWhatItDoes)
{
    ASSERT_LE(atspi_init(), 1);
    QProcess overlay;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    overlay.setProcessEnvironment(environment);
    overlay.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    overlay.start(test::binaryPath(QStringLiteral("tests/overlay_target")), {});
    ASSERT_TRUE(overlay.waitForStarted(test::generousDeadlineMs));
    ASSERT_EQ(nextLine(overlay), QStringLiteral("ready"));

    AtspiRef stop;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto window = test::windowOfProcess(overlay.processId());
            stop = window ? test::findNamed(window.get(), QStringLiteral("Stop and Insert"))
                          : nullptr;
            return stop != nullptr;
        },
        test::generousDeadlineMs));
    EXPECT_EQ(atspi_accessible_get_role(stop.get(), nullptr), ATSPI_ROLE_PUSH_BUTTON);
    EXPECT_TRUE(test::hasState(stop.get(), ATSPI_STATE_SHOWING));
    ASSERT_TRUE(test::doAction(stop.get(), QStringLiteral("Press")));
    EXPECT_EQ(nextLine(overlay), QStringLiteral("stopped"));

    overlay.kill();
    overlay.waitForFinished(test::generousDeadlineMs);
}
