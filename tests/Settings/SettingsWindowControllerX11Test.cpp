/*
 * Checks on an X11 display that show() brings the settings window to the front, both on the first
 * call and when another window covers it. RootWindowWatch waits for the _NET_ACTIVE_WINDOW message
 * and reads the stacking order, so the test sees the request as well as its effect. A higher
 * stacking position means nearer the front.
 */
#include "Settings/SettingsWindowController.h"
#include "support/FinishTask.h"
#include "support/IdleHotkeyManager.h"
#include "support/RootWindowWatch.h"

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using namespace quendle;
using quendle::test::RootWindowWatch;

namespace {

long position(RootWindowWatch& watch, const QWidget& window)
{
    return watch.stackingPosition(window.winId());
}

// Opened from a hotkey while another program's window is in front, the settings window still
// comes up in front: the window manager is asked the standard way.
TEST(SettingsWindowControllerX11Test, ShowBringsTheSameWindowInFrontOfOthersEachTime)
{
    RootWindowWatch watch;
    ASSERT_TRUE(watch.isConnected());
    const auto hotkeys = test::idleHotkeyManager();
    SettingsWindowController controller(hotkeys.get());
    controller.show();
    QWidget* window = controller.window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, test::generousDeadlineMs));
    const auto first = watch.awaitClientMessage("_NET_ACTIVE_WINDOW");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->window, xcb_window_t(window->winId()));

    QWidget cover;
    cover.setGeometry(window->geometry());
    cover.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cover, test::generousDeadlineMs));
    // Without this the later stacking comparison could pass although the cover was never in front.
    ASSERT_LT(position(watch, *window), position(watch, cover));
    // Taken before the second show(), which must raise the window without moving it.
    const QPoint placed = window->pos();

    controller.show();
    const auto second = watch.awaitClientMessage("_NET_ACTIVE_WINDOW");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->window, xcb_window_t(window->winId()));
    EXPECT_EQ(controller.window(), window);
    EXPECT_TRUE(watch.isViewable(xcb_window_t(window->winId())));
    EXPECT_GT(position(watch, *window), position(watch, cover));
    EXPECT_EQ(window->pos(), placed);
}

} // namespace
