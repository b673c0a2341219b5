/*
 * Exercises the notice that tells the user dictation runs on this computer until a given date. The
 * conditional entry point compares that date with the one saved in the user defaults and shows the
 * notice only for a new one, while the direct one shows it regardless. The notice, its hooks and
 * the saved date are shared static state, so the fixture resets them around each test.
 */
#include "App/OfflineNotice.h"

#include "App/OfflineNoticeView.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Transcription/TranscriptionError.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace quendle;

namespace {
// Must match the key under which the notice saves its date, since the tests both plant and read
// the value.
const QString key = QStringLiteral("offlineNoticeShownFor");

// Noon in UTC on a day in May 2027, a fixed instant that compares equal when read back from the
// defaults.
QDateTime may(int day)
{
    return QDateTime(QDate(2027, 5, day), QTime(12, 0), QTimeZone::utc());
}

class OfflineNoticeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The defaults outlast a single test, and a date left by an earlier one would keep the
        // notice from showing.
        UserDefaults::standard().remove(key);
        OfflineNotice::anchor = [] { return std::optional<QRect>(QRect(700, 0, 22, 22)); };
        OfflineNotice::modeChanged = [this] { ++modeChanges; };
    }
    void TearDown() override
    {
        OfflineNotice::close();
        // Lets the event loop finish the deferred part of closing before the hooks go. The
        // modeChanged hook points into this fixture and must not outlive it.
        QTest::qWait(0);
        OfflineNotice::anchor = nullptr;
        OfflineNotice::modeChanged = nullptr;
    }
    static bool shown()
    {
        return OfflineNotice::current() && OfflineNotice::current()->isVisible();
    }
    int modeChanges = 0;
};
} // namespace

TEST_F(OfflineNoticeTest, ShowsOncePerEndDateAndReevaluatesTheIconEachTime)
{
    OfflineNotice::showIfNeeded(may(12));
    EXPECT_TRUE(shown());
    OfflineNotice::close();
    QTest::qWait(0);
    OfflineNotice::showIfNeeded(may(12));
    EXPECT_FALSE(shown());
    // The hook runs on every call, even when the date is already known and nothing is shown.
    EXPECT_EQ(modeChanges, 2);

    OfflineNotice::showIfNeeded(std::nullopt);
    EXPECT_FALSE(shown());
    EXPECT_EQ(modeChanges, 3);
    // A call without a date leaves the saved one alone, so 12 May still counts as shown.
    EXPECT_EQ(UserDefaults::standard().date(key), may(12));
}

TEST_F(OfflineNoticeTest, ANewEndDateShowsAgainAndIsRemembered)
{
    UserDefaults::standard().setDate(key, may(10));
    OfflineNotice::showIfNeeded(may(12));
    EXPECT_TRUE(shown());
    EXPECT_EQ(UserDefaults::standard().date(key), may(12));
}

TEST_F(OfflineNoticeTest, WithoutAStatusItemNothingShowsButTheDateIsRecorded)
{
    // An empty optional means there is no status item, which suppresses the notice.
    OfflineNotice::anchor = [] { return std::optional<QRect>(); };
    OfflineNotice::showIfNeeded(may(12));
    EXPECT_EQ(OfflineNotice::current(), nullptr);
    EXPECT_EQ(UserDefaults::standard().date(key), may(12));
}

TEST_F(OfflineNoticeTest, ShowReplacesTheOpenNoticeAndGotItClosesIt)
{
    OfflineNotice::show(may(12));
    // QPointer turns null when the view is destroyed, so the old notice can be checked whether it
    // was deleted or merely hidden.
    QPointer<OfflineNoticeView> first = OfflineNotice::current();
    OfflineNotice::show(may(12));
    QTest::qWait(0);
    EXPECT_TRUE(first.isNull() || !first->isVisible());
    ASSERT_TRUE(shown());
    auto* view = OfflineNotice::current();
    EXPECT_EQ(view->width(), 330);
    EXPECT_EQ(view->windowTitle(), QStringLiteral("Quendle"));
    QStringList texts;
    for (auto* label : view->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Dictation is running on this computer for now")));
    EXPECT_TRUE(texts.contains(
        QStringLiteral("Regular mode is back on ") + TranscriptionError::day(may(12)) + u'.'));
    EXPECT_TRUE(view->gotIt()->isDefault());
    // Every wrapped line shows in full.
    QApplication::processEvents();
    for (auto* label : view->findChildren<QLabel*>()) {
        if (label->wordWrap()) {
            // A label lower than the height its text needs at its actual width would cut off the
            // last lines.
            EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                << label->text().toStdString();
        }
    }
    view->gotIt()->click();
    EXPECT_FALSE(shown());
}
