#include "support/FinishTask.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
// GLib and AT-SPI come after the Qt headers.
#include <atspi/atspi.h>

using namespace quendle;

namespace {
struct Unref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using Ref = std::unique_ptr<AtspiAccessible, Unref>;

QString take(gchar* text)
{
    const auto result = QString::fromUtf8(text ? text : "");
    g_free(text);
    return result;
}

// Depth first through the window of one process for the element with that accessible name.
Ref findNamed(AtspiAccessible* root, const QString& name, int depth = 0)
{
    if (take(atspi_accessible_get_name(root, nullptr)) == name)
        return Ref(static_cast<AtspiAccessible*>(g_object_ref(root)));
    if (depth > 12)
        return nullptr;
    const int count = atspi_accessible_get_child_count(root, nullptr);
    for (int i = 0; i < count; ++i) {
        Ref child(atspi_accessible_get_child_at_index(root, i, nullptr));
        if (!child)
            continue;
        if (auto found = findNamed(child.get(), name, depth + 1))
            return found;
    }
    return nullptr;
}

bool hasState(AtspiAccessible* element, AtspiStateType state)
{
    std::unique_ptr<AtspiStateSet, Unref> states(atspi_accessible_get_state_set(element));
    return states && atspi_state_set_contains(states.get(), state);
}

bool doAction(AtspiAccessible* element, const QString& name)
{
    AtspiAction* action = atspi_accessible_get_action_iface(element);
    if (!action)
        return false;
    const int count = atspi_action_get_n_actions(action, nullptr);
    bool done = false;
    for (int i = 0; i < count && !done; ++i)
        if (take(atspi_action_get_action_name(action, i, nullptr))
                .compare(name, Qt::CaseInsensitive)
            == 0)
            done = atspi_action_do_action(action, i, nullptr);
    g_object_unref(action);
    return done;
}

class ControlsX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_LE(atspi_init(), 1);
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        target.setProcessEnvironment(environment);
        target.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        target.start(test::binaryPath(QStringLiteral("tests/controls_target")), {});
        ASSERT_TRUE(target.waitForStarted(5000));
        ASSERT_EQ(nextLine(), QStringLiteral("ready"));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (window = targetWindow()) != nullptr; }, test::generousDeadlineMs));
    }
    void TearDown() override
    {
        target.kill();
        target.waitForFinished(5000);
    }

    QString nextLine()
    {
        while (!target.canReadLine())
            if (!target.waitForReadyRead(5000))
                return {};
        return QString::fromUtf8(target.readLine()).trimmed();
    }

    Ref targetWindow()
    {
        Ref desktop(atspi_get_desktop(0));
        atspi_accessible_clear_cache(desktop.get());
        const int count = atspi_accessible_get_child_count(desktop.get(), nullptr);
        for (int i = 0; i < count; ++i) {
            Ref application(atspi_accessible_get_child_at_index(desktop.get(), i, nullptr));
            if (application
                && qint64(atspi_accessible_get_process_id(application.get(), nullptr))
                    == target.processId()
                && atspi_accessible_get_child_count(application.get(), nullptr) > 0)
                return Ref(atspi_accessible_get_child_at_index(application.get(), 0, nullptr));
        }
        return nullptr;
    }

    Ref control(const char* name)
    {
        auto found = findNamed(window.get(), QString::fromUtf8(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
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
    EXPECT_NEAR(atspi_value_get_minimum_increment(value, nullptr), 0.05, 1e-9);
    ASSERT_TRUE(doAction(slider.get(), QStringLiteral("Increase")));
    EXPECT_EQ(nextLine(), QStringLiteral("slider 0.35"));
    ASSERT_TRUE(atspi_value_set_current_value(value, 0.8, nullptr));
    EXPECT_EQ(nextLine(), QStringLiteral("slider 0.80"));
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
