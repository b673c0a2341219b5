// What a screen reader finds of the settings window over the accessibility bus: its tab bar and
// the Hotkeys tab. The window runs in a second process (this test started again), since a
// process cannot answer the bus while it waits for the answer itself.
#include "DesignSystem/WindowAccessible.h"
#include "Hotkeys/HotkeyManager.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Settings/SettingsSelection.h"
#include "Settings/SettingsView.h"
#include "support/AtspiTree.h"
#include "support/FinishTask.h"
#include "support/IdleHotkeyManager.h"
#include "support/RerunTest.h"
#include "support/X11Input.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QVBoxLayout>
#include <cstdio>
#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::test;
using Tab = SettingsView::Tab;

namespace {

class SettingsAccessibilityX11Test : public ::testing::Test {
protected:
    // The second process: the settings view on the Hotkeys tab, dictation bound to one key.
    void serveTheWindow()
    {
        QFile::remove(UserDefaults::standardFilePath());
        const auto hotkeys = idleHotkeyManager();
        hotkeys->set(Hotkey(101, {}, Hotkey::Trigger::press, true), HotkeyAction::dictateToggle);
        WindowAccessible::install();
        SettingsSelection selection(Tab::keys);
        QWidget window;
        window.setWindowTitle(QStringLiteral("settings"));
        auto* column = new QVBoxLayout(&window);
        auto* view = new SettingsView(hotkeys.get(), selection);
        column->addWidget(view);
        window.resize(SettingsView::width, 760);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, generousDeadlineMs));
        ASSERT_TRUE(X11Input::focus(window));
        caps = hotkeys->store().hotkey(HotkeyAction::dictateToggle)->displayCaps();
        std::printf("ready %s\n", caps.join(u' ').toUtf8().constData());
        std::fflush(stdout);
        QEventLoop().exec();
    }

    void startTheWindow()
    {
        ASSERT_LE(atspi_init(), 1);
        const QString ready = startAccessibleRerun(settings);
        ASSERT_TRUE(ready.startsWith(QLatin1String("ready "))) << ready.toStdString();
        shownKey = ready.mid(6);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (window = windowOfProcess(settings.processId())) != nullptr; },
            generousDeadlineMs));
    }

    void TearDown() override
    {
        if (settings.state() != QProcess::NotRunning) {
            settings.kill();
            settings.waitForFinished(generousDeadlineMs);
        }
    }

    QProcess settings;
    AtspiRef window;
    QStringList caps;
    QString shownKey;
};

// The pills are page tabs in a page tab list; the Record button of a row, which Tab reaches,
// says the row's current key; nothing inside the window calls itself a frame.
TEST_F(SettingsAccessibilityX11Test, TheTabBarIsATabListAndAHotkeyRowSaysItsKey)
{
    if (isRerun()) {
        serveTheWindow();
        return;
    }
    ASSERT_NO_FATAL_FAILURE(startTheWindow());
    ASSERT_FALSE(shownKey.isEmpty());
    QStringList frames, tabParents;
    QString recordDescription;
    forEachElement(window.get(), [&](AtspiAccessible* element) {
        const AtspiRole role = atspi_accessible_get_role(element, nullptr);
        const QString name = nameOf(element);
        if (element != window.get() && role == ATSPI_ROLE_FRAME)
            frames << name;
        if (role == ATSPI_ROLE_PAGE_TAB) {
            AtspiRef parent(atspi_accessible_get_parent(element, nullptr));
            tabParents << name + u'/' + (parent ? roleNameOf(parent.get()) : QString());
        }
        if (name == QStringLiteral("Record — Dictate, press to start and stop"))
            recordDescription = atspiText(atspi_accessible_get_description(element, nullptr));
    });
    EXPECT_TRUE(frames.isEmpty()) << "frames inside the window: "
                                  << frames.join(QStringLiteral(", ")).toStdString();
    ASSERT_FALSE(tabParents.isEmpty());
    for (const QString& tab : std::as_const(tabParents))
        EXPECT_TRUE(tab.endsWith(QLatin1String("/page tab list"))) << tab.toStdString();
    EXPECT_EQ(recordDescription, shownKey);
}

} // namespace
