// Every tab of the settings window on the X server, light and dark; saved as pictures for a
// person to look at when QUENDLE_SCREENSHOTS names a folder.
#include "DesignSystem/Card.h"
#include "DesignSystem/FieldFrame.h"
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
#include <QLabel>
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

// The colours a text of the scheme is drawn in.
std::vector<QColor> textColours()
{
    return { Palette::ink(), Palette::secondary(), Palette::tertiary(), Palette::link(),
        Palette::success(), Palette::recording(), Palette::warningInk() };
}

// The part of the widget that shows inside the page, in the window's coordinates.
QRectF shownPart(const QWidget& widget, const QWidget& window)
{
    const QRect visible = widget.visibleRegion().boundingRect();
    return QRectF(QRect(widget.mapTo(&window, visible.topLeft()), visible.size()));
}

// What the tab's surfaces are: its cards, or the sign-in screen's fields.
std::vector<const QWidget*> surfacesOf(const QWidget& content, Tab tab)
{
    std::vector<const QWidget*> surfaces;
    for (const QWidget* widget : content.findChildren<QWidget*>()) {
        const bool isSurface = tab == Tab::account
            ? qobject_cast<const FieldFrame*>(widget) != nullptr
            : qobject_cast<const Card*>(widget) != nullptr;
        if (isSurface && widget->isVisible() && !widget->visibleRegion().isEmpty())
            surfaces.push_back(widget);
    }
    return surfaces;
}

// The pixel of the area that stands out most from the given background.
QColor farthestFrom(const QImage& image, const QRectF& area, const QColor& background)
{
    const QRect pixels = area.toAlignedRect() & image.rect();
    QColor farthest = background;
    int most = -1;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            const int distance = std::abs(pixel.red() - background.red())
                + std::abs(pixel.green() - background.green())
                + std::abs(pixel.blue() - background.blue());
            if (distance > most) {
                most = distance;
                farthest = pixel;
            }
        }
    return farthest;
}

// The selected pill on its plate with its title in ink; each surface of the tab that shows
// filled in the scheme's colour where its content leaves it bare (the language and indicator
// tiles cover more than half of theirs); each label of the page drawn in its own colour of the
// scheme.
void expectTheTabDrawn(
    const QImage& image, const SettingsView& view, const QWidget& window, Tab tab)
{
    const auto selected = std::find_if(view.pills().begin(), view.pills().end(),
        [](const TabPill* pill) { return pill->isSelected(); });
    ASSERT_NE(selected, view.pills().end());
    EXPECT_EQ((*selected)->text(), tab.title());
    const QRectF pill = inWindow(**selected, window);
    EXPECT_GT(test::shareNear(image, pill, Palette::control()), 0.5) << "the pill's plate";
    EXPECT_TRUE(test::colourNear(
        farthestFrom(image, pill, Palette::control()), Palette::ink(), glyphTolerance))
        << "the pill's title";
    const QWidget* content = view.tabContent();
    ASSERT_NE(content, nullptr);
    const auto surfaces = surfacesOf(*content, tab);
    EXPECT_FALSE(surfaces.empty());
    for (const QWidget* surface : surfaces)
        EXPECT_GT(test::shareNear(image, shownPart(*surface, window),
                      tab == Tab::account ? Palette::control() : Palette::group()),
            0.3)
            << "a surface at " << surface->mapTo(&window, QPoint()).y();
    int labels = 0;
    const std::vector<QColor> colours = textColours();
    for (const QLabel* label : content->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().trimmed().isEmpty()
            || label->visibleRegion().isEmpty() || !label->isEnabled())
            continue;
        ++labels;
        const QRectF area = shownPart(*label, window);
        const QColor background = test::pixelAt(image, area.left(), area.top());
        const QColor drawn = farthestFrom(image, area, background);
        EXPECT_TRUE(std::any_of(colours.begin(), colours.end(),
            [&](const QColor& colour) { return test::colourNear(drawn, colour, glyphTolerance); }))
            << "\"" << label->text().toStdString() << "\" in " << drawn.name().toStdString();
    }
    EXPECT_GT(labels, 0);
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
    // Hands the fixture a token, so its session can load an account.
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
