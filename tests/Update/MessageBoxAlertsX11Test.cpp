#include "Update/MessageBoxAlerts.h"
#include "support/ModalDialog.h"
#include "support/RootWindowWatch.h"

#include <QMessageBox>
#include <gtest/gtest.h>

using namespace quendle;

namespace {

// A check ends while another program's window is in front; its alert must not open behind it.
TEST(MessageBoxAlertsX11Test, TheAlertAsksToComeToTheFront)
{
    test::RootWindowWatch watch;
    ASSERT_TRUE(watch.isConnected());
    std::optional<test::RootWindowWatch::ClientMessage> request;
    xcb_window_t boxWindow = 0;
    test::whenModalShown([&](QWidget* dialog) {
        boxWindow = xcb_window_t(dialog->winId());
        request = watch.awaitClientMessage("_NET_ACTIVE_WINDOW");
        dialog->close();
    });
    MessageBoxAlerts().message(
        QStringLiteral("You're up to date."), QStringLiteral("Installed version: 0.1.0"));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->window, boxWindow);
    EXPECT_EQ(request->data[0], 1u);
}

} // namespace
