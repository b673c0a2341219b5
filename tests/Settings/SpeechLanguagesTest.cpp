#include "DesignSystem/PillSwitch.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Preferences/Preferences.h"
#include "Settings/GeneralTabModel.h"
#include "Settings/SelectableRow.h"
#include "Settings/SpeechLanguagesPicker.h"
#include "Settings/SpeechLanguagesSection.h"
#include "Support/LocalizedSearch.h"
#include "support/FinishTask.h"
#include "support/RerunTest.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <unicode/locid.h>

using namespace quendle;

namespace {

// Fixed, so that language names and search rules do not follow the locale of the machine.
const QLocale english(QLocale::English, QLocale::UnitedStates);

SpokenLanguages picked(const QStringList& codes, bool automatic = false)
{
    return SpokenLanguages::make(automatic, codes);
}

TEST(SpeechLanguagesPickerTest, TheSummaryAndTheCount)
{
    EXPECT_EQ(picked({ "en", "ru" }).summary(english), QStringLiteral("English, Russian"));
    EXPECT_EQ(
        picked({ "en" }, true).summary(english), QStringLiteral("Auto · more than 50 languages"));
    EXPECT_EQ(SpeechLanguagesPicker::countPiece(picked({ "en", "ru" })), QStringLiteral(" · 2 "));
}

TEST(SpeechLanguagesPickerTest, ASearchCoversNamesOwnNamesAndCodesOfAllLanguages)
{
    SpeechLanguagesPicker picker;
    picker.appear(picked({ "en" }), english);
    struct Case {
        QString query;
        QStringList contains;
        QStringList excludes;
    };
    // The first queries each reach their language another way: "deu" through the own name Deutsch,
    // "ZH" through the code in other case, "swed" through the English name once the blanks around
    // it are ignored.
    const Case cases[] = {
        { QStringLiteral("deu"), { "de" }, { "en" } },
        { QStringLiteral("ZH"), { "zh" }, {} },
        { QStringLiteral("  swed  "), { "sv" }, {} },
        { QStringLiteral("francais"), { "fr" }, {} }, // the own name "français" without its accent
        { QStringLiteral("ísl"), { "is" }, {} }, // "Icelandic" through "íslenska"
        { QStringLiteral("Welsh"), { "cy" }, {} }, // not a common language
        { QStringLiteral("qqq"), {}, { "en" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        const QStringList visible = picker.visible(picked({ "en" }), c.query, english);
        for (const QString& code : c.contains)
            EXPECT_TRUE(visible.contains(code)) << visible.join(u',').toStdString();
        for (const QString& code : c.excludes)
            EXPECT_FALSE(visible.contains(code));
    }
    EXPECT_TRUE(picker.visible(picked({ "en" }), QStringLiteral("qqq"), english).isEmpty());
}

TEST(SpeechLanguagesPickerTest, WithoutAQueryTheCommonAndPickedLanguagesKeepTheirPlaces)
{
    SpeechLanguagesPicker picker;
    picker.appear(picked({ "en", "cy" }), english);
    QStringList visible = picker.visible(picked({ "en", "cy" }), QString(), english);
    // Welsh adds one place to the fifteen listed without it, as it is not a common language.
    EXPECT_EQ(visible.size(), 16);
    EXPECT_EQ(visible.mid(0, 2), (QStringList { "en", "cy" })) << "the picks come first";
    // Dropping Welsh takes it out at once; the order of the rest stays.
    visible = picker.visible(picked({ "en" }), QString(), english);
    EXPECT_EQ(visible.size(), 15);
    EXPECT_FALSE(visible.contains(QStringLiteral("cy")));
    // A language picked meanwhile stays at its place until the section comes on screen again.
    visible = picker.visible(picked({ "en", "cy" }), QString(), english);
    // Index 1 is the place appear() gave it; appending it as a new pick would put it at the end.
    EXPECT_EQ(visible.indexOf(QStringLiteral("cy")), 1);
    // A new appear() sorts again, so German, picked now, moves up behind English.
    picker.appear(picked({ "en", "de" }), english);
    visible = picker.visible(picked({ "en", "de" }), QString(), english);
    EXPECT_EQ(visible.mid(0, 2), (QStringList { "en", "de" }));
}

// The POSIX locale (LANG=C.UTF-8, or no LANG at all) is ICU's en_US_POSIX, whose collation
// keeps capitals and small letters apart even when only base letters count.
TEST(LocalizedSearchTest, IgnoresCaseAndDiacriticsInEveryLocale)
{
    struct Case {
        const char* text;
        const char* query;
        bool found;
    };
    const Case cases[] = {
        { "Deutsch", "deu", true },
        { "German", "german", true },
        { "français", "FRANC", true },
        { "français", "francais", true },
        { "Español", "espanol", true },
        { "Русский", "рус", true },
        { "English", "glisch", false },
        { "", "a", false },
        { "English", "", true },
    };
    for (const QLocale& locale : { english, QLocale::c(), QLocale(QLocale::German) }) {
        for (const Case& c : cases)
            EXPECT_EQ(LocalizedSearch::contains(
                          QString::fromUtf8(c.text), QString::fromUtf8(c.query), locale),
                c.found)
                << c.text << " / " << c.query << " in " << locale.name().toStdString();
    }
}

class SpeechLanguagesSectionTest : public ::testing::Test {
protected:
    void SetUp() override { QFile::remove(UserDefaults::standardFilePath()); }

    // Finds a tile by its language code, which is its object name; null when the code is not
    // listed. Call it anew for each click, because the click before may have replaced the tiles.
    static SelectableRow* tile(SpeechLanguagesSection& section, const char* code)
    {
        for (QWidget* tile : section.tiles()) {
            // The cast below is unchecked and relies on the tiles being SelectableRow objects.
            if (tile->objectName() == QLatin1String(code))
                return static_cast<SelectableRow*>(tile);
        }
        return nullptr;
    }
};

TEST_F(SpeechLanguagesSectionTest, TilesPickAndDropThroughTheModelAndAutomaticDimsThem)
{
    Preferences::setSpokenLanguages(picked({ "en" }));
    GeneralTabModel model;
    SpeechLanguagesSection section(model);
    section.show();
    EXPECT_TRUE(section.picker()->isEnabled());
    // The picks go from en to en, ru and then, with two as the limit, to ru, de.
    QTest::mouseClick(tile(section, "ru"), Qt::LeftButton);
    QTest::mouseClick(tile(section, "de"), Qt::LeftButton);
    EXPECT_EQ(Preferences::spokenLanguages().picked, (QStringList { "ru", "de" }))
        << "a third pick drops the oldest";
    EXPECT_TRUE(section.countLabel()->text().endsWith(QStringLiteral(" · 2 of 2")));
    // Clicking a picked tile drops it: ru goes and leaves de, and the click on de then changes
    // nothing.
    QTest::mouseClick(tile(section, "ru"), Qt::LeftButton);
    QTest::mouseClick(tile(section, "de"), Qt::LeftButton);
    EXPECT_EQ(Preferences::spokenLanguages().picked, QStringList { "de" })
        << "the only pick cannot be dropped";

    QTest::keyClicks(section.searchField(), QStringLiteral("zzzz"));
    EXPECT_TRUE(section.tiles().empty());
    auto* note = section.findChild<QLabel*>(QStringLiteral("emptyNote"));
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->isVisible());
    section.searchField()->clear();
    EXPECT_FALSE(note->isVisible());

    // Copied from the model so that only the flag changes; a fresh value would lose the pick of
    // de.
    SpokenLanguages automatic = model.spokenLanguages();
    automatic.automatic = true;
    model.setSpokenLanguages(automatic);
    EXPECT_FALSE(section.picker()->isEnabled());
    EXPECT_EQ(section.summaryLabel()->text(), QStringLiteral("Auto · more than 50 languages"));
    EXPECT_EQ(Preferences::spokenLanguages().picked, QStringList { "de" }) << "the picks stay";
}

// A desktop started with LANG=C.UTF-8 (or no LANG) gives the program the POSIX locale, Qt's
// and ICU's alike; the search field still finds languages whatever the case and accents typed.
// The test runs again in a process of its own started so, as the program would be.
TEST_F(SpeechLanguagesSectionTest, TheSearchFieldIgnoresCaseAndAccentsUnderThePosixLocale)
{
    if (!test::isRerun()) {
        QStringList posix { QStringLiteral("env") };
        for (const char* variable : { "LC_ALL", "LC_MESSAGES", "LC_COLLATE", "LC_CTYPE",
                 "LC_NUMERIC", "LC_TIME", "LC_MONETARY", "LANGUAGE" })
            posix << QStringLiteral("-u") << QString::fromLatin1(variable);
        posix << QStringLiteral("LANG=C.UTF-8");
        const test::Rerun rerun = test::rerunCurrentTest(posix);
        EXPECT_TRUE(rerun.passed()) << rerun.output.toStdString();
        return;
    }
    ASSERT_EQ(QLocale().language(), QLocale::C);
    ASSERT_STREQ(icu::Locale::getDefault().getName(), "en_US_POSIX");
    Preferences::setSpokenLanguages(picked({ "en" }));
    GeneralTabModel model;
    SpeechLanguagesSection section(model);
    section.show();
    struct Case {
        const char* typed;
        const char* found;
    };
    const Case cases[] = {
        { "german", "de" },
        { "deutsch", "de" },
        { "Ger", "de" },
        { "francais", "fr" },
        { "ESPANOL", "es" },
    };
    for (const Case& c : cases) {
        section.searchField()->clear();
        QTest::keyClicks(section.searchField(), QString::fromUtf8(c.typed));
        EXPECT_TRUE(tile(section, c.found)) << c.typed;
    }
}

// The magnifying glass before the search field is no control: assistive technology meets the
// field, named, and nothing that reads the glyph out.
TEST_F(SpeechLanguagesSectionTest, TheSearchGlyphIsHiddenFromAssistiveTechnology)
{
    GeneralTabModel model;
    SpeechLanguagesSection section(model);
    section.show();
    QStringList names;
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* element) {
        names << element->text(QAccessible::Name) + u'|' + element->text(QAccessible::Value);
        for (int i = 0; i < element->childCount(); ++i) {
            if (QAccessibleInterface* child = element->child(i))
                walk(child);
        }
    };
    walk(QAccessible::queryAccessibleInterface(&section));
    EXPECT_TRUE(names.contains(QStringLiteral("Search languages|")))
        << names.join(u',').toStdString();
    EXPECT_FALSE(names.join(u',').contains(QStringLiteral("\u2315")))
        << names.join(u',').toStdString();
}

// The grid is remade on every pick; Tab still goes from the search field through the tiles in
// grid order and on to what follows the section.
TEST_F(SpeechLanguagesSectionTest, TabGoesFromTheSearchFieldThroughTheTilesInGridOrder)
{
    Preferences::setSpokenLanguages(picked({ "en" }));
    GeneralTabModel model;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* section = new SpeechLanguagesSection(model);
    layout->addWidget(section);
    auto* after = new QPushButton(QStringLiteral("After"));
    layout->addWidget(after);
    window.show();
    window.activateWindow();
    // Keyboard focus needs an active window; without one focusWidget() can be null in the key
    // clicks below.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Rebuilds the grid before the tiles are read, so the order tested is that of remade tiles.
    QTest::mouseClick(tile(*section, "ru"), Qt::LeftButton);
    const std::vector<QWidget*> tiles = section->tiles();
    ASSERT_FALSE(tiles.empty());
    // Widgets added to a shown window show on the next turn of the event loop.
    ASSERT_TRUE(test::spinUntil([&] { return tiles.back()->isVisible(); }));
    section->searchField()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(section->searchField()->hasFocus());
    // Each key press goes to the widget focused at that moment, so the loop follows the real focus
    // chain and stops at the first wrong step.
    for (QWidget* expected : tiles) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), expected)
            << expected->objectName().toStdString() << " "
            << QApplication::focusWidget()->metaObject()->className() << " "
            << QApplication::focusWidget()->objectName().toStdString();
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after);
}

} // namespace
