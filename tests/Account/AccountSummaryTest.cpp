/*
 * Checks what AccountSummary derives from a status for display: the line with the month's usage
 * and the end of a running on-device period. The wording depends on the ICU locale and the period
 * on the clock, so the tests set both.
 */
#include "Account/AccountSummary.h"

#include "Account/AccountStatus.h"
#include "fakes/VirtualClock.h"
#include "support/ScopedIcuLocale.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace quendle;

namespace {

// The reset time is only a filler, as the usage line does not show it.
AccountStatus withUsage(qint64 seconds)
{
    return { QStringLiteral("a@b.c"),
        AccountStatus::MonthlyUsage { seconds, QDateTime::fromSecsSinceEpoch(0, QTimeZone::utc()) },
        std::nullopt };
}

} // namespace

TEST(AccountSummaryTest, UsageLineInHoursAndMinutesWithZeroUnitsLeftOut)
{
    test::ScopedIcuLocale locale("en_US");
    struct Case {
        qint64 seconds;
        const char* line;
    };
    // Seconds are rounded to whole minutes before they are split into hours: 3599 becomes 60
    // minutes and so "1 hr", not "60 min". A zero unit is dropped except when nothing else is
    // left, as for 0 seconds.
    const Case cases[] = {
        { 5400, "Dictated this month: 1 hr, 30 min" },
        { 5410, "Dictated this month: 1 hr, 30 min" },
        { 3600, "Dictated this month: 1 hr" },
        { 1800, "Dictated this month: 30 min" },
        { 90, "Dictated this month: 2 min" }, // 1.5 rounds half to even
        { 150, "Dictated this month: 2 min" }, // 2.5 too
        { 3599, "Dictated this month: 1 hr" },
        { 0, "Dictated this month: 0 min" },
        { 36000 + 60, "Dictated this month: 10 hr, 1 min" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(AccountSummary(withUsage(c.seconds)).stat, QString::fromUtf8(c.line))
            << c.seconds;

    // A status without usage gives no line at all, which differs from a usage of zero.
    EXPECT_EQ(
        AccountSummary({ QStringLiteral("a@b.c"), std::nullopt, std::nullopt }).stat, std::nullopt);
}

TEST(AccountSummaryTest, DurationFollowsTheUsersLocale)
{
    test::ScopedIcuLocale locale("de_DE");
    EXPECT_EQ(AccountSummary::duration(5400), QStringLiteral("1 Std., 30 Min."));
}

// The mode and the time must both hold: an end a minute ago gives nothing, and neither does a
// future end in cloud mode.
TEST(AccountSummaryTest, OfflineUntilOnlyForARunningOnDevicePeriod)
{
    using Mode = AccountStatus::Transcription::Mode;
    test::VirtualClock clock;
    const QDateTime now = clock.wallNow();
    const auto status = [](Mode mode, QDateTime until) {
        return AccountStatus { QStringLiteral("a@b.c"), std::nullopt,
            AccountStatus::Transcription { mode, until, false } };
    };
    EXPECT_EQ(AccountSummary(status(Mode::onDevice, now.addSecs(60)), clock).offlineUntil,
        now.addSecs(60));
    EXPECT_EQ(
        AccountSummary(status(Mode::onDevice, now.addSecs(-60)), clock).offlineUntil, std::nullopt);
    EXPECT_EQ(
        AccountSummary(status(Mode::cloud, now.addSecs(60)), clock).offlineUntil, std::nullopt);

    // Two summaries built separately from the same status and clock must compare equal, member by
    // member.
    const AccountStatus same = status(Mode::onDevice, now.addDays(1));
    EXPECT_EQ(AccountSummary(same, clock), AccountSummary(same, clock));
}
