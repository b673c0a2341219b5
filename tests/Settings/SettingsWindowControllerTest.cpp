#include "Settings/SettingsWindowController.h"

#include "Platform/Defaults/UserDefaults.h"
#include "Settings/TabPill.h"
#include "support/IdleHotkeyManager.h"

#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using namespace quendle;
using Tab = SettingsView::Tab;

namespace {

class SettingsWindowControllerTest : public ::testing::Test {
protected:
    // Held by the fixture so that it outlives the controller each test makes from its raw pointer.
    std::unique_ptr<HotkeyManager> hotkeys = test::idleHotkeyManager();
    void SetUp() override { QFile::remove(UserDefaults::standardFilePath()); }
    void TearDown() override { QFile::remove(UserDefaults::standardFilePath()); }

    // Where the window's frame, the window manager's included, lies centred.
    static QPoint centredTopLeft(const QWidget& window)
    {
        QRect frame(QPoint(), window.frameGeometry().size());
        frame.moveCenter(window.screen()->availableGeometry().center());
        return frame.topLeft();
    }

    // Reads the tab from the object name of the content widget. It needs a window, so call it
    // after show(); a missing view or content gives an empty string, which fails the comparison
    // instead of crashing.
    static QString shownTab(const SettingsWindowController& controller)
    {
        const auto* view = controller.window()->findChild<SettingsView*>();
        return view && view->tabContent() ? view->tabContent()->objectName() : QString();
    }
};

TEST_F(SettingsWindowControllerTest, MakesNoWindowUntilShown)
{
    SettingsWindowController controller(hotkeys.get());
    EXPECT_EQ(controller.window(), nullptr);
    EXPECT_EQ(controller.selection().tab(), Tab::general);
}

TEST_F(SettingsWindowControllerTest, FirstShowMakesTheFixedSizeWindowCentredTitledAndActive)
{
    SettingsWindowController controller(hotkeys.get());
    controller.show();
    QWidget* window = controller.window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Quendle Settings");
    EXPECT_EQ(window->size(), QSize(680, 560));
    EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "not resizable";
    EXPECT_TRUE(window->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(window->pos(), centredTopLeft(*window));
    EXPECT_TRUE(QTest::qWaitForWindowActive(window, 5000));
    EXPECT_EQ(shownTab(controller), "general");
}

TEST_F(SettingsWindowControllerTest, ShowOnScreenDoesNotMoveTheWindow)
{
    SettingsWindowController controller(hotkeys.get());
    controller.show();
    controller.window()->move(17, 23);
    controller.show();
    EXPECT_EQ(controller.window()->pos(), QPoint(17, 23));
}

TEST_F(SettingsWindowControllerTest, ClosedWindowComesBackTheSameCentredOnTheTabPickedLast)
{
    SettingsWindowController controller(hotkeys.get());
    controller.show();
    QWidget* window = controller.window();
    const QPointer<QWidget> guard = window;
    controller.selection().setTab(Tab::dictionary);
    // Off centre on purpose: a window that merely kept its place would fail the position check
    // after the next show().
    window->move(5, 5);
    window->close();
    // A window deleted on close goes through a deferred delete, which waits for the event loop.
    // Delivering it here makes the guard null if that happened.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(guard.isNull()) << "closing keeps the window";
    EXPECT_FALSE(window->isVisible());

    controller.show();
    EXPECT_EQ(controller.window(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->pos(), centredTopLeft(*window));
    EXPECT_EQ(controller.selection().tab(), Tab::dictionary);
    EXPECT_EQ(shownTab(controller), "dictionary");
}

TEST_F(SettingsWindowControllerTest, ShowSelectingChangesTheSelectionOnlyWhenItDiffers)
{
    struct Case {
        Tab before;
        std::optional<Tab> requested;
        Tab after;
        int notifications;
    };
    const Case cases[] = {
        { Tab::general, Tab::keys, Tab::keys, 1 },
        { Tab::account, Tab::account, Tab::account, 0 },
        { Tab::dictionary, std::nullopt, Tab::dictionary, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before.rawValue().toStdString());
        SettingsWindowController controller(hotkeys.get());
        controller.selection().setTab(c.before);
        // Made after the setup call to setTab(), so only a change by show() is counted.
        QSignalSpy changes(&controller.selection(), &SettingsSelection::tabChanged);
        QString tabWhenShown;
        controller.show(c.requested);
        EXPECT_EQ(controller.selection().tab(), c.after);
        EXPECT_EQ(changes.count(), c.notifications);
        EXPECT_TRUE(controller.window()->isVisible());
        EXPECT_EQ(shownTab(controller), c.after.rawValue());
    }
}

// The account line of the status menu asks for the Account tab also in own-key mode, where the
// tab bar has no pill for it.
TEST_F(SettingsWindowControllerTest, AccountInOwnKeyModeShowsItsContentWithNoPillHighlighted)
{
    // Stored before the controller exists, so the view is built in own-key mode.
    UserDefaults::standard().setString(QStringLiteral("serviceMode"), QStringLiteral("ownKey"));
    SettingsWindowController controller(hotkeys.get());
    controller.show(Tab::account);
    EXPECT_EQ(shownTab(controller), "account");
    for (const TabPill* pill : controller.window()->findChildren<TabPill*>())
        EXPECT_FALSE(pill->isSelected()) << pill->text().toStdString();
}

} // namespace
