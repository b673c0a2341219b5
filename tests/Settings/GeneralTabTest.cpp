#include "Settings/GeneralTab.h"

#include "DesignSystem/BrenSlider.h"
#include "DesignSystem/PillSwitch.h"
#include "Hotkeys/HotkeyManager.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/LoginItem/XdgAutostartLoginItem.h"
#include "Preferences/Preferences.h"
#include "Settings/GeneralTabModel.h"
#include "Settings/PositionChoice.h"
#include "support/IdleHotkeyManager.h"
#include "support/ScopedEnvironment.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace quendle;

namespace {

class GeneralTabTest : public ::testing::Test {
protected:
    // Runs after the fixture's members are built, so the path is asked for while XDG_CONFIG_HOME
    // already names the temporary folder.
    void SetUp() override { QFile::remove(UserDefaults::standardFilePath()); }

    // The tab gets a raw pointer to the hotkey manager, so it must be gone before the fixture is;
    // a local in the test body is. Showing it matters too: isVisible() on a child is false while
    // its window is hidden.
    std::unique_ptr<GeneralTab> shownTab()
    {
        auto tab = std::make_unique<GeneralTab>(hotkeys.get(), loginItem);
        tab->resize(632, 900);
        tab->show();
        return tab;
    }

    // Order matters here: the environment override takes its path from this folder, and
    // destruction in reverse restores the environment before the folder is deleted.
    QTemporaryDir config;
    test::ScopedEnvironment xdg { "XDG_CONFIG_HOME", config.path().toUtf8() };
    std::shared_ptr<XdgAutostartLoginItem> loginItem
        = std::make_shared<XdgAutostartLoginItem>(QStringLiteral("/usr/bin/quendle"));
    std::unique_ptr<HotkeyManager> hotkeys = test::idleHotkeyManager();
};

TEST_F(GeneralTabTest, WithNothingStoredItShowsTheDefaults)
{
    auto tab = shownTab();
    EXPECT_TRUE(tab->positions().front()->isSelected());
    EXPECT_EQ(tab->positions().front()->position(), HUDPosition::aboveDock);
    EXPECT_TRUE(tab->soundSwitch()->isOn());
    EXPECT_EQ(tab->windowValue()->text(), QStringLiteral("0.30 s"));
    EXPECT_FALSE(tab->loginSwitch()->isOn());
}

TEST_F(GeneralTabTest, TheWindowIsShownInTheLocaleWithTwoFractionDigits)
{
    struct Case {
        QLocale locale;
        double seconds;
        const char* shown;
    };
    const Case cases[] = {
        { QLocale(QLocale::English, QLocale::UnitedStates), 0.3, "0.30 s" },
        { QLocale(QLocale::German, QLocale::Germany), 0.3, "0,30 s" },
        { QLocale(QLocale::English, QLocale::UnitedStates), 2.0, "2.00 s" },
    };
    // A default-constructed QLocale copies the current default. That default is shared by the
    // whole process, so it is put back after the loop; the loop uses EXPECT, which does not return
    // early and skip the restore.
    const QLocale before;
    for (const Case& c : cases) {
        QLocale::setDefault(c.locale);
        EXPECT_EQ(GeneralTab::formattedWindow(c.seconds), QString::fromUtf8(c.shown));
    }
    QLocale::setDefault(before);
}

TEST_F(GeneralTabTest, TheSliderStoresTheValueAtEitherEnd)
{
    auto tab = shownTab();
    BrenSlider* slider = tab->slider();
    // Pixel columns run from 0 to width - 1, so these are the outermost clicks that still hit the
    // slider. They should land on 0.15 and 0.80, with 0.02 of slack for the pixel-to-value
    // mapping.
    for (const auto& [x, value] : { std::pair(0, 0.15), std::pair(slider->width() - 1, 0.80) }) {
        QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(x, slider->height() / 2));
        EXPECT_NEAR(Preferences::doubleTapWindow(), value, 0.02);
        // Compared with the stored number and not with a literal, because the click may land
        // slightly off the end value.
        EXPECT_EQ(tab->windowValue()->text(),
            GeneralTab::formattedWindow(Preferences::doubleTapWindow()));
    }
}

TEST_F(GeneralTabTest, AStoredWindowBeyondTheRangeIsShownAsStored)
{
    // Lies well above the 0.80 that the slider's right end gives. It is stored before the tab
    // exists, so the tab has to cope with it while loading.
    Preferences::setDoubleTapWindow(2.0);
    auto tab = shownTab();
    EXPECT_EQ(tab->windowValue()->text(), QStringLiteral("2.00 s"));
    EXPECT_DOUBLE_EQ(tab->slider()->value(), 2.0);
    EXPECT_DOUBLE_EQ(Preferences::doubleTapWindow(), 2.0) << "showing the value wrote it back";
}

TEST_F(GeneralTabTest, ClickingATileStoresItsPosition)
{
    auto tab = shownTab();
    PositionChoice* off = tab->positions().back();
    ASSERT_EQ(off->position(), HUDPosition::off);
    QTest::mouseClick(off, Qt::LeftButton);
    // Reads the raw key and string, which pins the stored format; going through the same typed
    // accessor for writing and reading would hide a changed spelling.
    EXPECT_EQ(
        UserDefaults::standard().string(QStringLiteral("hudPosition")), QStringLiteral("off"));
    EXPECT_TRUE(off->isSelected());
    EXPECT_FALSE(tab->positions().front()->isSelected());
}

TEST_F(GeneralTabTest, TheLoginSwitchWritesAndRemovesTheAutostartEntry)
{
    auto tab = shownTab();
    QTest::mouseClick(tab->loginSwitch(), Qt::LeftButton);
    // The tab shares this login item, so the path checked is the one the switch acts on.
    EXPECT_TRUE(QFile::exists(loginItem->entryPath()));
    EXPECT_TRUE(tab->loginSwitch()->isOn());
    QTest::mouseClick(tab->loginSwitch(), Qt::LeftButton);
    EXPECT_FALSE(QFile::exists(loginItem->entryPath()));
    EXPECT_FALSE(tab->loginSwitch()->isOn());
}

TEST_F(GeneralTabTest, AFailedChangeShowsTheReasonAndTheSwitchStaysOff)
{
    // A plain file now occupies the name of the folder that autostart entries live in, so the
    // entry cannot be created below it. It has to be in place before the click.
    QFile blocker(config.filePath(QStringLiteral("autostart")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto tab = shownTab();
    QTest::mouseClick(tab->loginSwitch(), Qt::LeftButton);
    EXPECT_FALSE(tab->loginSwitch()->isOn());
    // The switch staying off is not enough: the user must also see a reason, so the label has to
    // be both visible and filled.
    EXPECT_TRUE(tab->loginError()->isVisible());
    EXPECT_FALSE(tab->loginError()->text().isEmpty());
}

} // namespace
