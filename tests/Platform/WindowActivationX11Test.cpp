/*
 * Checks that bringing a window to the front both asks the window manager and really raises the
 * window. The fixture stacks two windows of equal size and place; a test activates the lower one,
 * then a separate watch on the root window reports the request that was sent and the new stacking
 * order.
 */
#include "Platform/Application/WindowActivation.h"
#include "support/FinishTask.h"
#include "support/RootWindowWatch.h"

#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

using namespace quendle;
using quendle::test::RootWindowWatch;

namespace {

class WindowActivationX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(watch.isConnected());
        // The windows are shown one after the other, each exposed before the next, so that the
        // second ends up on top.
        for (QWidget* window : { &target, &cover }) {
            window->setGeometry(100, 100, 300, 200);
            window->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window, test::generousDeadlineMs));
        }
        // Without this starting order, the later checks for a raised target would prove nothing.
        ASSERT_LT(position(target), position(cover)) << "the cover starts above the target";
    }

    // A greater position is nearer the top.
    long position(const QWidget& window) { return watch.stackingPosition(window.winId()); }

    RootWindowWatch watch;
    QWidget target;
    QWidget cover;
};

TEST_F(WindowActivationX11Test, AsksTheWindowManagerWithTheTimeOfTheCausingEvent)
{
    // The number is arbitrary; it must arrive unchanged as the timestamp in data[1].
    WindowActivation::bringToFront(*target.windowHandle(), 123456);
    const auto message = watch.awaitClientMessage("_NET_ACTIVE_WINDOW");
    ASSERT_TRUE(message);
    EXPECT_EQ(message->window, xcb_window_t(target.winId()));
    EXPECT_EQ(message->data[0], 1u) << "the source is an application";
    EXPECT_EQ(message->data[1], 123456u);
    EXPECT_TRUE(watch.isViewable(xcb_window_t(target.winId())));
    EXPECT_GT(position(target), position(cover)) << "raised above the other window";
}

// A second start or a call without an event stamps the request with the server's time of
// that moment, never with 0, which window managers treat as suspect.
TEST_F(WindowActivationX11Test, WithoutAnEventStampsTheRequestWithTheServerTimeOfNow)
{
    // Readings before and after the call enclose the stamp, so neither 0 nor an old time fits
    // between them.
    const quint32 before = watch.serverTime();
    WindowActivation::bringToFront(*target.windowHandle());
    const auto message = watch.awaitClientMessage("_NET_ACTIVE_WINDOW");
    ASSERT_TRUE(message);
    EXPECT_EQ(message->window, xcb_window_t(target.winId()));
    EXPECT_GE(message->data[1], before);
    EXPECT_LE(message->data[1], watch.serverTime());
    EXPECT_GT(position(target), position(cover));
}

TEST_F(WindowActivationX11Test, ServerTimeMovesWithTheServer)
{
    const auto first = WindowActivation::serverTime();
    ASSERT_TRUE(first);
    EXPECT_GT(*first, 0u);
    // Equal is allowed, as both readings may fall within one millisecond.
    EXPECT_GE(watch.serverTime(), *first);
}

} // namespace
