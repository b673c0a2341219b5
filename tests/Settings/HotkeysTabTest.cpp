#include "Settings/HotkeysTab.h"

#include "DesignSystem/BrenButton.h"
#include "DesignSystem/CheckRow.h"
#include "DesignSystem/InlineWarning.h"
#include "DesignSystem/KeyCap.h"
#include "DesignSystem/NoticeBanner.h"
#include "Hotkeys/HotkeyManager.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Settings/HotkeysTabModel.h"
#include "Settings/SettingsSelection.h"
#include "Settings/SettingsView.h"
#include "fakes/FakePermissionsBackend.h"
#include "support/IdleHotkeyManager.h"

#include <QFile>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using namespace quendle;
using Tab = SettingsView::Tab;

namespace {

class HotkeysTabTest : public ::testing::Test {
protected:
    void SetUp() override { QFile::remove(UserDefaults::standardFilePath()); }

    // Gives null when the view shows another tab, which is why callers assert the result before
    // using it.
    static HotkeysTab* hotkeysTab(SettingsView& view)
    {
        return qobject_cast<HotkeysTab*>(view.tabContent());
    }

    static QStringList texts(const QWidget& root)
    {
        QStringList all;
        for (const QLabel* label : root.findChildren<QLabel*>()) {
            // isVisibleTo() asks whether the label would be seen if the root were shown, so texts
            // hidden inside the row are left out whatever the state of the window around it.
            if (label->isVisibleTo(&root))
                all << label->text();
        }
        return all;
    }

    test::ScopedFakePermissions permissions;
    std::unique_ptr<HotkeyManager> hotkeys = test::idleHotkeyManager();
    // Starts on the keys tab, so a view built from it opens with the hotkeys showing.
    SettingsSelection selection { Tab::keys };
};

TEST_F(HotkeysTabTest, RowsShowTheirBindingOptionsAndWarnings)
{
    permissions->accessibilityTrusted = true;
    // A swallowed modifier on its own, the combination that brings up the swallow warning.
    hotkeys->set(Hotkey(std::nullopt, { { ModifierKey::Kind::option, ModifierKey::Side::left } },
                     Hotkey::Trigger::holdModifier, true, true),
        HotkeyAction::cancel);
    SettingsView view(hotkeys.get(), selection);
    view.show();
    HotkeysTab* tab = hotkeysTab(view);
    ASSERT_TRUE(tab);
    EXPECT_FALSE(tab->findChild<NoticeBanner*>());

    QWidget* unbound = tab->findChild<QWidget*>(QStringLiteral("dictateToggle"));
    ASSERT_TRUE(unbound);
    EXPECT_TRUE(texts(*unbound).contains(QStringLiteral("Not set")));
    // An action without a binding has nothing to clear and no options to change, so its button is
    // disabled and its row holds no check rows.
    EXPECT_FALSE(unbound->findChild<QWidget*>(QStringLiteral("clear-dictateToggle"))->isEnabled());
    EXPECT_FALSE(unbound->findChild<CheckRow*>());

    QWidget* bound = tab->findChild<QWidget*>(QStringLiteral("cancel"));
    ASSERT_TRUE(bound);
    EXPECT_TRUE(texts(*bound).contains(QStringLiteral("Left Alt")));
    EXPECT_TRUE(texts(*bound).contains(QStringLiteral(
        "Swallowing a modifier stops it doing its normal job. Usually you want this off.")));
    auto* swallow = bound->findChild<CheckRow*>(QStringLiteral("swallow-cancel"));
    ASSERT_TRUE(swallow);
    QTest::mouseClick(swallow, Qt::LeftButton);
    // Read from the store, so the click must have reached the saved binding and not just the check
    // mark.
    EXPECT_FALSE(hotkeys->store().hotkey(HotkeyAction::cancel)->interceptsEvent);
    // Looked up again because a changed binding may rebuild the row, which would leave the earlier
    // pointer dangling.
    bound = tab->findChild<QWidget*>(QStringLiteral("cancel"));
    EXPECT_FALSE(bound->findChild<InlineWarning*>()) << "the warning stayed after the change";
    // Turning swallowing off removes the warning but keeps the binding, so its options must still
    // be on offer.
    EXPECT_TRUE(bound->findChild<QWidget*>(QStringLiteral("doubleTap-cancel")));
}

// A row's key caps name the keys as the desktop's own shortcuts do.
TEST_F(HotkeysTabTest, KeyCapsNameTheKeysAsTheDesktopDoes)
{
    struct Case {
        std::uint16_t keyCode;
        QStringList caps;
    };
    const Case cases[] = {
        { 115, { "Ctrl", "Home" } },
        { 119, { "Ctrl", "End" } },
        { 116, { "Ctrl", "Page Up" } },
        { 121, { "Ctrl", "Page Down" } },
        { 51, { "Ctrl", "Backspace" } },
        { 117, { "Ctrl", "Delete" } },
        { 36, { "Ctrl", "Return" } },
        { 48, { "Ctrl", "Tab" } },
        { 53, { "Ctrl", "Esc" } },
        { 123, { "Ctrl", "←" } },
        { 126, { "Ctrl", "↑" } },
    };
    SettingsView view(hotkeys.get(), selection);
    view.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyCode);
        const Hotkey hotkey(c.keyCode, { { ModifierKey::Kind::control, ModifierKey::Side::left } },
            Hotkey::Trigger::press, true);
        hotkeys->set(hotkey, HotkeyAction::dictateToggle);
        HotkeysTab* tab = hotkeysTab(view);
        ASSERT_TRUE(tab);
        auto* row = tab->findChild<QWidget*>(QStringLiteral("dictateToggle"));
        ASSERT_TRUE(row);
        auto* field = row->findChild<QWidget*>(QStringLiteral("combination"));
        ASSERT_TRUE(field);
        QStringList caps;
        for (const KeyCap* cap : field->findChildren<KeyCap*>())
            caps << cap->text();
        EXPECT_EQ(caps, c.caps);
        EXPECT_EQ(field->accessibleName(), c.caps.join(u' '));
    }
}

TEST_F(HotkeysTabTest, OpenPermissionsSelectsThePermissionsTab)
{
    // Denied before the view is built, so the banner is there from the start; the granted case
    // above has none.
    permissions->accessibilityTrusted = false;
    SettingsView view(hotkeys.get(), selection);
    view.show();
    auto* banner = view.tabContent()->findChild<NoticeBanner*>();
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->messageLabel()->text(),
        QStringLiteral("Without Accessibility the hotkeys do not fire."));
    auto* open = banner->findChild<BrenButton*>(QStringLiteral("openPermissions"));
    ASSERT_TRUE(open);
    QTest::mouseClick(open, Qt::LeftButton);
    // Read from the selection and not from the widgets, since the banner and its tab may be gone
    // once the view has switched.
    EXPECT_EQ(selection.tab(), Tab::permissions);
}

} // namespace
