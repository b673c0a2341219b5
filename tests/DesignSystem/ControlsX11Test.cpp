#include "support/AtspiTree.h"
#include "support/FinishTask.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace quendle;

namespace {
using test::AtspiRef;
using test::doAction;
using test::hasState;
using Ref = AtspiRef;

class ControlsX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // atspi_init returns 0 on success and 1 when it was initialized before, as happens from
        // the second test in a process on; anything higher is an error.
        ASSERT_LE(atspi_init(), 1);
        auto environment = QProcessEnvironment::systemEnvironment();
        // Makes Qt publish its accessibility tree even when no assistive technology is running in
        // the session.
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        target.setProcessEnvironment(environment);
        // Error output goes straight to the test's own, which leaves standard output for the lines
        // that nextLine reads.
        target.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        target.start(test::binaryPath(QStringLiteral("tests/controls_target")), {});
        ASSERT_TRUE(target.waitForStarted(5000));
        ASSERT_EQ(nextLine(), QStringLiteral("ready"));
        // The window may appear in the tree later than the "ready" line. The predicate stores what
        // it finds, so the fixture keeps the window once the wait succeeds.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (window = targetWindow()) != nullptr; }, test::generousDeadlineMs));
    }
    void TearDown() override
    {
        target.kill();
        target.waitForFinished(5000);
    }

    // Gives an empty string when nothing arrives for 5 s, so a missing line fails the caller's
    // comparison instead of hanging the test.
    QString nextLine()
    {
        while (!target.canReadLine())
            if (!target.waitForReadyRead(5000))
                return {};
        return QString::fromUtf8(target.readLine()).trimmed();
    }

    Ref targetWindow() { return test::windowOfProcess(target.processId()); }

    // Fatal assertions do not work in a function that returns a value, so a miss is recorded here
    // with the control's name and callers stop on null themselves.
    Ref control(const char* name)
    {
        auto found = test::findNamed(window.get(), QString::fromUtf8(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // What assistive technology reads of the window: every element's role and name.
    QStringList elementsOfTheWindow() const
    {
        QStringList elements;
        test::forEachElement(window.get(), [&](AtspiAccessible* element) {
            elements << test::roleNameOf(element) + u' ' + test::nameOf(element);
        });
        return elements;
    }

    QProcess target;
    Ref window;
};
} // namespace

TEST_F(ControlsX11Test, TheSliderReadsItsValueAndStepsByATwentieth)
{
    const auto slider = control("Speed");
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(atspi_accessible_get_role(slider.get(), nullptr), ATSPI_ROLE_SLIDER);
    AtspiValue* value = atspi_accessible_get_value_iface(slider.get());
    ASSERT_NE(value, nullptr);
    EXPECT_NEAR(atspi_value_get_current_value(value, nullptr), 0.3, 1e-9);
    EXPECT_NEAR(atspi_value_get_maximum_value(value, nullptr), 1, 1e-9);
    // A twentieth of the range, which takes the Increase action below from 0.3 to 0.35.
    EXPECT_NEAR(atspi_value_get_minimum_increment(value, nullptr), 0.05, 1e-9);
    ASSERT_TRUE(doAction(slider.get(), QStringLiteral("Increase")));
    EXPECT_EQ(nextLine(), QStringLiteral("slider 0.35"));
    ASSERT_TRUE(atspi_value_set_current_value(value, 0.8, nullptr));
    EXPECT_EQ(nextLine(), QStringLiteral("slider 0.80"));
    // The value interface came with a reference of its own, which has to be released here.
    g_object_unref(value);
}

TEST_F(ControlsX11Test, TheSwitchAndTheRowReadOnOrOffAndToggle)
{
    const auto pill = control("Sounds");
    const auto row = control("Start at login");
    ASSERT_NE(pill, nullptr);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(atspi_accessible_get_role(pill.get(), nullptr), ATSPI_ROLE_CHECK_BOX);
    EXPECT_EQ(atspi_accessible_get_role(row.get(), nullptr), ATSPI_ROLE_CHECK_BOX);
    EXPECT_FALSE(hasState(pill.get(), ATSPI_STATE_CHECKED));
    ASSERT_TRUE(doAction(pill.get(), QStringLiteral("Toggle")));
    EXPECT_EQ(nextLine(), QStringLiteral("switch on"));
    // The printed line and the state change reach the test by different routes, so the state is
    // polled rather than read once.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return hasState(pill.get(), ATSPI_STATE_CHECKED); }, test::generousDeadlineMs));
    ASSERT_TRUE(doAction(row.get(), QStringLiteral("Toggle")));
    EXPECT_EQ(nextLine(), QStringLiteral("row on"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return hasState(row.get(), ATSPI_STATE_CHECKED); }, test::generousDeadlineMs));
}

TEST_F(ControlsX11Test, TheButtonReadsItsTitleAndPresses)
{
    const auto button = control("Continue");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(atspi_accessible_get_role(button.get(), nullptr), ATSPI_ROLE_PUSH_BUTTON);
    ASSERT_TRUE(doAction(button.get(), QStringLiteral("Press")));
    EXPECT_EQ(nextLine(), QStringLiteral("button"));
}

// Return and Enter press a focused button as Space does; with a modifier they are the window's.
TEST_F(ControlsX11Test, ReturnAndEnterPressTheFocusedButton)
{
    const auto xdotool = [](const QStringList& arguments) {
        return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
    };
    ASSERT_TRUE(xdotool({ QStringLiteral("search"), QStringLiteral("--sync"),
        QStringLiteral("--pid"), QString::number(target.processId()), QStringLiteral("--name"),
        QStringLiteral("^controls$"), QStringLiteral("windowfocus"), QStringLiteral("--sync") }));
    const QStringList before = elementsOfTheWindow();
    // The slider, the switch and the row come before the button.
    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("Tab"), QStringLiteral("Tab"),
        QStringLiteral("Tab") }));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return hasState(control("Continue").get(), ATSPI_STATE_FOCUSED); },
            test::generousDeadlineMs));
    // The rings drawn on the way are no elements of their own to assistive technology.
    EXPECT_EQ(elementsOfTheWindow().join(u'\n').toStdString(), before.join(u'\n').toStdString());
    for (const char* key : { "Return", "KP_Enter", "space" }) {
        ASSERT_TRUE(xdotool({ QStringLiteral("key"), QString::fromLatin1(key) }));
        EXPECT_EQ(nextLine(), QStringLiteral("button")) << key;
    }
    // Keys are handled in order: had Shift+Return pressed the button, its line would come
    // before the row's.
    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("shift+Return"),
        QStringLiteral("shift+Tab"), QStringLiteral("space") }));
    EXPECT_EQ(nextLine(), QStringLiteral("row on"));
}
