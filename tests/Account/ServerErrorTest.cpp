/*
 * Checks the two conversions around ServerError without any network: from a response's status,
 * body and wait header to an error case, and from that case to the TranscriptionError shown for a
 * dictation, with an optional wait in seconds beside it. The first table is mainly about
 * precedence, since a response can fit more than one rule. The second covers how the service's
 * codes are mapped or turned into readable text.
 */
#include "Account/ServerError.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace quendle;

namespace {

using Details = ServerError::ErrorDetails;

// The service sends its dates in milliseconds, so utc(1000) is one second after the epoch.
QDateTime utc(qint64 milliseconds)
{
    return QDateTime::fromMSecsSinceEpoch(milliseconds, QTimeZone::utc());
}

} // namespace

TEST(ServerErrorTest, TheFirstMatchingRuleDecidesTheCase)
{
    // Precedence as the rows show it: 401 means signed out before the body counts at all. The
    // on-device case needs its code together with a 403; with a 429 the same code is an ordinary
    // refusal. Mail being unavailable is a refusal even at 503, while the other 5xx answers mean
    // unavailable. What remains is refused with the code sent, or with one made from the status,
    // such as http_404, when the code is missing, empty or unreadable.
    struct Case {
        const char* name;
        int status;
        const char* body;
        // An empty optional means the header was not sent. Its value counts only for the
        // unavailable case and only if the body gives no wait: 12 in the body beats 30 here, and
        // the 429 row keeps the body's 3 and ignores the 9. Blanks around the number are dropped,
        // so " \t2.5  " gives 2.5; an HTTP date or "inf" gives no wait.
        std::optional<QString> header;
        ServerError expected;
    };
    const std::optional<QString> none;
    // Wrong types have different effects. A resets_at sent as a string makes the whole envelope
    // unreadable, so even the code is lost and the result is http_403. An attempts_left sent as a
    // string costs only the details, but all of them: the valid retry_after of 4 goes too, while
    // wrong_code stays.
    const Case cases[] = {
        { "on-device with a date in milliseconds", 403,
            R"({"error":"on_device_only","resets_at":1000})", none,
            ServerError::onDeviceOnly(utc(1000)) },
        { "on-device without a date", 403, R"({"error":"on_device_only"})", none,
            ServerError::onDeviceOnly(std::nullopt) },
        { "on-device with a null date", 403, R"({"error":"on_device_only","resets_at":null})", none,
            ServerError::onDeviceOnly(std::nullopt) },
        { "a date as a string breaks the envelope", 403,
            R"({"error":"on_device_only","resets_at":"1000"})", none,
            ServerError::refused(QStringLiteral("http_403"), 403, {}) },
        { "on-device needs 403", 429, R"({"error":"on_device_only"})", none,
            ServerError::refused(QStringLiteral("on_device_only"), 429, {}) },
        { "another 403 code", 403, R"({"error":"forbidden_region"})", none,
            ServerError::refused(QStringLiteral("forbidden_region"), 403, {}) },
        { "401 whatever the body says", 401, R"({"error":"on_device_only"})", none,
            ServerError::signedOut() },
        { "401 with no body", 401, "", none, ServerError::signedOut() },
        { "401 with HTML", 401, "<html>no</html>", none, ServerError::signedOut() },
        { "429 is a refusal", 429, R"({"error":"slow_down","retry_after":3})", QStringLiteral("9"),
            ServerError::refused(QStringLiteral("slow_down"), 429, Details { std::nullopt, 3.0 }) },
        { "404 without a body", 404, "", none,
            ServerError::refused(QStringLiteral("http_404"), 404, {}) },
        { "an empty code", 400, R"({"error":""})", none,
            ServerError::refused(QStringLiteral("http_400"), 400, {}) },
        { "a redirect is a refusal too", 302, "", none,
            ServerError::refused(QStringLiteral("http_302"), 302, {}) },
        { "mail unavailable at 503", 503, R"({"error":"mail_unavailable"})", QStringLiteral("30"),
            ServerError::refused(QStringLiteral("mail_unavailable"), 503, {}) },
        { "the body's wait before the header's", 503, R"({"error":"busy","retry_after":12})",
            QStringLiteral("30"), ServerError::unavailable(12.0) },
        { "the header's wait", 503, R"({"error":"busy"})", QStringLiteral("30"),
            ServerError::unavailable(30.0) },
        { "a header surrounded by blanks", 503, "", QStringLiteral(" \t2.5  "),
            ServerError::unavailable(2.5) },
        { "an HTTP-date header", 503, "", QStringLiteral("Wed, 21 Oct 2026 07:28:00 GMT"),
            ServerError::unavailable(std::nullopt) },
        { "a header that is not finite", 503, "", QStringLiteral("inf"),
            ServerError::unavailable(std::nullopt) },
        { "500 with an empty body", 500, "", QStringLiteral("7"), ServerError::unavailable(7.0) },
        { "500 with nothing", 500, "", none, ServerError::unavailable(std::nullopt) },
        { "details of the wrong type are lost, the code stays", 400,
            R"({"error":"wrong_code","attempts_left":"two","retry_after":4})", none,
            ServerError::refused(QStringLiteral("wrong_code"), 400, {}) },
        { "details are read beside the code", 400, R"({"error":"wrong_code","attempts_left":2})",
            none,
            ServerError::refused(QStringLiteral("wrong_code"), 400, Details { 2, std::nullopt }) },
    };
    // GoogleTest evaluates the streamed message only on a failure, so the second conversion runs
    // just to describe what came back.
    for (const Case& c : cases)
        EXPECT_EQ(ServerError::fromResponse(c.status, QByteArray(c.body), c.header), c.expected)
            << c.name << ": got "
            << ServerError::fromResponse(c.status, QByteArray(c.body), c.header)
                   .localizedDescription()
                   .toStdString();
}

TEST(ServerErrorTest, BecomesTheDictationErrorWithTheServicesWait)
{
    struct Case {
        const char* name;
        ServerError error;
        TranscriptionError expected;
        // Returned beside the error because the error cannot carry it: unavailable with 5 seconds
        // and without a wait give equal TranscriptionErrors.
        std::optional<double> wait;
    };
    // Both "too long" codes become audioTooLarge, even the one about text. Other refusals read
    // "code (HTTP status)", and the code is tidied first: control characters and blanks collapse
    // into single spaces and the ends are trimmed, so an escape character leaves "[31m" as plain
    // text. The cut at 200 characters applies to the code alone; the status is added after it and
    // survives.
    const Case cases[] = {
        { "on-device", ServerError::onDeviceOnly(utc(5000)),
            TranscriptionError::onDeviceOnly(utc(5000)), std::nullopt },
        { "recording too long", ServerError::refused(QStringLiteral("recording_too_long"), 413, {}),
            TranscriptionError::audioTooLarge(), std::nullopt },
        { "text too long", ServerError::refused(QStringLiteral("text_too_long"), 400, {}),
            TranscriptionError::audioTooLarge(), std::nullopt },
        { "another refusal", ServerError::refused(QStringLiteral("other_code"), 422, {}),
            TranscriptionError::unexpected(QStringLiteral("other_code (HTTP 422)")), std::nullopt },
        { "a code holding a placeholder stays as sent",
            ServerError::refused(QStringLiteral("odd_%1_code"), 400, {}),
            TranscriptionError::unexpected(QStringLiteral("odd_%1_code (HTTP 400)")),
            std::nullopt },
        { "a code with control characters is cleaned",
            ServerError::refused(QStringLiteral("\n bad\r\n\tcode\x1b[31m "), 400, {}),
            TranscriptionError::unexpected(QStringLiteral("bad code [31m (HTTP 400)")),
            std::nullopt },
        { "a long code is cut", ServerError::refused(QString(300, u'x'), 409, {}),
            TranscriptionError::unexpected(QString(200, u'x') + QStringLiteral(" (HTTP 409)")),
            std::nullopt },
        { "unavailable", ServerError::unavailable(5.0), TranscriptionError::serviceUnavailable(),
            5.0 },
        { "unavailable without a wait", ServerError::unavailable(std::nullopt),
            TranscriptionError::serviceUnavailable(), std::nullopt },
        { "transport", ServerError::transport(TranscriptionError::timedOut()),
            TranscriptionError::timedOut(), std::nullopt },
        { "signed out", ServerError::signedOut(), TranscriptionError::signedOut(), std::nullopt },
    };
    for (const Case& c : cases) {
        // The binding goes by position: first the error, then the wait.
        const auto [error, wait] = c.error.asTranscriptionError();
        EXPECT_EQ(error, c.expected)
            << c.name << ": got " << error.localizedDescription().toStdString();
        EXPECT_EQ(wait, c.wait) << c.name;
    }
}

TEST(ServerErrorTest, TheLoggedDescriptionKeepsACodeThatHoldsAPlaceholder)
{
    // Filling the code and then the status with chained QString::arg calls would break this: the
    // second call would replace the %1 inside the code and give odd_400_code.
    EXPECT_EQ(ServerError::refused(QStringLiteral("odd_%1_code"), 400, {}).localizedDescription(),
        QStringLiteral("refused(code: odd_%1_code, status: 400)"));
}
