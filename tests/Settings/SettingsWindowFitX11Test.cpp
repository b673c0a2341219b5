// The settings window on screens smaller than it: a laptop's 1024×600, a 1920×1080 screen at
// scale 2, a screen that shrinks while the window is open, and a window left partly off the
// screen that is asked for again. Each on an X server of the test's own, managed by openbox.
#include "Platform/Defaults/UserDefaults.h"
#include "Settings/SettingsView.h"
#include "Settings/SettingsWindowController.h"
#include "support/FinishTask.h"
#include "support/IdleHotkeyManager.h"
#include "support/RerunTest.h"
#include "support/Screenshots.h"
#include "support/WindowManager.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

using namespace quendle;
using Tab = SettingsView::Tab;

namespace {

std::string rectText(const QRect& rect)
{
    return QStringLiteral("%1×%2+%3+%4")
        .arg(rect.width())
        .arg(rect.height())
        .arg(rect.x())
        .arg(rect.y())
        .toStdString();
}

struct Desktop {
    QSize screen;
    const char* scale;
};

// In the test's own process, runs the test again on each desktop and answers false; in such a
// run, true.
bool onEach(std::initializer_list<Desktop> desktops)
{
    if (test::isRerun())
        return true;
    for (const Desktop& desktop : desktops) {
        const QString name = QStringLiteral("%1x%2 at scale %3")
                                 .arg(desktop.screen.width())
                                 .arg(desktop.screen.height())
                                 .arg(QLatin1String(desktop.scale));
        SCOPED_TRACE(name.toStdString());
        test::PrivateDesktop own(desktop.screen);
        EXPECT_TRUE(own.isReady());
        const test::Rerun rerun = test::rerunCurrentTest(
            { QStringLiteral("env"), QStringLiteral("DISPLAY=") + own.display(),
                QStringLiteral("QT_SCALE_FACTOR=") + QLatin1String(desktop.scale) });
        EXPECT_TRUE(rerun.passed()) << rerun.output.toStdString();
    }
    return false;
}

class SettingsWindowFitX11Test : public ::testing::Test {
protected:
    void SetUp() override { QFile::remove(UserDefaults::standardFilePath()); }

    void show(Tab tab)
    {
        UserDefaults::standard().setString(QStringLiteral("serviceMode"),
            tab == Tab::model ? QStringLiteral("ownKey") : QStringLiteral("service"));
        controller.show(tab);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window(), test::generousDeadlineMs));
    }
    QWidget& window() { return *controller.window(); }
    QRect available() { return window().screen()->availableGeometry(); }
    // Once the window manager framed and placed it: the whole frame inside the free area.
    void expectOnTheScreen()
    {
        EXPECT_TRUE(test::spinUntil([&] { return available().contains(window().frameGeometry()); }))
            << "the window is at " << rectText(window().frameGeometry()) << " on "
            << rectText(available());
    }

    std::unique_ptr<HotkeyManager> hotkeys = test::idleHotkeyManager();
    SettingsWindowController controller { hotkeys.get() };
};

// Every control a person can tab to is on the screen once the page scrolls to it, the
// indicator choices too.
TEST_F(SettingsWindowFitX11Test, OnASmallOrScaledScreenEveryControlCanBeScrolledOntoTheScreen)
{
    if (!onEach({ { QSize(1024, 600), "1" }, { QSize(1920, 1080), "2" } }))
        return;
    for (const Tab tab : Tab::allCases()) {
        SCOPED_TRACE(tab.rawValue().toStdString());
        show(tab);
        expectOnTheScreen();
        test::saveScreenAreaWhenAsked(QRect(QPoint(), window().screen()->size()),
            QStringLiteral("settings-fit-%1-scale-%2")
                .arg(tab.rawValue(), qEnvironmentVariable("QT_SCALE_FACTOR")));
        int seen = 0;
        for (QWidget* control : window().findChildren<QWidget*>()) {
            if (!(control->focusPolicy() & Qt::TabFocus) || !control->isVisibleTo(&window())
                || control->width() < 2)
                continue;
            ++seen;
            for (QWidget* up = control->parentWidget(); up; up = up->parentWidget()) {
                if (auto* scroll = qobject_cast<QScrollArea*>(up))
                    scroll->ensureWidgetVisible(control, 0, 0);
            }
            QApplication::processEvents();
            const QRect global(control->mapToGlobal(QPoint()), control->size());
            EXPECT_TRUE(available().contains(global))
                << control->metaObject()->className() << " "
                << control->accessibleName().toStdString() << " at " << rectText(global);
        }
        EXPECT_GT(seen, 0);
    }
}

// The screen goes from 1920×1080 to 1024×600 (xrandr) while the window shows in its middle.
TEST_F(SettingsWindowFitX11Test, WhenTheScreenShrinksTheWindowComesAlongOntoIt)
{
    if (!onEach({ { QSize(1920, 1080), "1" } }))
        return;
    show(Tab::general);
    expectOnTheScreen();
    // The mode stays while this process, a client of the server, stays connected.
    for (const QStringList& arguments : { QStringList { "--newmode", "1024x600", "49", "1024",
                                              "1072", "1176", "1328", "600", "603", "613", "624" },
             QStringList { "--addmode", "screen", "1024x600" },
             QStringList { "--output", "screen", "--mode", "1024x600" } }) {
        QProcess xrandr;
        xrandr.setProcessChannelMode(QProcess::MergedChannels);
        xrandr.start(QStringLiteral("xrandr"), arguments);
        ASSERT_TRUE(xrandr.waitForFinished(test::generousDeadlineMs));
        ASSERT_EQ(xrandr.exitCode(), 0) << xrandr.readAll().toStdString();
    }
    ASSERT_TRUE(test::spinUntil([&] { return available().width() == 1024; }))
        << "the screen is " << rectText(available());
    expectOnTheScreen();
}

// Left mostly below and right of the screen's edge, the window is asked for again, as a second
// start of the program does.
TEST_F(SettingsWindowFitX11Test, ShownAgainAWindowOffTheScreenComesBackOntoIt)
{
    if (!onEach({ { QSize(1280, 800), "1" } }))
        return;
    show(Tab::general);
    expectOnTheScreen();
    const QPoint outside = available().bottomRight() - QPoint(120, 90);
    window().move(outside);
    ASSERT_TRUE(test::spinUntil([&] { return window().frameGeometry().topLeft() == outside; }))
        << "the window manager kept it at " << rectText(window().frameGeometry());
    controller.show();
    expectOnTheScreen();
}

} // namespace
