// Every tab of the settings window on the X server, light and dark, kept as pictures under the
// build folder (screenshots/) for a person to look at.
#include "DesignSystem/Palette.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Settings/SettingsView.h"
#include "Settings/SettingsWindowController.h"
#include "fakes/FakePermissionsBackend.h"
#include "fakes/FixedColorScheme.h"
#include "support/IdleHotkeyManager.h"
#include "support/Pixels.h"

#include <QDir>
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
    const QString folder = QStringLiteral(QUENDLE_BINARY_DIR "/screenshots");
    QDir().mkpath(folder);
    for (const bool dark : { false, true }) {
        test::ScopedColorScheme scheme(dark);
        SettingsWindowController controller(hotkeys.get());
        for (const Tab tab : Tab::allCases()) {
            SCOPED_TRACE(tab.rawValue().toStdString() + (dark ? " dark" : " light"));
            UserDefaults::standard().setString(QStringLiteral("serviceMode"),
                tab == Tab::model ? QStringLiteral("ownKey") : QStringLiteral("service"));
            controller.show(tab);
            QWidget* window = controller.window();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 5000));
            QTest::qWait(50);
            const QImage image = window->grab().toImage();
            image.save(QStringLiteral("%1/settings-%2-%3.png")
                           .arg(folder, tab.rawValue(), dark ? "dark" : "light"));
            EXPECT_TRUE(test::colourNear(test::pixelAt(image, 4, 4), Palette::titleBar()));
            EXPECT_TRUE(
                test::colourNear(test::pixelAt(image, 4, image.height() - 4), Palette::window()));
            window->close();
        }
    }
}

} // namespace
