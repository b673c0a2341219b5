// Every text of the settings window reads against what lies behind it, as the X screen shows it
// under a window manager: on every tab, in either scheme, at start and after the desktop's
// scheme changed while the window was open.
#include "DesignSystem/Palette.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Preferences/Preferences.h"
#include "Settings/SettingsView.h"
#include "Settings/SettingsWindowController.h"
#include "Settings/TabPill.h"
#include "fakes/FakePermissionsBackend.h"
#include "fakes/FixedColorScheme.h"
#include "support/FinishTask.h"
#include "support/IdleHotkeyManager.h"
#include "support/Pixels.h"
#include "support/Screenshots.h"
#include "support/TextContrast.h"
#include "support/WindowManager.h"

#include <QFile>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace quendle;
using Tab = SettingsView::Tab;

namespace {

class SettingsContrastX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(windowManager.isRunning());
        QFile::remove(UserDefaults::standardFilePath());
        permissions->accessibilityTrusted = false;
        Preferences::setSpokenLanguages(SpokenLanguages::make(false, { QStringLiteral("en") }));
        test::bindBothDictationHotkeys(*hotkeys);
    }

    // The tab shown, and the screen showing the window's page in the scheme's colour.
    QWidget& show(Tab tab)
    {
        UserDefaults::standard().setString(QStringLiteral("serviceMode"),
            tab == Tab::model ? QStringLiteral("ownKey") : QStringLiteral("service"));
        controller.show(tab);
        QWidget& window = *controller.window();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window, test::generousDeadlineMs));
        waitUntilShown(window);
        return window;
    }

    // Until the screen shows the page's margin, under the tab bar, in the window colour of this
    // moment's scheme.
    static void waitUntilShown(QWidget& window)
    {
        const QPoint margin = window.mapToGlobal(QPoint(6, SettingsView::titleBarHeight + 8));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const QImage shown
                    = window.screen()->grabWindow(0, margin.x(), margin.y(), 1, 1).toImage();
                return test::colourNear(shown.pixelColor(0, 0), Palette::window(), 2);
            },
            test::generousDeadlineMs))
            << "the page is not drawn in the scheme's colour";
    }

    static void expectEveryTextReadable(QWidget& window, const QString& name)
    {
        SCOPED_TRACE(name.toStdString());
        const test::TextContrast contrast(window);
        test::saveScreenAreaWhenAsked(window.frameGeometry(), name);
        EXPECT_GE(contrast.measured().size(), 4) << "too few texts found to measure";
        EXPECT_TRUE(contrast.unreadable().isEmpty())
            << contrast.unreadable().join(QStringLiteral("\n")).toStdString();
    }

    // The strip behind the tab bar and the scroll bars dark in the dark scheme, light in the
    // light one.
    static void expectChromeInTheScheme(QWidget& window)
    {
        const auto* view = window.findChild<SettingsView*>();
        ASSERT_NE(view, nullptr);
        const QWidget* strip = view->pills().front()->parentWidget()->parentWidget();
        const auto fits
            = [](int lightness) { return Palette::isDark() ? lightness < 90 : lightness > 200; };
        EXPECT_TRUE(fits(test::shownLightness(*strip)))
            << "the tab bar's strip: " << test::shownLightness(*strip);
        for (const QScrollBar* bar : window.findChildren<QScrollBar*>()) {
            if (!bar->isVisible())
                continue;
            EXPECT_TRUE(fits(test::shownLightness(*bar)))
                << "a scroll bar: " << test::shownLightness(*bar);
        }
    }

    test::WindowManager windowManager;
    test::ScopedFakePermissions permissions;
    std::unique_ptr<HotkeyManager> hotkeys = test::idleHotkeyManager();
    // Made first: the window goes before the scheme it was drawn in.
    test::ScopedColorScheme scheme { false };
    SettingsWindowController controller { hotkeys.get() };
};

TEST_F(SettingsContrastX11Test, EveryTextReadsInEitherSchemeAtStartAndAfterASwitch)
{
    for (const bool dark : { false, true }) {
        const QString start = dark ? QStringLiteral("dark") : QStringLiteral("light");
        const QString other = dark ? QStringLiteral("light") : QStringLiteral("dark");
        scheme.setDark(dark);
        for (const Tab tab : Tab::allCases()) {
            QWidget& window = show(tab);
            expectEveryTextReadable(
                window, QStringLiteral("contrast-%1-%2").arg(tab.rawValue(), start));
            expectChromeInTheScheme(window);
            // The desktop's scheme changes while the window is open, and again.
            for (const bool after : { !dark, dark }) {
                scheme.setDark(after);
                waitUntilShown(window);
                expectEveryTextReadable(window,
                    QStringLiteral("contrast-%1-%2-switched-to-%3")
                        .arg(tab.rawValue(), start, after == dark ? start : other));
                expectChromeInTheScheme(window);
            }
        }
    }
}

} // namespace
