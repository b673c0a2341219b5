#include "Settings/SettingsView.h"

#include "DesignSystem/Palette.h"
#include "Onboarding/SignInView.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Settings/AccountTab.h"
#include "Settings/SettingsSelection.h"
#include "Settings/TabPill.h"
#include "fakes/FixedColorScheme.h"
#include "support/IdleHotkeyManager.h"
#include "support/Pixels.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

using namespace quendle;
using Tab = SettingsView::Tab;

namespace {

class SettingsViewTest : public ::testing::Test {
protected:
    // The views keep working with a plain pointer to it, so it belongs to the fixture and outlives
    // every view made in a test.
    std::unique_ptr<HotkeyManager> hotkeys = test::idleHotkeyManager();
    void SetUp() override { QFile::remove(UserDefaults::standardFilePath()); }
    void TearDown() override { QFile::remove(UserDefaults::standardFilePath()); }

    // Takes any text, so tests can also store modes that do not exist.
    static void storeServiceMode(const QString& raw)
    {
        UserDefaults::standard().setString(QStringLiteral("serviceMode"), raw);
    }

    static QStringList pillTitles(const SettingsView& view)
    {
        QStringList titles;
        for (const TabPill* pill : view.pills())
            titles << pill->text();
        return titles;
    }

    // Returns a list, so a test notices both a missing highlight and a second one.
    static QStringList selectedPills(const SettingsView& view)
    {
        QStringList selected;
        for (const TabPill* pill : view.pills()) {
            if (pill->isSelected())
                selected << pill->objectName();
        }
        return selected;
    }

    // Shown as the window that takes the keys.
    static void showActive(SettingsView& view)
    {
        view.show();
        view.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    }

    // Gives null for a tab that has no pill in the current mode, so only ask for a visible one
    // before clicking.
    static TabPill* pill(const SettingsView& view, const QString& raw)
    {
        for (TabPill* pill : view.pills()) {
            if (pill->objectName() == raw)
                return pill;
        }
        return nullptr;
    }
};

TEST_F(SettingsViewTest, TabsKeepTheirRawValuesTitlesAndOrder)
{
    struct Case {
        Tab tab;
        const char* raw;
        const char* title;
    };
    // Raw values and titles differ for two tabs: "keys" is shown as Hotkeys and "dictionary" as
    // Vocabulary. A title can be reworded, but a raw value is what fromRaw() has to recognise.
    const Case cases[] = {
        { Tab::general, "general", "General" },
        { Tab::keys, "keys", "Hotkeys" },
        { Tab::model, "model", "Model" },
        { Tab::dictionary, "dictionary", "Vocabulary" },
        { Tab::permissions, "permissions", "Permissions" },
        { Tab::account, "account", "Account" },
    };
    // The loop uses the table's indexes on allCases(), so a difference in length has to stop the
    // test first.
    ASSERT_EQ(Tab::allCases().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].raw);
        EXPECT_EQ(Tab::allCases()[i], cases[i].tab);
        EXPECT_EQ(cases[i].tab.rawValue(), QLatin1String(cases[i].raw));
        EXPECT_EQ(cases[i].tab.title(), QLatin1String(cases[i].title));
        EXPECT_EQ(Tab::fromRaw(QLatin1String(cases[i].raw)), std::optional<Tab>(cases[i].tab));
    }
    // fromRaw() takes exact raw values only. Titles, other capitals and stray spaces all give
    // nothing.
    for (const char* other : { "", "General", "Keys", "vocabulary", " account", "model " })
        EXPECT_EQ(Tab::fromRaw(QLatin1String(other)), std::nullopt) << other;
}

TEST_F(SettingsViewTest, VisibleTabsFollowTheStoredServiceMode)
{
    // The two lists differ in one tab each, Model here and Account below; the shared tabs keep
    // their order.
    const std::vector<Tab> ownKey { Tab::general, Tab::keys, Tab::model, Tab::dictionary,
        Tab::permissions };
    const std::vector<Tab> service { Tab::general, Tab::keys, Tab::dictionary, Tab::permissions,
        Tab::account };
    EXPECT_EQ(Tab::visible(), service) << "nothing stored";
    struct Case {
        const char* stored;
        const std::vector<Tab>& expected;
    };
    // Only the exact text "ownKey" switches the list. "OwnKey" and an empty text are treated like
    // no stored mode at all.
    for (const Case& c : { Case { "ownKey", ownKey }, Case { "service", service },
             Case { "OwnKey", service }, Case { "", service } }) {
        storeServiceMode(QLatin1String(c.stored));
        EXPECT_EQ(Tab::visible(), c.expected) << c.stored;
    }
}

TEST_F(SettingsViewTest, TabBarShowsOnePillPerVisibleTabWithTheSelectedOneHighlighted)
{
    SettingsSelection selection(Tab::dictionary);
    {
        // This view goes away with its block, before the mode changes. The next one reads the new
        // mode while it is being built, without ever being shown.
        SettingsView view(hotkeys.get(), selection);
        EXPECT_EQ(pillTitles(view),
            QStringList({ "General", "Hotkeys", "Vocabulary", "Permissions", "Account" }));
        EXPECT_EQ(selectedPills(view), QStringList({ "dictionary" }));
    }
    storeServiceMode(QStringLiteral("ownKey"));
    SettingsView view(hotkeys.get(), selection);
    EXPECT_EQ(pillTitles(view),
        QStringList({ "General", "Hotkeys", "Model", "Vocabulary", "Permissions" }));
}

// The tab bar does not watch the mode; it reads it again when the window comes back.
TEST_F(SettingsViewTest, TabBarReadsTheModeAgainWhenShownAgain)
{
    SettingsSelection selection;
    SettingsView view(hotkeys.get(), selection);
    view.show();
    storeServiceMode(QStringLiteral("ownKey"));
    // The mode has changed, but the open window still has its old pills.
    EXPECT_TRUE(pillTitles(view).contains("Account"));
    view.hide();
    view.show();
    EXPECT_EQ(pillTitles(view),
        QStringList({ "General", "Hotkeys", "Model", "Vocabulary", "Permissions" }));
    // New pills were made, and the selection, which lives outside the view, is highlighted among
    // them again.
    EXPECT_EQ(selectedPills(view), QStringList({ "general" }));
}

TEST_F(SettingsViewTest, ClickingAPillSelectsItsTabAndShowsItsContent)
{
    SettingsSelection selection;
    SettingsView view(hotkeys.get(), selection);
    view.resize(680, 500);
    view.show();
    ASSERT_EQ(view.tabContent()->objectName(), "general");

    QTest::mouseClick(pill(view, "permissions"), Qt::LeftButton);
    EXPECT_EQ(selection.tab(), Tab::permissions);
    EXPECT_EQ(selectedPills(view), QStringList({ "permissions" }));
    EXPECT_EQ(view.tabContent()->objectName(), "permissions");
    EXPECT_TRUE(view.tabContent()->isVisible());

    // Created after the first click, so it counts only what the second one causes.
    QSignalSpy changes(&selection, &SettingsSelection::tabChanged);
    QTest::mouseClick(pill(view, "permissions"), Qt::LeftButton);
    EXPECT_EQ(changes.count(), 0) << "the selected pill assigns nothing";
}

// Switching tabs discards the previous view, so returning to a tab builds it afresh.
TEST_F(SettingsViewTest, EachSelectionBuildsTheTabViewAfresh)
{
    SettingsSelection selection;
    SettingsView view(hotkeys.get(), selection);
    // A QPointer turns null when its widget is deleted, which shows that the old page is gone and
    // not just hidden.
    const QPointer<QWidget> first = view.tabContent();
    selection.setTab(Tab::keys);
    selection.setTab(Tab::general);
    // Widgets given to deleteLater() wait for the event loop, which does not run in this test, so
    // their deletion is delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(view.tabContent()->objectName(), "general");
    EXPECT_EQ(view.findChildren<QWidget*>("keys", Qt::FindChildrenRecursively).size(), 1)
        << "only the Hotkeys pill, no view of the tab left behind";
}

TEST_F(SettingsViewTest, AHiddenTabIsStillShownWithNoPillHighlighted)
{
    storeServiceMode(QStringLiteral("ownKey"));
    // Account has no pill in this mode, yet its page must be built all the same.
    SettingsSelection selection(Tab::account);
    SettingsView view(hotkeys.get(), selection);
    EXPECT_EQ(view.tabContent()->objectName(), "account");
    EXPECT_TRUE(selectedPills(view).isEmpty());
    EXPECT_EQ(selection.tab(), Tab::account) << "nothing moves the selection back";
}

// The sign-in screen reaches 8 points beyond the other tabs' content on either side; everything
// else on the Account tab lines up with the other tabs.
TEST_F(SettingsViewTest, TheSignInScreenReachesEightPointsBeyondTheContentOnEitherSide)
{
    SettingsSelection selection(Tab::general);
    SettingsView view(hotkeys.get(), selection);
    // Tall enough for the whole General tab: no scroll bar takes from the width.
    view.resize(SettingsView::width, 1600);
    view.show();
    QApplication::processEvents();
    const QRect content(view.tabContent()->mapTo(&view, QPoint()), view.tabContent()->size());
    EXPECT_EQ(content.left(), 24);
    EXPECT_EQ(content.width(), SettingsView::width - 48);

    selection.setTab(Tab::account);
    QApplication::processEvents();
    auto* tab = qobject_cast<AccountTab*>(view.tabContent());
    ASSERT_TRUE(tab);
    ASSERT_EQ(tab->content(), AccountTab::Content::signIn);
    SignInView* signIn = tab->signInView();
    ASSERT_TRUE(signIn);
    const QRect screen(signIn->mapTo(&view, QPoint()), signIn->size());
    EXPECT_EQ(screen.left(), content.left() - 8);
    EXPECT_EQ(screen.width(), content.width() + 16);
}

TEST_F(SettingsViewTest, SelectionNotifiesOnlyWhenTheTabChanges)
{
    SettingsSelection selection;
    EXPECT_EQ(selection.tab(), Tab::general);
    QSignalSpy changes(&selection, &SettingsSelection::tabChanged);
    selection.setTab(Tab::general);
    EXPECT_EQ(changes.count(), 0);
    selection.setTab(Tab::account);
    // The repeat must stay silent: two calls for the same tab give one signal in total.
    selection.setTab(Tab::account);
    EXPECT_EQ(changes.count(), 1);
    // Reads the tab by name through Qt's property system, so the name and the type are checked
    // along with the value.
    EXPECT_EQ(selection.property("tab").value<Tab>(), Tab::account);
}

TEST_F(SettingsViewTest, OnlyTheSelectedPillReportsItselfSelectedToAssistiveTechnology)
{
    SettingsSelection selection(Tab::keys);
    SettingsView view(hotkeys.get(), selection);
    view.show();
    QAccessibleInterface* keys = QAccessible::queryAccessibleInterface(pill(view, "keys"));
    QAccessibleInterface* general = QAccessible::queryAccessibleInterface(pill(view, "general"));
    ASSERT_TRUE(keys && general);
    // The role is that of a page tab, not of a button, and the name is the visible title instead
    // of the raw value.
    EXPECT_EQ(keys->role(), QAccessible::PageTab);
    EXPECT_EQ(keys->text(QAccessible::Name), "Hotkeys");
    EXPECT_TRUE(keys->state().selected);
    EXPECT_FALSE(general->state().selected);
}

// Tab leaves the tab bar for the page's first control, with no stop on the page's frame.
TEST_F(SettingsViewTest, TabGoesFromTheTabBarToThePagesFirstControl)
{
    SettingsSelection selection(Tab::general);
    SettingsView view(hotkeys.get(), selection);
    ASSERT_NO_FATAL_FAILURE(showActive(view));
    TabPill* last = view.pills().back();
    last->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(last->hasFocus());
    QTest::keyClick(last, Qt::Key_Tab);
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_TRUE(view.tabContent()->isAncestorOf(focused)) << focused->metaObject()->className();
}

// A tab chosen with the keyboard keeps the focus on its pill, so the next key goes on from there.
TEST_F(SettingsViewTest, APillChosenWithTheKeyboardKeepsTheFocus)
{
    SettingsSelection selection(Tab::general);
    SettingsView view(hotkeys.get(), selection);
    ASSERT_NO_FATAL_FAILURE(showActive(view));
    for (const char* raw : { "dictionary", "keys" }) {
        TabPill* chosen = pill(view, raw);
        ASSERT_TRUE(chosen) << raw;
        chosen->setFocus(Qt::TabFocusReason);
        QTest::keyClick(chosen, Qt::Key_Space);
        EXPECT_EQ(selection.tab().rawValue(), QString::fromLatin1(raw));
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr) << raw;
        EXPECT_EQ(focused->objectName(), QString::fromLatin1(raw));
    }
}

TEST_F(SettingsViewTest, TitleBarAndSelectedPillAreDrawnInTheirPaletteColours)
{
    // Fixes the light scheme before the view is built, so the drawn colours and those asked from
    // Palette below belong together.
    test::ScopedColorScheme scheme(false);
    SettingsSelection selection(Tab::keys);
    SettingsView view(hotkeys.get(), selection);
    view.resize(680, 300);
    view.show();
    const QImage image = view.grab().toImage();
    EXPECT_TRUE(test::colourNear(test::pixelAt(image, 4, 4), Palette::titleBar()));
    // Between the title bar above and the page below lies a thin line. Its colour is translucent,
    // so the expected value is mixed with the window colour first.
    EXPECT_TRUE(test::colourNear(
        test::pixelAt(image, 4, 52.5), test::over(Palette::hairline(), Palette::window())));
    EXPECT_TRUE(test::colourNear(test::pixelAt(image, 4, 120), Palette::window()));

    // Three pixels in from the left edge at half height, which is inside the pill but before its
    // text. The point is mapped to the view because the picture shows the whole view.
    const auto pillPoint = [&](const char* raw) {
        const TabPill* p = pill(view, raw);
        return p->mapTo(&view, QPoint(3, p->height() / 2));
    };
    const QPoint selected = pillPoint("keys");
    const QPoint unselected = pillPoint("general");
    EXPECT_TRUE(
        test::colourNear(test::pixelAt(image, selected.x(), selected.y()), Palette::control()));
    // An unselected pill is tinted with a translucent colour, so the title bar shows through; the
    // selected one above has a solid colour.
    EXPECT_TRUE(test::colourNear(test::pixelAt(image, unselected.x(), unselected.y()),
        test::over(Palette::selection(), Palette::titleBar())));
}

} // namespace
