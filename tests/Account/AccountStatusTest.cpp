/*
 * Checks how AccountStatus is decoded from a response body and how two statuses compare. A table
 * pairs each body with the status it must give, or with nothing when the body has to be refused.
 * Decoding is all or nothing: one bad part loses the email as well.
 */
#include "Account/AccountStatus.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace quendle;

namespace {

// Times in the bodies are milliseconds since the epoch, so utc(1000) is one second after it.
QDateTime utc(qint64 milliseconds)
{
    return QDateTime::fromMSecsSinceEpoch(milliseconds, QTimeZone::utc());
}

} // namespace

// Unknown keys are ignored, and null counts as absent for the optional parts. A part that is
// present must be complete: usage needs both its fields, a transcription needs a known mode and
// the prepare flag, and only its end may be missing.
TEST(AccountStatusTest, DecodesWhatTheServiceSendsStrictly)
{
    using Mode = AccountStatus::Transcription::Mode;
    struct Case {
        const char* body;
        std::optional<AccountStatus> expected;
    };
    const AccountStatus emailOnly { QStringLiteral("a@b.c"), {}, {} };
    // Numbers are treated by field: resets_at may have a fraction, which is dropped (1000.4 gives
    // 1000), while seconds_used must be whole, so 1.5 is refused. An end of 0 is a real time, the
    // epoch, and not a missing end.
    const Case cases[] = {
        { R"({"email":"a@b.c"})", emailOnly },
        { R"({"email":"a@b.c","extra":[1,2],"monthly_usage":null,"transcription":null})",
            emailOnly },
        { R"({"email":"a@b.c","monthly_usage":{"seconds_used":5400,"resets_at":1000.4}})",
            AccountStatus {
                QStringLiteral("a@b.c"), AccountStatus::MonthlyUsage { 5400, utc(1000) }, {} } },
        { R"({"email":"a@b.c","transcription":{"mode":"on_device","prepare_on_device":false}})",
            AccountStatus { QStringLiteral("a@b.c"), {},
                AccountStatus::Transcription { Mode::onDevice, std::nullopt, false } } },
        { R"({"email":"a@b.c","transcription":{"mode":"cloud","until":null,"prepare_on_device":true}})",
            AccountStatus { QStringLiteral("a@b.c"), {},
                AccountStatus::Transcription { Mode::cloud, std::nullopt, true } } },
        { R"({"email":"a@b.c","transcription":{"mode":"on_device","until":0,"prepare_on_device":true}})",
            AccountStatus { QStringLiteral("a@b.c"), {},
                AccountStatus::Transcription { Mode::onDevice, utc(0), true } } },
        // Failures of any part fail the whole status.
        { R"({})", std::nullopt },
        { R"({"email":null})", std::nullopt },
        { R"({"email":7})", std::nullopt },
        { R"({"email":"a@b.c","transcription":{"mode":"offline","prepare_on_device":true}})",
            std::nullopt },
        { R"({"email":"a@b.c","transcription":{"mode":"cloud"}})", std::nullopt },
        { R"({"email":"a@b.c","transcription":{"mode":"cloud","until":"2026-01-01","prepare_on_device":true}})",
            std::nullopt },
        { R"({"email":"a@b.c","transcription":"cloud"})", std::nullopt },
        { R"({"email":"a@b.c","monthly_usage":{"seconds_used":5400}})", std::nullopt },
        { R"({"email":"a@b.c","monthly_usage":{"seconds_used":1.5,"resets_at":0}})", std::nullopt },
        { R"({"email":"a@b.c","monthly_usage":{"seconds_used":"60","resets_at":0}})",
            std::nullopt },
        { R"(["email"])", std::nullopt },
        { "", std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(AccountStatus::decode(QByteArray(c.body)), c.expected) << c.body;
}

// The session sends no change signal for an equal status. If usage were left out of the
// comparison, going from 60 to 61 seconds would notify nobody.
TEST(AccountStatusTest, StatusesDifferingOnlyInUsageAreNotEqual)
{
    AccountStatus a { QStringLiteral("a@b.c"), AccountStatus::MonthlyUsage { 60, utc(0) }, {} };
    AccountStatus b = a;
    b.monthlyUsage->secondsUsed = 61;
    EXPECT_NE(a, b);
}
