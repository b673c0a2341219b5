#include "Transcription/OpenAITranscriptionClient.h"

#include "Platform/Network/NetworkAvailability.h"
#include "fakes/CapturingLogSink.h"
#include "fakes/VirtualClock.h"
#include "servers/ScriptedHttpServer.h"
#include "support/OwnNetwork.h"
#include "support/TaskWait.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::test;
using E = TranscriptionError;

namespace {

// Tests that leave the fixture's key alone send this value, and it is the string searched for in
// the log after each fixture test.
const QString secretKey = QStringLiteral("sk-test-5EcR3t-abcdef");
// The length is given because the literal holds zero bytes: without it the array would end after
// the fifth byte. The 20 bytes take in the literal's own terminating zero. The line break near the
// end shows that the upload does not alter such bytes.
const QByteArray wav = QByteArray("RIFF\x24\0\0\0WAVEfmt \0\r\n", 20);

// Builds a successful answer. The text goes in unescaped, so it must already be valid inside a
// JSON string. The extra usage member means that each test using this also shows that members
// besides text do no harm.
QByteArray okText(const QByteArray& text)
{
    return R"({"text":")" + text + R"(","usage":{"seconds":3}})";
}

class OpenAITranscriptionClientTest : public ::testing::Test {
protected:
    // Runs after each fixture test, so a new test gets the check for a leaked key without asking
    // for it. It looks for secretKey only; other keys, such as those in the test that changes the
    // key, are not searched for.
    void TearDown() override { EXPECT_FALSE(logs->anyLineContains(secretKey)); }

    // Tests often call transcribe on the temporary returned here, which is gone at the end of that
    // statement. The task must therefore keep whatever it still needs without relying on the
    // client object.
    OpenAITranscriptionClient client(OpenAIKey::Provider keys = nullptr)
    {
        // The default provider reads the fixture's key at the moment it is called, not when the
        // client is built, so a test may change the key between two transcriptions of one client.
        if (!keys)
            keys = [this]() -> std::optional<QString> { return key; };
        // The session is made from the virtual clock, so advancing that clock is what brings
        // timeouts and retry waits to their end. The default retry policy allows three attempts
        // with a base delay of 0.5 seconds.
        return OpenAITranscriptionClient(TranscriptionModel::gptTranscribe, keys,
            OpenAITranscriptionClient::makeSession(clock), RetryPolicy {}, server->baseUrl());
    }

    // The assertion ends only this function when it fails, not the test that called it, so the
    // lines after a call to drive still run.
    template <typename T> void drive(QCoro::Task<T>& task)
    {
        ASSERT_TRUE(runOnVirtualClock(task, clock, *server));
    }

    // Runs one transcription to its end and returns its error, for tests that care about nothing
    // else. It builds its client on the spot, so the server must already hold its answers.
    std::optional<E> failureOf(QByteArray audio, TranscriptionHint hint = {})
    {
        auto task = client().transcribe(std::move(audio), std::move(hint), {});
        drive(task);
        return errorOf<E>(task);
    }

    // Turns the arrival times recorded by the server into seconds between neighbouring requests.
    // Three requests give two gaps; one request or none gives an empty list.
    std::vector<double> gapsBetweenRequests() const
    {
        std::vector<double> gaps;
        const auto requests = server->requests();
        // Starting at 1 keeps the index i - 1 valid and skips the loop for an empty list.
        for (qsizetype i = 1; i < requests.size(); ++i)
            gaps.push_back(toSeconds(requests[i].receivedAt - requests[i - 1].receivedAt));
        return gaps;
    }

    // Members are built from top to bottom and destroyed in reverse. With the capture first,
    // messages logged while the clock and the server start or stop still fall within its lifetime.
    ScopedLogCapture logs;
    VirtualClock clock;
    // Built from the clock, so it has to stay below it. It is held by pointer so that a loop can
    // swap in a fresh server, which starts with no recorded requests.
    std::unique_ptr<ScriptedHttpServer> server = std::make_unique<ScriptedHttpServer>(clock);
    std::optional<QString> key = secretKey;
};

// Builds the whole expected body around the boundary the client chose, which differs from request
// to request and so has to be read from the Content-Type header first.
QByteArray expectedUpload(
    const QByteArray& boundary, const QList<QPair<QByteArray, QByteArray>>& fields)
{
    // The recording comes first, before the text fields. Its part ends with a line break of its
    // own, added after the audio bytes and not counted among them.
    QByteArray body = "--" + boundary + "\r\n"
        + "Content-Disposition: form-data; name=\"file\"; filename=\"audio.wav\"\r\n"
        + "Content-Type: audio/wav\r\n\r\n" + wav + "\r\n";
    // The order of the fields matters, because the result is compared with the request byte for
    // byte.
    for (const auto& [name, value] : fields)
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name
            + "\"\r\n\r\n" + value + "\r\n";
    // The two dashes after the last boundary mark the end of a multipart body; without them it
    // would be incomplete.
    return body + "--" + boundary + "--\r\n";
}

TEST_F(OpenAITranscriptionClientTest, UploadsTheRecordingAsMultipartByteForByte)
{
    // These two fields are expected in each upload, ahead of those that come from the hint.
    const QList<QPair<QByteArray, QByteArray>> always { { "model", "gpt-transcribe" },
        { "response_format", "json" } };
    struct Case {
        const char* name;
        TranscriptionHint hint;
        QList<QPair<QByteArray, QByteArray>> extra;
    };
    // A single language goes out as "languages", while two go out as repeated "languages[]"
    // fields. Vocabulary is joined with a comma and a space into one prompt after the languages,
    // so Brenvik and Zoë become "Brenvik, Zoë" in UTF-8, with ë as the two bytes c3 ab. An empty
    // hint adds no field at all.
    const std::vector<Case> cases {
        { "automatic, no vocabulary", {}, {} },
        { "one language", { {}, { QStringLiteral("de") } }, { { "languages", "de" } } },
        { "two languages", { {}, { QStringLiteral("de"), QStringLiteral("en") } },
            { { "languages[]", "de" }, { "languages[]", "en" } } },
        { "vocabulary",
            { { QStringLiteral("Brenvik"), QStringLiteral("Zoë") }, { QStringLiteral("uk") } },
            { { "languages", "uk" }, { "prompt", "Brenvik, Zo\xc3\xab" } } },
    };
    for (const Case& c : cases) {
        server->enqueue(ScriptedAnswer::json(200, okText("hello")));
        auto task = client().transcribe(wav, c.hint, {});
        drive(task);
        EXPECT_EQ(resultOf(task), QStringLiteral("hello")) << c.name;
        // One server serves all the cases here, so the request of the current case is the last
        // one, not the first.
        const RecordedRequest request = server->requests().last();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.target, "/v1/audio/transcriptions");
        EXPECT_EQ(request.header("Authorization"), "Bearer " + secretKey.toUtf8());
        // A missing header becomes an empty string, which then fails the match below with a
        // readable message.
        const QByteArray contentType = request.header("Content-Type").value_or("");
        // The group captures the boundary alone. Its shape is a fixed prefix and a UUID in
        // upper-case hex digits without braces.
        const QRegularExpression form(QStringLiteral(
            "^multipart/form-data; "
            "boundary=(quendle-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12})$"));
        const auto match = form.match(QString::fromLatin1(contentType));
        // This has to stop the test, since without a match there is no boundary to build the
        // expected body from.
        ASSERT_TRUE(match.hasMatch()) << contentType.constData();
        EXPECT_EQ(request.body, expectedUpload(match.captured(1).toLatin1(), always + c.extra))
            << c.name;
    }
}

TEST_F(OpenAITranscriptionClientTest, ReturnsTheTextUnchanged)
{
    // Inside the raw literal, \n is a JSON escape that decoding turns into a real line break. The
    // leading blanks, the trailing blank and that line break must all survive, so trimming in the
    // client would fail here.
    server->enqueue(ScriptedAnswer::json(200, R"({"text":"  Hallo, Welt \n"})"));
    auto task = client().transcribe(wav, {}, {});
    drive(task);
    EXPECT_EQ(resultOf(task), QStringLiteral("  Hallo, Welt \n"));
}

TEST_F(OpenAITranscriptionClientTest, RunsTheRetryPolicyAgainstTheServer)
{
    const auto busy = ScriptedAnswer::json(503, R"({"error":{"message":"busy"}})");
    struct Sequence {
        const char* name;
        std::vector<ScriptedAnswer> answers;
        std::vector<double> gaps;
        std::optional<E> thrown;
    };
    const std::vector<Sequence> sequences {
        { "503 three times", { busy, busy, busy }, { 0.5, 1.0 }, E::serverError(503) },
        { "429 with Retry-After",
            { ScriptedAnswer::json(429, "{}", { { "Retry-After", "30" } }),
                ScriptedAnswer::json(200, okText("ok")) },
            { 30 }, std::nullopt },
        { "429 asking for a day, given up at once",
            { ScriptedAnswer::json(429, "{}", { { "Retry-After", "86400" } }) }, {},
            E::rateLimited() },
        { "429 with a Retry-After of zero",
            { ScriptedAnswer::json(429, "{}", { { "Retry-After", "0" } }),
                ScriptedAnswer::json(200, okText("ok")) },
            { 0.5 }, std::nullopt },
        { "out of credit once",
            { ScriptedAnswer::json(429, R"({"error":{"code":"insufficient_quota"}})") }, {},
            E::quotaExhausted() },
        { "timed out, then success",
            { ScriptedAnswer::stalled(), ScriptedAnswer::json(200, okText("ok")) }, { 30.5 },
            std::nullopt },
        { "redirect, not followed",
            { ScriptedAnswer::json(
                302, "{}", { { "Location", "http://127.0.0.1:1/v1/audio/transcriptions" } }) },
            {}, E::unexpected(QStringLiteral("HTTP 302")) },
        { "401 once", { ScriptedAnswer::json(401, R"({"error":{"message":"bad key"}})") }, {},
            E::invalidAPIKey() },
        { "400 with a message once",
            { ScriptedAnswer::json(400, R"({"error":{"message":"Audio file is too short."}})") },
            {}, E::unexpected(QStringLiteral("Audio file is too short.")) },
    };
    for (const Sequence& sequence : sequences) {
        server = std::make_unique<ScriptedHttpServer>(clock);
        for (const auto& answer : sequence.answers)
            server->enqueue(answer);
        auto task = client().transcribe(wav, {}, {});
        drive(task);
        EXPECT_EQ(server->requestCount(), int(sequence.answers.size())) << sequence.name;
        const auto gaps = gapsBetweenRequests();
        ASSERT_EQ(gaps.size(), sequence.gaps.size()) << sequence.name;
        // The exact waits are the attempt loop's own test; here the answers reach the loop
        // through a real socket, so the virtual clock may run on a little before each wait.
        for (size_t i = 0; i < gaps.size(); ++i)
            EXPECT_GE(gaps[i], sequence.gaps[i] - 1e-9) << sequence.name;
        if (sequence.thrown)
            EXPECT_EQ(errorOf<E>(task), sequence.thrown) << sequence.name;
        else
            EXPECT_EQ(resultOf(task), QStringLiteral("ok")) << sequence.name;
    }
}

// A 500 forces a second attempt, and the differing Content-Type headers show that the form is
// built anew for it and not sent again as it was.
TEST_F(OpenAITranscriptionClientTest, EveryAttemptHasANewBoundary)
{
    server->enqueue(ScriptedAnswer::json(500, "{}"));
    server->enqueue(ScriptedAnswer::json(200, okText("ok")));
    auto task = client().transcribe(wav, {}, {});
    drive(task);
    // Both requests are indexed below, so the test must stop here if one is lacking.
    ASSERT_EQ(server->requestCount(), 2);
    EXPECT_NE(
        server->requests()[0].header("Content-Type"), server->requests()[1].header("Content-Type"));
}

TEST_F(OpenAITranscriptionClientTest, RefusesBadInputBeforeAnyRequest)
{
    // The provider may fail with the client's own error type or with another standard exception,
    // and the two are worded differently. The first is wrapped by its full sentence, so "keyring
    // locked" ends up within "Unexpected response from OpenAI. (keyring locked)". The second
    // passes on just its what() text.
    const auto throwing
        = []() -> std::optional<QString> { throw E::unexpected(QStringLiteral("keyring locked")); };
    const auto stdThrowing = []() -> std::optional<QString> { throw std::runtime_error("no bus"); };
    struct Case {
        const char* name;
        QByteArray audio;
        std::optional<QString> key;
        OpenAIKey::Provider provider;
        E expected;
    };
    // The audio case is one byte over the limit, the smallest size that is refused. An absent key
    // and an empty one both count as missing, while a key with a control character counts as
    // invalid. In the last two cases the given provider replaces the fixture's, so the key beside
    // it is not read.
    const std::vector<Case> cases {
        { "empty audio", {}, secretKey, nullptr, E::emptyAudio() },
        { "audio over 25 MiB", QByteArray(OpenAITranscriptionClient::largestAudio + 1, 'a'),
            secretKey, nullptr, E::audioTooLarge() },
        { "no key", wav, std::nullopt, nullptr, E::missingAPIKey() },
        { "empty key", wav, QString(), nullptr, E::missingAPIKey() },
        { "key with a line break", wav, secretKey + QStringLiteral("\r\nX-Evil: 1"), nullptr,
            E::invalidAPIKey() },
        { "key with a tab", wav, QStringLiteral("sk-\tabc"), nullptr, E::invalidAPIKey() },
        { "key read fails", wav, secretKey, throwing,
            E::unexpected(E::unexpected(QStringLiteral("keyring locked")).localizedDescription()) },
        { "key read fails otherwise", wav, secretKey, stdThrowing,
            E::unexpected(QStringLiteral("no bus")) },
    };
    for (const Case& c : cases) {
        key = c.key;
        auto task = client(c.provider).transcribe(c.audio, {}, {});
        // The task is finished as soon as the call returns, with no event loop run in between, so
        // a caller learns of bad input at once.
        ASSERT_TRUE(task.isReady()) << c.name;
        EXPECT_EQ(errorOf<E>(task), c.expected) << c.name;
    }
    // Gives a request that was merely queued the chance to go out before the count is read. The
    // zero covers all the cases together, as they share one server.
    QCoreApplication::processEvents();
    EXPECT_EQ(server->requestCount(), 0);
}

// The counterpart of the refusal above: the limit itself is still allowed, and only one byte more
// is too much.
TEST_F(OpenAITranscriptionClientTest, SendsAudioOfExactlyTheLimit)
{
    server->enqueue(ScriptedAnswer::json(200, okText("long")));
    auto task
        = client().transcribe(QByteArray(OpenAITranscriptionClient::largestAudio, 'a'), {}, {});
    drive(task);
    EXPECT_EQ(resultOf(task), QStringLiteral("long"));
}

TEST_F(OpenAITranscriptionClientTest, KeepsTheKeyExactlyAsStored)
{
    key = QStringLiteral(" sk-with-spaces ");
    server->enqueue(ScriptedAnswer::json(200, okText("ok")));
    auto task = client().transcribe(wav, {}, {});
    drive(task);
    resultOf(task);
    // Of the two spaces after Bearer, one separates the scheme and the other is the key's own
    // first character. The key's last space is not in the recorded value, since HTTP does not
    // count blanks at the end of a header as part of it.
    EXPECT_EQ(
        server->requests().first().header("Authorization"), QByteArray("Bearer  sk-with-spaces"));
}

TEST_F(OpenAITranscriptionClientTest, ReadsTheKeyAgainForEveryTranscription)
{
    server->setFallback(ScriptedAnswer::json(200, okText("ok")));
    // One client is kept across both rounds and built before either key is set. The second header
    // can be right only if the provider is asked again for each call.
    OpenAITranscriptionClient kept = client();
    for (const QString& current : { QStringLiteral("sk-first"), QStringLiteral("sk-second") }) {
        key = current;
        auto task = kept.transcribe(wav, {}, {});
        drive(task);
        resultOf(task);
        EXPECT_EQ(server->requests().last().header("Authorization"), "Bearer " + current.toUtf8());
    }
}

TEST_F(OpenAITranscriptionClientTest, DecodesTheAnswerStrictlyWithoutRetrying)
{
    // Each body arrives with status 200 but lacks a string member named text: a wrong name, a
    // number, null, an array, plain text, and nothing at all. They share one error message.
    const std::vector<QByteArray> bodies { R"({"transcript":"hi"})", R"({"text":5})",
        R"({"text":null})", R"(["hi"])", "hi", "" };
    for (const QByteArray& body : bodies) {
        server = std::make_unique<ScriptedHttpServer>(clock);
        server->enqueue(ScriptedAnswer::json(200, body));
        EXPECT_EQ(failureOf(wav),
            E::unexpected(QStringLiteral("the response was not in the expected shape")))
            << body.constData();
        // A single request shows that an unreadable answer is final, unlike a 5xx status, although
        // the policy would still have had attempts left.
        EXPECT_EQ(server->requestCount(), 1);
    }
}

TEST_F(OpenAITranscriptionClientTest, CancelledBeforeTheFirstRequestSendsNothing)
{
    CancelSource source;
    source.cancel();
    auto task = client().transcribe(wav, {}, source.token());
    // A token cancelled beforehand ends the task within the call itself, just as bad input does.
    ASSERT_TRUE(task.isReady());
    EXPECT_EQ(errorOf<E>(task), E::cancelled());
    QCoreApplication::processEvents();
    EXPECT_EQ(server->requestCount(), 0);
}

TEST_F(OpenAITranscriptionClientTest, CancelledDuringARequestAbortsItAndSendsNoOther)
{
    // As a fallback, the stalled answer would also meet an unwanted second request, which would
    // then show up in the count.
    server->setFallback(ScriptedAnswer::stalled());
    CancelSource source;
    auto task = client().transcribe(wav, {}, source.token());
    // The test steps the task by hand instead of using drive, because it must act while the
    // request is still pending.
    ASSERT_TRUE(server->waitForRequests(1));
    source.cancel();
    // The virtual clock has not moved, so the task can end only through the cancellation and not
    // through its timeout.
    ASSERT_TRUE(waitUntilReady(task, 1000));
    EXPECT_EQ(errorOf<E>(task), E::cancelled());
    // Sixty seconds go past the request timeout and any retry delay, so a timer left running would
    // come due and send another request.
    clock.advanceSeconds(60);
    QCoreApplication::processEvents();
    EXPECT_EQ(server->requestCount(), 1);
    // A cancelled request is no transport failure, so nothing at all may be logged for it.
    EXPECT_TRUE(logs->messages().isEmpty());
}

TEST_F(OpenAITranscriptionClientTest, CancelledDuringAWaitSendsNoOther)
{
    server->setFallback(ScriptedAnswer::json(503, "{}", { { "Retry-After", "20" } }));
    CancelSource source;
    auto task = client().transcribe(wav, {}, source.token());
    ASSERT_TRUE(server->waitForRequests(1));
    // The condition is false throughout, so each round runs for its full time and lets the 503
    // arrive and the wait begin. The clock moves 19 seconds in all, one short of the 20 in
    // Retry-After, so the second request cannot come due inside the loop.
    for (int second = 0; second < 19; ++second) {
        waitUntil([] { return false; }, 5);
        clock.advanceSeconds(1);
    }
    ASSERT_EQ(server->requestCount(), 1);
    // Confirms that the task is still waiting; otherwise the cancellation below would test
    // nothing.
    ASSERT_FALSE(task.isReady());
    source.cancel();
    ASSERT_TRUE(waitUntilReady(task, 1000));
    EXPECT_EQ(errorOf<E>(task), E::cancelled());
    clock.advanceSeconds(60);
    QCoreApplication::processEvents();
    EXPECT_EQ(server->requestCount(), 1);
}

TEST_F(OpenAITranscriptionClientTest, ABrokenConnectionIsRetriedAndLogged)
{
    // Two broken connections use up the first two of three attempts, so the success comes on the
    // last one allowed.
    server->enqueue(ScriptedAnswer::closedEarly());
    server->enqueue(ScriptedAnswer::closedEarly());
    server->setFallback(ScriptedAnswer::json(200, okText("ok")));
    auto task = client().transcribe(wav, {}, {});
    drive(task);
    EXPECT_EQ(resultOf(task), QStringLiteral("ok"));
    // Each failure of the connection is logged at error level even when a later attempt succeeds.
    // When the check fails, all captured messages are printed.
    EXPECT_TRUE(logs->contains(
        QStringLiteral("transport failure: URLError -1005 — Connection closed"), LogLevel::Error))
        << logs->messages().join(u'\n').toStdString();
}

// One byte every ten seconds keeps the no-progress timeout of 30 s from running out: each attempt
// ends at its overall bound of a minute, long before the whole answer (9 minutes away), and the
// transcription with the timeout. The virtual clock runs on while a request travels, so the
// gaps between requests are looser than the minute itself.
TEST_F(OpenAITranscriptionClientTest, AServerThatTricklesItsAnswerEndsInATimeout)
{
    ScriptedAnswer trickling = ScriptedAnswer::json(200, okText("hello from a slow server"));
    trickling.behaviour = ScriptedAnswer::Behaviour::trickle;
    trickling.pieces = int(trickling.body.size());
    trickling.delay = std::chrono::seconds(10);
    server->setFallback(trickling);
    auto task = client().transcribe(wav, {}, {});
    ASSERT_TRUE(runOnVirtualClock(task, clock, *server, 400));
    EXPECT_EQ(errorOf<E>(task), E::timedOut());
    const auto gaps = gapsBetweenRequests();
    ASSERT_EQ(gaps.size(), 2u);
    for (const double gap : gaps) {
        EXPECT_GT(gap, 45);
        EXPECT_LT(gap, 90);
    }
}

TEST_F(OpenAITranscriptionClientTest, ValidatesTheKeyWithOneRequest)
{
    struct Case {
        ScriptedAnswer answer;
        std::optional<E> thrown;
    };
    // Unlike a transcription, the key check does not repeat a 503 but reports it at once. 401 and
    // 403 both mean a rejected key. The quota answer names its reason under "type" here and under
    // "code" in the retry test, and both must be recognised.
    const std::vector<Case> cases {
        { ScriptedAnswer::json(200, R"({"data":[]})"), std::nullopt },
        { ScriptedAnswer::json(401, R"({"error":{"message":"Incorrect API key"}})"),
            E::invalidAPIKey() },
        { ScriptedAnswer::json(403, "{}"), E::invalidAPIKey() },
        { ScriptedAnswer::json(429, R"({"error":{"type":"insufficient_quota"}})"),
            E::quotaExhausted() },
        { ScriptedAnswer::json(503, "{}"), E::serverError(503) },
        { ScriptedAnswer::json(404, "{}"), E::unexpected(QStringLiteral("HTTP 404")) },
    };
    for (const Case& c : cases) {
        server = std::make_unique<ScriptedHttpServer>(clock);
        server->enqueue(c.answer);
        auto task = client().validateKey();
        drive(task);
        // A null optional on both sides means the key was accepted.
        EXPECT_EQ(errorOf<E>(task), c.thrown) << c.answer.status;
        ASSERT_EQ(server->requestCount(), 1);
        const RecordedRequest request = server->requests().first();
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.target, "/v1/models");
        EXPECT_EQ(request.header("Authorization"), "Bearer " + secretKey.toUtf8());
        EXPECT_TRUE(request.body.isEmpty());
    }
}

TEST_F(OpenAITranscriptionClientTest, KeyCheckTimesOutAfterFifteenSeconds)
{
    server->enqueue(ScriptedAnswer::stalled());
    auto task = client().validateKey();
    // The request must be under way before the clock moves, so that its timeout is counted from
    // the start.
    ASSERT_TRUE(server->waitForRequests(1));
    // At 14.9 seconds the check must still be pending, and the further 0.1 brings it to exactly
    // 15. Together they fix the limit from both sides.
    clock.advanceSeconds(14.9);
    QCoreApplication::processEvents();
    EXPECT_FALSE(task.isReady());
    clock.advanceSeconds(0.1);
    ASSERT_TRUE(waitUntilReady(task));
    EXPECT_EQ(errorOf<E>(task), E::timedOut());
}

TEST_F(OpenAITranscriptionClientTest, KeyCheckRefusesAMissingKeyWithoutARequest)
{
    key = std::nullopt;
    auto task = client().validateKey();
    // The key is looked at before anything is sent, so the task is finished when the call returns.
    ASSERT_TRUE(task.isReady());
    EXPECT_EQ(errorOf<E>(task), E::missingAPIKey());
    EXPECT_EQ(server->requestCount(), 0);
}

TEST(OpenAITranscriptionClientBaseTest, TalksToOpenAIOverHTTPS)
{
    // Built without a session or base URL, so the defaults apply. Only the two endpoints are read;
    // nothing is sent, and the provider may return no key.
    const OpenAITranscriptionClient client(
        TranscriptionModel::gptTranscribe, [] { return std::optional<QString>(); });
    EXPECT_EQ(
        client.endpoint(), QUrl(QStringLiteral("https://api.openai.com/v1/audio/transcriptions")));
    EXPECT_EQ(client.modelsEndpoint(), QUrl(QStringLiteral("https://api.openai.com/v1/models")));
}

// Qt 6 reports a machine without a network with the errors of any failed connection.
TEST(OpenAITranscriptionClientOfflineTest, AMachineWithoutANetworkIsOfflineAndNotTriedAgain)
{
    // Outside a network of its own, the test starts itself again inside one and takes over that
    // run's outcome. The checks below run only in that inner run.
    if (!OwnNetwork::isInside()) {
        EXPECT_TRUE(OwnNetwork::runThisTestInside());
        return;
    }
    // A precondition for the rest: with a usable network, the errors below would say nothing about
    // being offline.
    ASSERT_FALSE(NetworkAvailability::hasUsableNetwork());
    // The two cases fail at different stages, one at the name lookup and the other when connecting
    // to a bare address. Both must end as the same error.
    const std::vector<std::pair<const char*, QUrl>> cases {
        { "OpenAI's host, whose name cannot be looked up",
            OpenAITranscriptionClient::apiBaseURL() },
        { "an address without a route", QUrl(QStringLiteral("https://198.51.100.7")) },
    };
    for (const auto& [name, baseURL] : cases) {
        // A capture for each case keeps the attempts of the first out of the count of the second.
        ScopedLogCapture logs;
        // This session has no virtual clock, so the limit of 30000 given below for the error is
        // there in case the task does not end by itself.
        OpenAITranscriptionClient client(
            TranscriptionModel::gptTranscribe, [] { return std::optional<QString>(secretKey); },
            OpenAITranscriptionClient::makeSession(), RetryPolicy {}, baseURL);
        auto task = client.transcribe(wav, {}, {});
        EXPECT_EQ(errorOf<E>(task, 30000), E::noNetwork()) << name;
        const QStringList attempts
            = logs->messages().filter(QStringLiteral("transport failure: URLError "));
        // Each failed attempt logs one such line, so a single line shows that noNetwork is not
        // tried again. The test must stop here if there is none, as the first line is read next.
        ASSERT_EQ(attempts.size(), 1) << name << ": " << attempts.join(u'\n').toStdString();
        EXPECT_TRUE(
            attempts.first().startsWith(QStringLiteral("transport failure: URLError -1009 — ")))
            << attempts.first().toStdString();
    }
}

} // namespace
