/*
 * Checks how OpenAIErrorMapping turns HTTP statuses, error bodies, the Retry-After header and
 * transport failures into a TranscriptionError. Most tests are tables that pair an input with the
 * error it must give. For an HTTP answer the status decides first and the body only refines some
 * of the results; for a transport failure the kind, the Qt error and the offline flag decide. The
 * transport tests also capture the log, since network failures must leave a line there and the
 * app's own cancel must not.
 */
#include "Transcription/OpenAIErrorMapping.h"

#include "fakes/CapturingLogSink.h"

#include <gtest/gtest.h>

using namespace quendle;
using E = TranscriptionError;
using Kind = HttpResult::TransportError::Kind;

namespace {

TEST(OpenAIErrorMappingTest, MapsEveryStatusRule)
{
    const QByteArray quotaCode = R"({"error":{"code":"insufficient_quota","type":"x"}})";
    const QByteArray quotaType = R"({"error":{"type":"insufficient_quota"}})";
    // The code outranks the type: with a different code present, the quota type is not looked at
    // and the answer stays rateLimited.
    const QByteArray codeFirst = R"({"error":{"code":"other","type":"insufficient_quota"}})";
    // A null code counts as missing, so here the type decides.
    const QByteArray quotaNullCode = R"({"error":{"code":null,"type":"insufficient_quota"}})";
    const QByteArray quotaUpper = R"({"error":{"code":"INSUFFICIENT_QUOTA"}})";
    // One member of the wrong type spoils the whole error object, so even the matching code is not
    // used.
    const QByteArray quotaBadMember = R"({"error":{"code":"insufficient_quota","message":5}})";
    const QByteArray withMessage = R"({"error":{"message":"Invalid file format.","type":"x"}})";
    // An empty message is still a message: the detail stays empty and is not replaced by the
    // status text.
    const QByteArray emptyMessage = R"({"error":{"message":""}})";
    const QByteArray noMessage = R"({"error":{"type":"invalid_request_error"}})";
    const QByteArray errorNotObject = R"({"error":"Invalid file"})";
    // For 401, 403 and 5xx a message in the body changes nothing. The server range ends at 599, so
    // 600 falls through to the general case, as do 302 and 408. There the detail is the body's
    // message or, when none can be read, the status, as in HTTP 400.
    const std::vector<std::tuple<int, QByteArray, E>> cases {
        { 401, "", E::invalidAPIKey() },
        { 403, withMessage, E::invalidAPIKey() },
        { 413, "", E::audioTooLarge() },
        { 429, quotaCode, E::quotaExhausted() },
        { 429, quotaType, E::quotaExhausted() },
        { 429, quotaNullCode, E::quotaExhausted() },
        { 429, codeFirst, E::rateLimited() },
        { 429, quotaUpper, E::rateLimited() },
        { 429, quotaBadMember, E::rateLimited() },
        { 429, "", E::rateLimited() },
        { 429, "not json", E::rateLimited() },
        { 500, "", E::serverError(500) },
        { 503, withMessage, E::serverError(503) },
        { 599, "", E::serverError(599) },
        { 400, withMessage, E::unexpected(QStringLiteral("Invalid file format.")) },
        { 400, emptyMessage, E::unexpected(QString()) },
        { 400, noMessage, E::unexpected(QStringLiteral("HTTP 400")) },
        { 400, "<html>bad</html>", E::unexpected(QStringLiteral("HTTP 400")) },
        { 400, errorNotObject, E::unexpected(QStringLiteral("HTTP 400")) },
        { 400, "[1]", E::unexpected(QStringLiteral("HTTP 400")) },
        { 404, "", E::unexpected(QStringLiteral("HTTP 404")) },
        { 408, "", E::unexpected(QStringLiteral("HTTP 408")) },
        { 422, "", E::unexpected(QStringLiteral("HTTP 422")) },
        { 302, "", E::unexpected(QStringLiteral("HTTP 302")) },
        { 600, "", E::unexpected(QStringLiteral("HTTP 600")) },
    };
    for (const auto& [status, body, expected] : cases)
        EXPECT_EQ(OpenAIErrorMapping::httpError(status, body), expected)
            << status << " " << body.constData();
}

// A server's message reaches the user's screen: no control characters, no novel.
TEST(OpenAIErrorMappingTest, AServerMessageIsCleanedAndCutBeforeItIsShown)
{
    // The line break and the escape character form one run and become a single space, as does the
    // bell later on. The rest of the colour code is printable and stays.
    const QByteArray controls = R"({"error":{"message":"bad\r\n\u001b[31mred\u0007end"}})";
    EXPECT_EQ(
        OpenAIErrorMapping::httpError(400, controls).detail(), QStringLiteral("bad [31mred end"));
    // 5000 letters are cut to exactly the limit, with no ellipsis added.
    const QByteArray longMessage = R"({"error":{"message":")" + QByteArray(5000, 'a') + R"("}})";
    EXPECT_EQ(OpenAIErrorMapping::httpError(400, longMessage).detail(),
        QString(OpenAIErrorMapping::longestShownMessage, u'a'));
}

TEST(OpenAIErrorMappingTest, ReadsRetryAfterAsDecimalSeconds)
{
    // Spaces and tabs around the number are dropped, but a newline is not. Exponents count, so 2e1
    // is 20, and a negative number is returned as it is. Dates, units, hex and values that are not
    // finite give nothing; 1e999 is in that group because it overflows a double.
    const std::vector<std::pair<QByteArray, std::optional<double>>> cases {
        { " 7 ", 7.0 },
        { "\t1.5", 1.5 },
        { "0", 0.0 },
        { "-3", -3.0 },
        { "120", 120.0 },
        { "2e1", 20.0 },
        { "Wed, 21 Oct 2026 07:28:00 GMT", std::nullopt },
        { "", std::nullopt },
        { "7s", std::nullopt },
        { "7\n", std::nullopt },
        { "inf", std::nullopt },
        { "nan", std::nullopt },
        { "1e999", std::nullopt },
        { "0x10", std::nullopt },
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(OpenAIErrorMapping::retryAfter(value), expected) << value.constData();

    // The overload for a whole answer looks the header up itself, and a 429 without one gives no
    // delay.
    HttpResult answer;
    answer.status = 429;
    EXPECT_EQ(OpenAIErrorMapping::retryAfter(answer), std::nullopt);
    answer.headers = { { "retry-after", " 7 " } };
    EXPECT_EQ(OpenAIErrorMapping::retryAfter(answer), 7.0);
}

TEST(OpenAIErrorMappingTest, MapsTransportFailuresAndLogsThem)
{
    using NE = QNetworkReply::NetworkError;
    // The number in each row is the code expected in the log line; the mapped error does not carry
    // it. Several codes share one error: host not found, refused and failed handshake are all
    // connectionLost. With the offline flag set, host not found moves from -1003 and
    // connectionLost to -1009 and noNetwork.
    const std::vector<std::tuple<HttpResult::TransportError, int, E>> cases {
        { { Kind::timedOut, NE::NoError, {} }, -1001, E::timedOut() },
        { { Kind::network, NE::OperationCanceledError, QStringLiteral("cancelled") }, -999,
            E::cancelled() },
        { { Kind::network, NE::TimeoutError, QStringLiteral("t") }, -1001, E::timedOut() },
        { { Kind::network, NE::TemporaryNetworkFailureError, QStringLiteral("o") }, -1009,
            E::noNetwork() },
        { { Kind::network, NE::NetworkSessionFailedError, QStringLiteral("o") }, -1009,
            E::noNetwork() },
        { { Kind::network, NE::BackgroundRequestNotAllowedError, QStringLiteral("d") }, -1020,
            E::noNetwork() },
        { { Kind::network, NE::RemoteHostClosedError, QStringLiteral("c") }, -1005,
            E::connectionLost() },
        { { Kind::network, NE::HostNotFoundError, QStringLiteral("h") }, -1003,
            E::connectionLost() },
        { { Kind::network, NE::ConnectionRefusedError, QStringLiteral("r") }, -1004,
            E::connectionLost() },
        { { Kind::network, NE::SslHandshakeFailedError, QStringLiteral("s") }, -1200,
            E::connectionLost() },
        { { Kind::network, NE::UnknownNetworkError, QStringLiteral("Something odd") }, -1,
            E::unexpected(QStringLiteral("Something odd")) },
        { { Kind::network, NE::ProxyAuthenticationRequiredError, QStringLiteral("proxy") }, -1,
            E::unexpected(QStringLiteral("proxy")) },
        // The same connection failures on a machine that was offline.
        { { Kind::network, NE::HostNotFoundError, QStringLiteral("h"), true }, -1009,
            E::noNetwork() },
        { { Kind::network, NE::UnknownNetworkError, QStringLiteral("Network unreachable"), true },
            -1009, E::noNetwork() },
        { { Kind::network, NE::ConnectionRefusedError, QStringLiteral("r"), true }, -1009,
            E::noNetwork() },
    };
    for (const auto& [failure, code, expected] : cases) {
        // A new capture for each row, so a line logged by an earlier row cannot satisfy the check.
        test::ScopedLogCapture logs;
        EXPECT_EQ(OpenAIErrorMapping::transportError(failure), expected) << code;
        // A timeout of this kind brings no description, so the log uses a fixed sentence for it.
        const QString description = failure.kind == Kind::timedOut
            ? QStringLiteral("The request timed out.")
            : failure.description;
        // For host not found the line reads: transport failure: URLError -1003 — h.
        EXPECT_TRUE(logs->contains(
            QStringLiteral("transport failure: URLError %1 — %2").arg(code).arg(description),
            LogLevel::Error))
            << logs->messages().join(u'\n').toStdString();
    }
}

TEST(OpenAIErrorMappingTest, OurOwnCancelAndOtherErrorsAreNotLogged)
{
    test::ScopedLogCapture logs;
    // Kind::cancelled stays out of the log, unlike Qt's OperationCanceledError in the table above,
    // which maps to the same error but is logged.
    EXPECT_EQ(OpenAIErrorMapping::transportError({ Kind::cancelled, {}, {} }), E::cancelled());
    EXPECT_EQ(OpenAIErrorMapping::transportError(std::runtime_error("odd")),
        E::unexpected(QStringLiteral("odd")));
    // Even a ready-made TranscriptionError is treated as a foreign exception here: timedOut does
    // not stay timedOut, and only its description is kept.
    EXPECT_EQ(OpenAIErrorMapping::transportError(E::timedOut()),
        E::unexpected(E::timedOut().localizedDescription()));
    EXPECT_TRUE(logs->messages().isEmpty());
}

} // namespace
