#include "Settings/VocabularyTab.h"

#include "Platform/Defaults/UserDefaults.h"
#include "Preferences/Preferences.h"
#include "Settings/ChoiceRow.h"
#include "Settings/StyleRow.h"
#include "Settings/VocabularyTabModel.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace quendle;

namespace {

UserDefaults& defaults()
{
    return UserDefaults::standard();
}

class VocabularyTabTest : public ::testing::Test {
protected:
    void SetUp() override { QFile::remove(UserDefaults::standardFilePath()); }
    void TearDown() override { QFile::remove(UserDefaults::standardFilePath()); }

    // The tab owns its model, so resetting the pointer and calling this again starts over from
    // what is stored.
    static std::unique_ptr<VocabularyTab> shownTab()
    {
        auto tab = std::make_unique<VocabularyTab>(std::make_unique<VocabularyTabModel>());
        tab->show();
        return tab;
    }
};

TEST_F(VocabularyTabTest, TermsAreTheTrimmedNonEmptyLinesInOrder)
{
    struct Case {
        QString text;
        QStringList terms;
    };
    // Repeated terms are kept, so Anna on two lines gives two terms; lines of only blanks and tabs
    // give none.
    const Case cases[] = {
        { QStringLiteral("  Quendle \n\n\tKubernetes\t\n"),
            { QStringLiteral("Quendle"), QStringLiteral("Kubernetes") } },
        { QStringLiteral("Anna\nAnna"), { QStringLiteral("Anna"), QStringLiteral("Anna") } },
        { QStringLiteral(" \n \t\n"), {} },
        { QString(), {} },
        { QStringLiteral("PostgreSQL"), { QStringLiteral("PostgreSQL") } },
    };
    // One model serves all cases, so each save must replace the list of the case before, also with
    // an empty one.
    VocabularyTabModel model;
    for (const Case& c : cases) {
        model.setText(c.text);
        EXPECT_EQ(model.terms(), c.terms) << c.text.toStdString();
        model.save();
        EXPECT_EQ(Preferences::vocabulary(), c.terms);
        EXPECT_TRUE(defaults().stringArray(QStringLiteral("vocabulary")).has_value())
            << "an empty list is stored too";
    }
}

TEST_F(VocabularyTabTest, TypingStoresEachEditWhileTheEditorKeepsWhatWasTyped)
{
    auto tab = shownTab();
    QTest::keyClicks(tab->editor(), QStringLiteral("  Quendle  "));
    QTest::keyClick(tab->editor(), Qt::Key_Return);
    QTest::keyClick(tab->editor(), Qt::Key_Return);
    QTest::keyClicks(tab->editor(), QStringLiteral("Brenvik"));
    EXPECT_EQ(Preferences::vocabulary(), (QStringList { "Quendle", "Brenvik" }));
    // The trimmed list must not flow back into the editor: that would take away blanks and empty
    // lines while the user is still typing.
    EXPECT_EQ(tab->editor()->toPlainText(), QStringLiteral("  Quendle  \n\nBrenvik"));
    tab->editor()->selectAll();
    QTest::keyClick(tab->editor(), Qt::Key_Delete);
    // An empty list, not a missing key: without a stored value this comparison fails.
    EXPECT_EQ(defaults().stringArray(QStringLiteral("vocabulary")), QStringList());

    tab.reset();
    Preferences::setVocabulary({ QStringLiteral("Quendle"), QStringLiteral("Brenvik") });
    tab = shownTab();
    EXPECT_EQ(tab->editor()->toPlainText(), QStringLiteral("Quendle\nBrenvik"));
}

// Showing the stored list in the editor is no edit: nothing is written back.
TEST_F(VocabularyTabTest, OpeningTheTabWritesNoVocabulary)
{
    auto tab = shownTab();
    EXPECT_FALSE(defaults().stringArray(QStringLiteral("vocabulary")).has_value());
    tab.reset();
    // The blanks are the probe: had loading saved the list, it would now hold "Anna" without them.
    defaults().setStringArray(QStringLiteral("vocabulary"), { QStringLiteral(" Anna ") });
    tab = shownTab();
    EXPECT_EQ(tab->editor()->toPlainText(), QStringLiteral(" Anna "));
    EXPECT_EQ(defaults().stringArray(QStringLiteral("vocabulary")), QStringList { " Anna " })
        << "loading rewrote the list";
}

// Opening stores a value for each of these settings, here clean-up off, gpt-5-mini and plain,
// whereas the vocabulary stays unwritten.
TEST_F(VocabularyTabTest, OpeningOnAFreshInstallationWritesTheThreeSettingsBack)
{
    auto tab = shownTab();
    EXPECT_EQ(defaults().boolean(QStringLiteral("polishEnabled")), false);
    EXPECT_EQ(defaults().string(QStringLiteral("polishModel")), QStringLiteral("gpt-5-mini"));
    EXPECT_EQ(defaults().string(QStringLiteral("textStyle")), QStringLiteral("plain"));
}

TEST_F(VocabularyTabTest, ModelsShowOnlyInOwnKeyModeWhileCleanUpIsOn)
{
    struct Case {
        const char* mode;
        bool polish;
        int modelRows;
        int styleRows;
    };
    // Style rows need only clean-up; model rows need own-key mode as well. So service mode with
    // clean-up on gives no models but all four styles.
    const Case cases[] = {
        { "ownKey", false, 0, 0 },
        { "ownKey", true, 3, 4 },
        { "service", true, 0, 4 },
        { "service", false, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + (c.polish ? " on" : " off"));
        defaults().setString(QStringLiteral("serviceMode"), QString::fromLatin1(c.mode));
        defaults().setBool(QStringLiteral("polishEnabled"), c.polish);
        // Not the default model, so a selected row shows that the stored one was read.
        defaults().setString(QStringLiteral("polishModel"), QStringLiteral("gpt-5-nano"));
        auto tab = shownTab();
        const auto models = tab->findChildren<ChoiceRow*>();
        EXPECT_EQ(models.size(), c.modelRows);
        EXPECT_EQ(tab->findChildren<StyleRow*>().size(), c.styleRows);
        for (const ChoiceRow* row : models)
            EXPECT_EQ(row->isSelected(), row->objectName() == QStringLiteral("gpt-5-nano"));
    }
}

TEST_F(VocabularyTabTest, RowsWriteTheirSettingAndTheSwitchHidesAndBringsThemBack)
{
    defaults().setString(QStringLiteral("serviceMode"), QStringLiteral("ownKey"));
    defaults().setBool(QStringLiteral("polishEnabled"), true);
    auto tab = shownTab();
    QSignalSpy styles(&tab->model(), &VocabularyTabModel::textStyleChanged);
    auto* plain = tab->findChild<StyleRow*>(QStringLiteral("plain"));
    ASSERT_TRUE(plain);
    // Removed while the tab is open: plain stays selected in the model, and the key comes back
    // only if the click writes it.
    defaults().remove(QStringLiteral("textStyle"));
    QTest::mouseClick(plain, Qt::LeftButton);
    EXPECT_EQ(defaults().string(QStringLiteral("textStyle")), QStringLiteral("plain"));
    EXPECT_EQ(styles.count(), 0) << "the selected style was clicked";
    QTest::mouseClick(tab->findChild<StyleRow*>(QStringLiteral("lively")), Qt::LeftButton);
    EXPECT_EQ(Preferences::textStyle(), TextStyle::lively);
    QTest::mouseClick(tab->findChild<ChoiceRow*>(QStringLiteral("gpt-4o-mini")), Qt::LeftButton);
    EXPECT_EQ(Preferences::polishModel(), PolishModel::gpt4oMini);

    tab->model().setPolishEnabled(false);
    // Rows given to deleteLater() remain children until this event is delivered, and findChild()
    // would still find them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(tab->findChild<StyleRow*>());
    tab->model().setPolishEnabled(true);
    // The rows were made anew, so their selection must come from the model, which kept lively.
    ASSERT_TRUE(tab->findChild<StyleRow*>(QStringLiteral("lively")));
    EXPECT_TRUE(tab->findChild<StyleRow*>(QStringLiteral("lively"))->isSelected());
}

} // namespace
