// Every tab of the settings window on the X server, light and dark; saved as pictures for a
// person to look at when QUENDLE_SCREENSHOTS names a folder.
#include "DesignSystem/Palette.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Settings/AccountTab.h"
#include "Settings/SettingsView.h"
#include "Settings/SettingsWindowController.h"
#include "Settings/TabPill.h"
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

// Where a widget lies in a picture of its window.
QRectF inWindow(const QWidget& widget, const QWidget& window)
{
    return QRectF(QRect(widget.mapTo(&window, QPoint()), widget.size()));
}

// Text in the scheme's ink: the stems of the glyphs, whatever the edges blend into.
constexpr int glyphTolerance = 40;

// What the tab's surfaces are filled with: cards, or the sign-in screen's field and button.
QColor surfaceOf(Tab tab)
{
    return tab == Tab::account ? Palette::control() : Palette::group();
}

// The selected pill on its plate with its title in ink, and the tab's surfaces and text in the
// scheme's colours inside the part of the page that shows.
void expectTheTabDrawn(
    const QImage& image, const SettingsView& view, const QWidget& window, Tab tab)
{
    const auto selected = std::find_if(view.pills().begin(), view.pills().end(),
        [](const TabPill* pill) { return pill->isSelected(); });
    ASSERT_NE(selected, view.pills().end());
    EXPECT_EQ((*selected)->text(), tab.title());
    const QRectF pill = inWindow(**selected, window);
    EXPECT_GT(test::shareNear(image, pill, Palette::control()), 0.5) << "the pill's plate";
    EXPECT_GT(test::shareNear(image, pill, Palette::ink(), glyphTolerance), 0.01)
        << "the pill's title";
    const QWidget* content = view.tabContent();
    ASSERT_NE(content, nullptr);
    const QRectF page = inWindow(*content, window) & inWindow(*content->parentWidget(), window);
    EXPECT_GT(test::shareNear(image, page, surfaceOf(tab)), 0.02) << "the tab's surfaces";
    EXPECT_GT(test::shareNear(image, page, Palette::ink(), glyphTolerance), 0) << "its text";
}

TEST(SettingsScreenshotsX11Test, EveryTabDrawsInTheSchemesColours)
{
    QFile::remove(UserDefaults::standardFilePath());
    test::ScopedFakePermissions permissions;
    permissions->accessibilityTrusted = false;
    const auto hotkeys = test::idleHotkeyManager();
    test::bindBothDictationHotkeys(*hotkeys);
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
            const QImage image = window->grab().toImage();
            test::saveScreenshotWhenAsked(*window,
                QStringLiteral("settings-%1-%2").arg(tab.rawValue(), dark ? "dark" : "light"));
            const auto* view = window->findChild<SettingsView*>();
            ASSERT_NE(view, nullptr);
            expectTheTabDrawn(image, *view, *window, tab);
            window->close();
        }
    }
}

} // namespace

namespace {

class SignedInAccountScreenshotX11Test : public test::AccountFixture {
protected:
    SignedInAccountScreenshotX11Test()
        : AccountFixture(QStringLiteral("token-a"))
    {
    }
};

// The signed-in account, which the window's own session (signed out in a test) never shows.
TEST_F(SignedInAccountScreenshotX11Test, TheSignedInAccountDrawsInTheSchemesColours)
{
    const qint64 until = clock.wallNow().addDays(9).toMSecsSinceEpoch();
    const QByteArray body = R"({"email":"ada@example.com","monthly_usage":{"seconds_used":5400,)"
                            R"("resets_at":1900000000000},"transcription":{"mode":"on_device",)"
                            R"("prepare_on_device":false,"until":)"
        + QByteArray::number(until) + "}}";
    for (const bool dark : { false, true }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        test::ScopedColorScheme scheme(dark);
        for (int i = 0; i < 3; ++i)
            service.enqueue(
                QStringLiteral("/v1/account"), test::FakeQuendleService::Answer::json(200, body));
        QWidget window;
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, Palette::window());
        window.setPalette(palette);
        window.setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(24, 20, 24, 24);
        auto* tab = new AccountTab(session);
        layout->addWidget(tab);
        window.resize(680, 420);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, test::generousDeadlineMs));
        ASSERT_TRUE(QTest::qWaitFor([&] { return tab->content() == AccountTab::Content::signedIn; },
            test::generousDeadlineMs));
        const QImage image = window.grab().toImage();
        test::saveScreenshotWhenAsked(
            window, QStringLiteral("settings-account-signed-in-%1").arg(dark ? "dark" : "light"));
        // The identity card, its avatar and the address in the scheme's colours.
        const auto* identity = tab->findChild<QWidget*>(QStringLiteral("identity"));
        const auto* email = tab->findChild<QWidget*>(QStringLiteral("email"));
        ASSERT_TRUE(identity && email);
        const QRectF card = inWindow(*identity, window);
        EXPECT_GT(test::shareNear(image, card, Palette::group()), 0.5) << "the card";
        EXPECT_GT(
            test::shareNear(image, card, test::over(Palette::selection(), Palette::group())), 0.01)
            << "the avatar";
        EXPECT_GT(
            test::shareNear(image, inWindow(*email, window), Palette::ink(), glyphTolerance), 0.01)
            << "the address";
    }
}

} // namespace
