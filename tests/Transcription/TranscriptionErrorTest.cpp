#include "Transcription/TranscriptionError.h"

#include "Transcription/RetryPolicy.h"
#include "support/ScopedIcuLocale.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace quendle;
using E = TranscriptionError;

namespace {

// Half past eleven at night in UTC is already 15 March in zones further east, so a day taken from
// local time there would show up as wrong.
const QDateTime march14 = QDateTime(QDate(2026, 3, 14), QTime(23, 30), QTimeZone::utc());

TEST(TranscriptionErrorTest, EveryCaseHasItsSentence)
{
    // Status codes and messages are added in brackets after the general sentence. A date given to
    // onDeviceOnly does not appear in its text, which is the same as that of cloudPaused without a
    // date.
    const std::vector<std::pair<E, QString>> cases {
        { E::serverError(503), QStringLiteral("OpenAI is having trouble. (HTTP 503)") },
        { E::unexpected(QStringLiteral("HTTP 400")),
            QStringLiteral("Unexpected response from OpenAI. (HTTP 400)") },
        { E::onDeviceOnly(march14), QStringLiteral("Cloud dictation is limited for now.") },
        { E::cloudPaused(std::nullopt), QStringLiteral("Cloud dictation is limited for now.") },
        { E::noNetwork(), QStringLiteral("No internet connection.") },
        { E::connectionLost(),
            QStringLiteral("The connection broke. Trying again usually works.") },
        { E::timedOut(), QStringLiteral("The server did not respond in time. Try again.") },
        { E::invalidAPIKey(),
            QStringLiteral("The API key was rejected. Check it in Settings \u2192 Model.") },
        { E::quotaExhausted(),
            QStringLiteral(
                "Your OpenAI account is out of credit. Waiting will not help \u2014 top it up.") },
        { E::rateLimited(), QStringLiteral("Too many requests. Wait a moment and try again.") },
        { E::audioTooLarge(),
            QStringLiteral("The recording is too long to send. The limit is 25 MB.") },
        { E::emptyAudio(), QStringLiteral("Nothing was recorded.") },
        { E::missingAPIKey(), QStringLiteral("No API key yet. Add one in Settings \u2192 Model.") },
        { E::cancelled(), QStringLiteral("Cancelled.") },
        { E::signedOut(),
            QStringLiteral("This computer is signed out. Sign in from Settings \u2192 Account.") },
        { E::serviceUnavailable(),
            QStringLiteral("Can\u2019t reach the server. Try again in a moment.") },
    };
    for (const auto& [error, sentence] : cases)
        EXPECT_EQ(error.localizedDescription(), sentence);
}

TEST(TranscriptionErrorTest, CloudPausedWithADateNamesTheDayInUTC)
{
    // Has to be in place before the sentence is built; otherwise the month would be worded in the
    // locale of the machine running the test.
    test::ScopedIcuLocale english("en_US");
    EXPECT_EQ(E::cloudPaused(march14).localizedDescription(),
        QStringLiteral("Cloud dictation is limited until March 14."));
}

TEST(TranscriptionErrorTest, DayFollowsTheLocaleAndReadsTheDateInUTC)
{
    const QDateTime lateInUTC = QDateTime(QDate(2026, 3, 14), QTime(23, 59), QTimeZone::utc());
    // The same moment reads 08:59 on 15 March in Tokyo, nine hours ahead. Both values must still
    // give the 14th, so the day has to be converted to UTC before it is formatted.
    const QDateTime sameMomentInTokyo = lateInUTC.toTimeZone(QTimeZone("Asia/Tokyo"));
    const std::vector<std::pair<const char*, QString>> cases {
        { "en_US", QStringLiteral("March 14") },
        { "en_GB", QStringLiteral("14 March") },
        { "de_DE", QStringLiteral("14. M\u00e4rz") },
        { "fr_FR", QStringLiteral("14 mars") },
    };
    for (const auto& [locale, expected] : cases) {
        test::ScopedIcuLocale scoped(locale);
        EXPECT_EQ(E::day(lateInUTC), expected) << locale;
        EXPECT_EQ(E::day(sameMomentInTokyo), expected) << locale;
    }
}

TEST(TranscriptionErrorTest, EqualityComparesCaseAndPayload)
{
    EXPECT_EQ(E::cancelled(), E::cancelled());
    EXPECT_NE(E::cancelled(), E::timedOut());
    EXPECT_EQ(E::serverError(500), E::serverError(500));
    EXPECT_NE(E::serverError(500), E::serverError(502));
    EXPECT_NE(E::unexpected(QStringLiteral("a")), E::unexpected(QStringLiteral("b")));
    EXPECT_EQ(E::cloudPaused(std::nullopt), E::cloudPaused(std::nullopt));
    EXPECT_NE(E::cloudPaused(std::nullopt), E::cloudPaused(march14));
    // Dates are compared as moments, so the same instant in another time zone is equal although
    // its calendar day differs.
    EXPECT_EQ(
        E::onDeviceOnly(march14), E::onDeviceOnly(march14.toTimeZone(QTimeZone("Asia/Tokyo"))));
    // An equal payload is not enough: the case has to match as well.
    EXPECT_NE(E::onDeviceOnly(march14), E::cloudPaused(march14));
}

TEST(TranscriptionErrorTest, WhatIsTheSentence)
{
    // Compares the text and not the pointers. The temporary error lives until the whole check is
    // done, so the pointer from what() is still valid when read.
    EXPECT_STREQ(E::noNetwork().what(), "No internet connection.");
}

TEST(RetryPolicyTest, RetriesOnlyPassingTroubleAndNeverAfterTheLastAttempt)
{
    const RetryPolicy policy;
    // Trouble that may pass by itself is retried; errors that need the user to act, or input to
    // change, are not. A lost connection is repeated, but having no network is not.
    const std::vector<std::pair<E, bool>> cases {
        { E::serverError(503), true },
        { E::connectionLost(), true },
        { E::timedOut(), true },
        { E::rateLimited(), true },
        { E::serviceUnavailable(), true },
        { E::noNetwork(), false },
        { E::invalidAPIKey(), false },
        { E::quotaExhausted(), false },
        { E::audioTooLarge(), false },
        { E::emptyAudio(), false },
        { E::missingAPIKey(), false },
        { E::cancelled(), false },
        { E::signedOut(), false },
        { E::unexpected(QStringLiteral("x")), false },
        { E::onDeviceOnly(std::nullopt), false },
        { E::cloudPaused(std::nullopt), false },
    };
    for (const auto& [error, retried] : cases) {
        // The number is that of the attempt that has just failed, counted from 1. With three
        // attempts, failures 1 and 2 may be followed by another; 3 is the last, and a number
        // beyond it must be refused too.
        EXPECT_EQ(policy.shouldRetry(error, 1), retried) << error.what();
        EXPECT_EQ(policy.shouldRetry(error, 2), retried) << error.what();
        EXPECT_FALSE(policy.shouldRetry(error, 3)) << error.what();
        EXPECT_FALSE(policy.shouldRetry(error, 4)) << error.what();
    }
}

// A server that asks for longer than the policy sits through gets no further attempt.
TEST(RetryPolicyTest, WaitsForRetryAfterOrDoublesTheBaseDelay)
{
    const RetryPolicy policy;
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<std::tuple<int, std::optional<double>, std::optional<double>>> cases {
        { 1, std::nullopt, 0.5 },
        { 2, std::nullopt, 1.0 },
        { 3, std::nullopt, 2.0 },
        { 1, 30.0, 30.0 },
        { 2, 1.5, 1.5 },
        { 1, 0.0, 0.5 },
        { 2, -4.0, 1.0 },
        { 1, nan, 0.5 },
        { 1, 60.0, 60.0 },
        { 1, 60.5, std::nullopt },
        { 1, 86400.0, std::nullopt },
        { 1, inf, std::nullopt },
    };
    for (const auto& [attempt, retryAfter, expected] : cases)
        EXPECT_EQ(policy.delay(attempt, retryAfter), expected)
            << attempt << " " << retryAfter.value_or(-1);
    EXPECT_EQ((RetryPolicy { 5, 2.0 }).delay(3, std::nullopt), 8.0);
    EXPECT_EQ(RetryPolicy {}, (RetryPolicy { 3, 0.5 }));
}

} // namespace
