// Every tab of the settings window on the X server, light and dark; saved as pictures for a
// person to look at when QUENDLE_SCREENSHOTS names a folder.
#include "DesignSystem/Palette.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Settings/SettingsView.h"
#include "Settings/SettingsWindowController.h"
#include "fakes/FakePermissionsBackend.h"
#include "fakes/FixedColorScheme.h"
#include "support/FinishTask.h"
#include "support/IdleHotkeyManager.h"
#include "support/Pixels.h"
#include "support/Screenshots.h"

#include <QFile>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using namespace quendle;
using Tab = SettingsView::Tab;

namespace {

TEST(SettingsScreenshotsX11Test, EveryTabDrawsInTheSchemesColours)
{
    QFile::remove(UserDefaults::standardFilePath());
    test::ScopedFakePermissions permissions;
    permissions->accessibilityTrusted = false;
    const auto hotkeys = test::idleHotkeyManager();
    hotkeys->set(Hotkey(100, {}, Hotkey::Trigger::press, true), HotkeyAction::dictatePushToTalk);
    hotkeys->set(Hotkey(std::nullopt, { { ModifierKey::Kind::option, ModifierKey::Side::right } },
                     Hotkey::Trigger::doubleTap, false, true),
        HotkeyAction::dictateToggle);
    for (const bool dark : { false, true }) {
        test::ScopedColorScheme scheme(dark);
        SettingsWindowController controller(hotkeys.get());
        for (const Tab tab : Tab::allCases()) {
            SCOPED_TRACE(tab.rawValue().toStdString() + (dark ? " dark" : " light"));
            UserDefaults::standard().setString(QStringLiteral("serviceMode"),
                tab == Tab::model ? QStringLiteral("ownKey") : QStringLiteral("service"));
            controller.show(tab);
            QWidget* window = controller.window();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window, test::generousDeadlineMs));
            QTest::qWait(50);
            const QImage image = window->grab().toImage();
            test::saveScreenshotWhenAsked(*window,
                QStringLiteral("settings-%1-%2").arg(tab.rawValue(), dark ? "dark" : "light"));
            EXPECT_TRUE(test::colourNear(test::pixelAt(image, 4, 4), Palette::titleBar()));
            EXPECT_TRUE(
                test::colourNear(test::pixelAt(image, 4, image.height() - 4), Palette::window()));
            window->close();
        }
    }
}

} // namespace
