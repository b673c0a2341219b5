// Every tab of the settings window on the X server, light and dark; saved as pictures for a
// person to look at when QUENDLE_SCREENSHOTS names a folder.
#include "DesignSystem/Palette.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Settings/AccountTab.h"
#include "Settings/SettingsView.h"
#include "Settings/SettingsWindowController.h"
#include "fakes/FakePermissionsBackend.h"
#include "fakes/FixedColorScheme.h"
#include "support/AccountFixture.h"
#include "support/FinishTask.h"
#include "support/IdleHotkeyManager.h"
#include "support/Pixels.h"
#include "support/Screenshots.h"

#include <QFile>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

using namespace quendle;
using Tab = SettingsView::Tab;

namespace {

TEST(SettingsScreenshotsX11Test, EveryTabDrawsInTheSchemesColours)
{
    // Starts from default settings, so values left by another test do not show up in the pictures.
    QFile::remove(UserDefaults::standardFilePath());
    test::ScopedFakePermissions permissions;
    // Leaves one permission missing, so the Permissions tab has a row with something to grant.
    permissions->accessibilityTrusted = false;
    // The controllers below get a plain pointer to this manager, so it has to outlive them.
    const auto hotkeys = test::idleHotkeyManager();
    // One shortcut of each sort, a key that is pressed and a modifier tapped twice, so the Hotkeys
    // tab has both to draw.
    hotkeys->set(Hotkey(100, {}, Hotkey::Trigger::press, true), HotkeyAction::dictatePushToTalk);
    hotkeys->set(Hotkey(std::nullopt, { { ModifierKey::Kind::option, ModifierKey::Side::right } },
                     Hotkey::Trigger::doubleTap, false, true),
        HotkeyAction::dictateToggle);
    for (const bool dark : { false, true }) {
        // Set before the controller is built and undone after it is gone, so the window lives in
        // one scheme only.
        test::ScopedColorScheme scheme(dark);
        SettingsWindowController controller(hotkeys.get());
        for (const Tab tab : Tab::allCases()) {
            SCOPED_TRACE(tab.rawValue().toStdString() + (dark ? " dark" : " light"));
            // No mode shows every tab: Model has a pill only with "ownKey", Account only with
            // "service". The mode must be stored before show(), because the tab bar reads it when
            // it appears.
            UserDefaults::standard().setString(QStringLiteral("serviceMode"),
                tab == Tab::model ? QStringLiteral("ownKey") : QStringLiteral("service"));
            controller.show(tab);
            QWidget* window = controller.window();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window, test::generousDeadlineMs));
            const QImage image = window->grab().toImage();
            test::saveScreenshotWhenAsked(*window,
                QStringLiteral("settings-%1-%2").arg(tab.rawValue(), dark ? "dark" : "light"));
            // Both points lie four pixels from the left edge, clear of text and controls: one in
            // the title bar, the other at the bottom of the page.
            EXPECT_TRUE(test::colourNear(test::pixelAt(image, 4, 4), Palette::titleBar()));
            EXPECT_TRUE(
                test::colourNear(test::pixelAt(image, 4, image.height() - 4), Palette::window()));
            // Without closing, the next show() would find the window still open and the tab bar
            // would keep the pills of the old mode.
            window->close();
        }
    }
}

} // namespace

namespace {

class SignedInAccountScreenshotX11Test : public test::AccountFixture {
protected:
    // Hands the fixture a token, so its session can load an account.
    SignedInAccountScreenshotX11Test()
        : AccountFixture(QStringLiteral("token-a"))
    {
    }
};

// The signed-in account, which the window's own session (signed out in a test) never shows.
TEST_F(SignedInAccountScreenshotX11Test, TheSignedInAccountDrawsInTheSchemesColours)
{
    // Nine days after the fixture's own clock, in milliseconds like the other time in the body.
    const qint64 until = clock.wallNow().addDays(9).toMSecsSinceEpoch();
    const QByteArray body = R"({"email":"ada@example.com","monthly_usage":{"seconds_used":5400,)"
                            R"("resets_at":1900000000000},"transcription":{"mode":"on_device",)"
                            R"("prepare_on_device":false,"until":)"
        + QByteArray::number(until) + "}}";
    for (const bool dark : { false, true }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        test::ScopedColorScheme scheme(dark);
        // Three equal answers, so repeated requests in one round still get this account.
        for (int i = 0; i < 3; ++i)
            service.enqueue(
                QStringLiteral("/v1/account"), test::FakeQuendleService::Answer::json(200, body));
        QWidget window;
        QPalette palette = window.palette();
        // A bare widget does not use the application's own palette colours, so the background is
        // set and filled by hand. The pixel check at the end relies on it.
        palette.setColor(QPalette::Window, Palette::window());
        window.setPalette(palette);
        window.setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(&window);
        // The margins keep the tab away from the corner where that pixel is taken.
        layout->setContentsMargins(24, 20, 24, 24);
        auto* tab = new AccountTab(session);
        layout->addWidget(tab);
        window.resize(680, 420);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, test::generousDeadlineMs));
        // The account arrives only after the window is up; a picture taken earlier would show the
        // tab without it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return tab->content() == AccountTab::Content::signedIn; },
            test::generousDeadlineMs));
        const QImage image = window.grab().toImage();
        test::saveScreenshotWhenAsked(
            window, QStringLiteral("settings-account-signed-in-%1").arg(dark ? "dark" : "light"));
        EXPECT_TRUE(test::colourNear(test::pixelAt(image, 4, 4), Palette::window()));
    }
}

} // namespace
