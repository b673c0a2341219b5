/*
 * Checks how dictation errors and the account's transcription state become text for the user: a
 * notice with title, detail, action and tone, or a single menu line. Tests that expect a date in
 * the text fix an ICU locale first, because the order of day and month depends on it. Notices are
 * mostly compared as whole values, so the equality test further down supports the others. The menu
 * line takes its time from a virtual clock.
 */
#include "Account/DictationNotice.h"

#include "Account/AccountStatus.h"
#include "Transcription/TranscriptionError.h"
#include "fakes/VirtualClock.h"
#include "support/ScopedIcuLocale.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace quendle;
using Action = DictationNotice::Action;
using Tone = DictationNotice::Tone;

namespace {

// The dated and the undated limit notice share this detail; only the title changes with the date.
const QString macOSDetail
    = QStringLiteral("You’ve dictated a lot, and this system can’t transcribe on-device.");

// The menu line tests vary only the transcription part, so the other fields stay fixed. Passing
// nullopt gives an account without a transcription record.
AccountStatus statusWith(std::optional<AccountStatus::Transcription> transcription)
{
    return { QStringLiteral("a@b.c"), std::nullopt, transcription };
}

} // namespace

TEST(DictationNoticeTest, CloudLimitedNamesTheDayInTheUsersLocale)
{
    test::ScopedIcuLocale locale("en_GB");
    // 23:30 on 5 March in UTC is already 6 March further east: the day is read in UTC.
    const QDateTime fifthOfMarch(QDate(2027, 3, 5), QTime(23, 30), QTimeZone::utc());
    // toOffsetFromUtc keeps the instant but changes the date the value itself reports, here 00:30
    // on 6 March.
    const DictationNotice dated = DictationNotice::cloudLimited(fifthOfMarch.toOffsetFromUtc(3600));
    EXPECT_EQ(dated.title, QStringLiteral("Cloud dictation is limited until 5 March"));
    EXPECT_EQ(dated.detail, macOSDetail);

    // Comparing the whole value also pins the action and the tone, which the dated check above
    // leaves out.
    const DictationNotice undated = DictationNotice::cloudLimited(std::nullopt);
    EXPECT_EQ(undated,
        (DictationNotice { QStringLiteral("Cloud dictation is limited for now."), macOSDetail,
            Action::contactUs, Tone::info }));
    EXPECT_EQ(undated.actionTitle(), QStringLiteral("Contact us"));

    // Being declared later, this locale is destroyed before the British one, so the two scopes
    // unwind in order.
    test::ScopedIcuLocale american("en_US");
    EXPECT_EQ(DictationNotice::cloudLimited(fifthOfMarch).title,
        QStringLiteral("Cloud dictation is limited until March 5"));
}

TEST(DictationNoticeTest, FromTheDictationErrorsThatDeserveANotice)
{
    test::ScopedIcuLocale locale("en_GB");
    const QDateTime fifthOfMarch(QDate(2027, 3, 5), QTime(8, 0), QTimeZone::utc());
    using E = TranscriptionError;
    // Comparing an optional with a plain value is false when the optional is empty, so this also
    // proves that a notice exists.
    EXPECT_EQ(DictationNotice::from(E::cloudPaused(std::nullopt)),
        DictationNotice::cloudLimited(std::nullopt));
    EXPECT_EQ(DictationNotice::from(E::cloudPaused(fifthOfMarch))->title,
        QStringLiteral("Cloud dictation is limited until 5 March"));
    // A pause and an on-device-only period with the same end give the user one and the same
    // notice.
    EXPECT_EQ(DictationNotice::from(E::onDeviceOnly(fifthOfMarch)),
        DictationNotice::from(E::cloudPaused(fifthOfMarch)));

    const auto signedOut = DictationNotice::from(E::signedOut());
    // Stops the test here, because the next check dereferences the optional.
    ASSERT_TRUE(signedOut);
    EXPECT_EQ(*signedOut,
        (DictationNotice { QStringLiteral("This computer was removed from your account"),
            std::nullopt, Action::signIn, Tone::info }));
    EXPECT_EQ(signedOut->actionTitle(), QStringLiteral("Sign in"));

    const auto unavailable = DictationNotice::from(E::serviceUnavailable());
    ASSERT_TRUE(unavailable);
    EXPECT_EQ(*unavailable,
        (DictationNotice {
            QStringLiteral("Can’t reach the server"), std::nullopt, Action::retry, Tone::alert }));
    EXPECT_EQ(unavailable->actionTitle(), QStringLiteral("Try again"));

    // For these errors an empty result is the normal answer, so a caller has to test the optional
    // before using it.
    for (const E& error : { E::timedOut(), E::noNetwork(), E::audioTooLarge(), E::cancelled(),
             E::serverError(503), E::unexpected(QStringLiteral("x")) })
        EXPECT_EQ(DictationNotice::from(error), std::nullopt)
            << error.localizedDescription().toStdString();
}

TEST(DictationNoticeTest, ActionTitlesAndToneTakePartInEquality)
{
    DictationNotice notice { QStringLiteral("t"), std::nullopt, Action::retry, Tone::alert };
    EXPECT_EQ(notice.actionTitle(), QStringLiteral("Try again"));
    DictationNotice other = notice;
    other.tone = Tone::info;
    EXPECT_NE(notice, other);
    // The tone goes back first, so that the copy differs in its action alone. The button text
    // follows the current action: retry gives "Try again", signIn gives "Sign in".
    other.tone = Tone::alert;
    other.action = Action::signIn;
    EXPECT_EQ(other.actionTitle(), QStringLiteral("Sign in"));
}

TEST(DictationNoticeTest, MenuLineOnlyDuringARunningOnDevicePeriod)
{
    test::ScopedIcuLocale locale("en_GB");
    // At noon on 4 March, adding one day gives the 5 March that the menu text names.
    test::VirtualClock clock(QDateTime(QDate(2027, 3, 4), QTime(12, 0), QTimeZone::utc()));
    const QDateTime now = clock.wallNow();
    using Mode = AccountStatus::Transcription::Mode;
    struct Case {
        const char* name;
        std::optional<AccountStatus::Transcription> transcription;
        bool expectLine;
    };
    // A line needs on-device mode, an end date and an end strictly later than now. An end equal to
    // now already counts as over.
    const Case cases[] = {
        { "no record", std::nullopt, false },
        { "cloud with a future end",
            AccountStatus::Transcription { Mode::cloud, now.addDays(1), false }, false },
        { "on-device without an end",
            AccountStatus::Transcription { Mode::onDevice, std::nullopt, false }, false },
        { "on-device, ended a second ago",
            AccountStatus::Transcription { Mode::onDevice, now.addSecs(-1), false }, false },
        { "on-device, ends now", AccountStatus::Transcription { Mode::onDevice, now, false },
            false },
        { "on-device until tomorrow",
            AccountStatus::Transcription { Mode::onDevice, now.addDays(1), false }, true },
    };
    for (const Case& c : cases) {
        const auto line = DictationNotice::menuLine(statusWith(c.transcription), clock);
        EXPECT_EQ(line.has_value(), c.expectLine) << c.name;
    }
    // The table checks only whether a line exists; its last case is built again here to check the
    // content.
    const auto line = DictationNotice::menuLine(
        statusWith(AccountStatus::Transcription { Mode::onDevice, now.addDays(1), false }), clock);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text, QStringLiteral("Offline mode until 5 March · Learn more…"));
    EXPECT_FALSE(line->warning);
}
