#include "Account/ServerTextPolisher.h"
#include "Account/ServerTranscriptionClient.h"
#include "Preferences/Preferences.h"
#include "Transcription/MultipartBody.h"
#include "fakes/CapturingLogSink.h"
#include "fakes/VirtualClock.h"
#include "servers/FakeQuendleService.h"
#include "servers/ScriptedHttpServer.h"
#include "support/FinishTask.h"
#include "support/OwnNetwork.h"

#include <gtest/gtest.h>

using namespace quendle;
using Answer = test::FakeQuendleService::Answer;

namespace {

// These paths lack the service's prefix; they serve both to queue answers and to pick out recorded
// requests.
const QString transcribe = QStringLiteral("/v1/transcribe");
const QString polish = QStringLiteral("/v1/polish");

class ServerProvidersTest : public ::testing::Test {
protected:
    ServerAPI api() const
    {
        // No test here advances networkClock, so a request cannot time out while the retry clock
        // moves.
        return ServerAPI(
            service.baseURL(), [] { return std::optional<QString>(QStringLiteral("tok")); },
            networkClock);
    }
    ServerTranscriptionClient transcriber() const
    {
        return ServerTranscriptionClient(api(), {}, loopClock);
    }
    ServerTextPolisher polisher() const { return ServerTextPolisher(api(), {}, loopClock); }

    // Takes a running call rather than a task, so a test can act on it first. Only
    // TranscriptionError is caught: the providers must translate a ServerError before it leaves
    // them, and one that slipped through would fail the test.
    template <typename T> std::optional<TranscriptionError> failureOf(test::Watched<T>& watched)
    {
        // An ASSERT is not possible here, because it needs a function that returns void.
        EXPECT_TRUE(watched.waitUntilDone());
        try {
            watched.result();
        } catch (const TranscriptionError& error) {
            return error;
        }
        return std::nullopt;
    }

    // Waits for the loop to sleep after a failed attempt, checks that it wakes exactly after
    // `seconds`, and returns once the next request has arrived.
    void expectWaitThenRequest(double seconds, qsizetype requestsSoFar)
    {
        // One active timer means that the loop is asleep; advancing the clock earlier would not
        // shorten its wait. A failed ASSERT leaves only this helper, and the calling test carries
        // on.
        ASSERT_TRUE(test::spinUntil([&] { return loopClock.activeTimerCount() == 1; }));
        // For a wait of 0.5 this stops at 0.499, where the timer must still be active. The last
        // millisecond then has to wake it.
        loopClock.advanceSeconds(seconds - 0.001);
        EXPECT_EQ(loopClock.activeTimerCount(), 1) << "woke before " << seconds;
        loopClock.advanceSeconds(0.001);
        ASSERT_TRUE(service.waitForRequests(requestsSoFar + 1)) << "no request after " << seconds;
    }

    // Mutable because the const helpers above hand the clocks to the objects they build.
    mutable test::VirtualClock networkClock;
    mutable test::VirtualClock loopClock;
    test::FakeQuendleService service;
};

// Filler instead of real audio; the tests that use it depend on its size alone.
QByteArray wav(qsizetype size)
{
    return QByteArray(size, 'w');
}

// The boundary differs from request to request, so it is read back from the header. An unexpected
// content type gives an empty result, which the pattern in the form test rejects.
QByteArray boundaryOf(const test::FakeQuendleService::Request& request)
{
    const QByteArray prefix = "multipart/form-data; boundary=";
    const QByteArray type = request.header("content-type");
    return type.startsWith(prefix) ? type.mid(prefix.size()) : QByteArray();
}

} // namespace

TEST_F(ServerProvidersTest, TheUploadFormByteForByte)
{
    struct Case {
        const char* name;
        TranscriptionHint hint;
        // Holds only what follows the audio part. Its first separator is added in the loop, so a
        // row with two fields has to write the second one itself.
        QByteArray fields;
    };
    // Languages are joined with a bare comma, names with a comma and a space under the field name
    // prompt. An empty list leaves its field out altogether, so with no hint the form ends right
    // after the audio.
    const Case cases[] = {
        { "no languages, no vocabulary", {}, {} },
        { "one language", { {}, { QStringLiteral("en") } },
            "Content-Disposition: form-data; name=\"languages\"\r\n\r\nen\r\n" },
        { "two languages and names",
            { { QStringLiteral("Kubernetes"), QStringLiteral("Anna") },
                { QStringLiteral("en"), QStringLiteral("ru") } },
            "Content-Disposition: form-data; name=\"languages\"\r\n\r\nen,ru\r\n--BOUNDARY\r\n"
            "Content-Disposition: form-data; name=\"prompt\"\r\n\r\nKubernetes, Anna\r\n" },
        { "names alone", { { QStringLiteral("Zoë") }, {} },
            "Content-Disposition: form-data; name=\"prompt\"\r\n\r\nZoë\r\n" },
    };
    for (const Case& c : cases) {
        const qsizetype before = service.requests().size();
        EXPECT_EQ(test::finish(transcriber().transcribe("RIFFdata", c.hint, {})),
            QStringLiteral("hello from the service"));
        const auto requests = service.requests(transcribe);
        // Checked before last() is used, and shows that one transcription makes one request.
        ASSERT_EQ(service.requests().size(), before + 1);
        const auto& request = requests.last();
        const QByteArray boundary = boundaryOf(request);
        // The boundary is a fixed prefix and a UUID in upper case without braces.
        EXPECT_TRUE(QRegularExpression(
            QStringLiteral(
                "^quendle-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                        .match(QString::fromLatin1(boundary))
                        .hasMatch())
            << boundary.toStdString();
        QByteArray expected
            = "--BOUNDARY\r\nContent-Disposition: form-data; name=\"file\"; "
              "filename=\"audio.wav\"\r\nContent-Type: audio/wav\r\n\r\nRIFFdata\r\n";
        if (!c.fields.isEmpty())
            expected += "--BOUNDARY\r\n" + c.fields;
        expected += "--BOUNDARY--\r\n";
        // Done last, so that the separators inside the row's own fields are filled in too.
        expected.replace("BOUNDARY", boundary);
        EXPECT_EQ(request.body, expected) << c.name;
        EXPECT_EQ(request.header("authorization"), QByteArray("Bearer tok"));
        EXPECT_EQ(request.method, QByteArray("POST"));
    }
}

TEST_F(ServerProvidersTest, AudioIsCheckedBeforeAnythingIsSent)
{
    // The limit itself is still accepted; one byte more is refused below.
    EXPECT_EQ(test::finish(
                  transcriber().transcribe(wav(ServerTranscriptionClient::largestAudio), {}, {})),
        QStringLiteral("hello from the service"));
    EXPECT_EQ(service.requests(transcribe).size(), 1);
    test::Watched<QString> empty(transcriber().transcribe({}, {}, {}));
    EXPECT_EQ(failureOf(empty), TranscriptionError::emptyAudio());
    test::Watched<QString> large(
        transcriber().transcribe(wav(ServerTranscriptionClient::largestAudio + 1), {}, {}));
    EXPECT_EQ(failureOf(large), TranscriptionError::audioTooLarge());
    // Still the one request from the accepted upload: empty and oversized audio are both turned
    // down before anything is sent.
    EXPECT_EQ(service.requests(transcribe).size(), 1);
}

TEST_F(ServerProvidersTest, AnUnavailableServiceIsTriedThreeTimesWithThePolicysWaits)
{
    // One failure for each attempt. With fewer, a later attempt would get the usual success and
    // the call would not fail.
    for (int i = 0; i < 3; ++i)
        service.enqueue(transcribe, Answer::error(503, "busy"));
    test::Watched<QString> call(transcriber().transcribe(wav(10), {}, {}));
    ASSERT_TRUE(service.waitForRequests(1));
    // The second argument is the number of requests made so far. The wait doubles from 0.5 to 1
    // second, and after the third failure the call ends without another wait.
    expectWaitThenRequest(0.5, 1);
    expectWaitThenRequest(1.0, 2);
    EXPECT_EQ(failureOf(call), TranscriptionError::serviceUnavailable());
    EXPECT_EQ(service.requests(transcribe).size(), 3);
}

TEST_F(ServerProvidersTest, TheServicesWaitIsHonoured)
{
    struct Case {
        const char* name;
        Answer answer;
        double wait;
    };
    const Answer header = Answer::error(503, "busy").with("Retry-After", "5");
    const Case cases[] = {
        { "five seconds", Answer::json(503, R"({"error":"busy","retry_after":5})"), 5.0 },
        { "five seconds in the header", header, 5.0 },
        { "zero seconds uses the policy", Answer::json(503, R"({"error":"busy","retry_after":0})"),
            0.5 },
        { "a minute", Answer::json(503, R"({"error":"busy","retry_after":60})"), 60.0 },
    };
    for (const Case& c : cases) {
        service.enqueue(polish, c.answer);
        const qsizetype before = service.requests().size();
        test::Watched<QString> call(polisher().polish(QStringLiteral("hi"), {}, {}));
        ASSERT_TRUE(service.waitForRequests(before + 1)) << c.name;
        expectWaitThenRequest(c.wait, before + 1);
        ASSERT_TRUE(call.waitUntilDone()) << c.name;
        EXPECT_EQ(call.result(), QStringLiteral("Hello from the service.")) << c.name;
    }
}

// Longer than a dictation sits through: the dictation ends at once with the service's sentence.
TEST_F(ServerProvidersTest, AWaitLongerThanAMinuteEndsTheCallAtOnce)
{
    service.enqueue(polish, Answer::json(503, R"({"error":"busy","retry_after":86400})"));
    test::Watched<QString> call(polisher().polish(QStringLiteral("hi"), {}, {}));
    EXPECT_EQ(failureOf(call), TranscriptionError::serviceUnavailable());
    EXPECT_EQ(service.requests(polish).size(), 1);
}

// A service that answers one byte every ten seconds: each attempt ends at its overall bound of
// a minute, never at the no-progress timeout of 30 s nor at the end of the answer (6 minutes
// away), and the upload with the timeout. The virtual clock runs on while a request travels, so
// the gaps between requests are looser than the minute itself.
TEST(ServerProvidersTricklingTest, AServiceThatTricklesItsAnswerEndsInATimeout)
{
    test::VirtualClock clock;
    test::ScriptedHttpServer server(clock);
    test::ScriptedAnswer trickling
        = test::ScriptedAnswer::json(200, R"({"text":"hello from a slow service"})");
    trickling.behaviour = test::ScriptedAnswer::Behaviour::trickle;
    trickling.pieces = int(trickling.body.size());
    trickling.delay = std::chrono::seconds(10);
    server.setFallback(trickling);
    const ServerAPI api(
        server.baseUrl(), [] { return std::optional<QString>(QStringLiteral("tok")); }, clock);

    auto task = ServerTranscriptionClient(api, {}, clock).transcribe(wav(10), {}, {});
    ASSERT_TRUE(test::runOnVirtualClock(task, clock, server, 400));

    EXPECT_EQ(test::errorOf<TranscriptionError>(task), TranscriptionError::timedOut());
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3);
    for (qsizetype i = 1; i < requests.size(); ++i) {
        const double gap = toSeconds(requests[i].receivedAt - requests[i - 1].receivedAt);
        EXPECT_GT(gap, 45) << i;
        EXPECT_LT(gap, 90) << i;
    }
}

TEST_F(ServerProvidersTest, RefusalsAreNotRetried)
{
    // The same instant as the resets_at in the on-device row below; the two numbers have to change
    // together. It does not fit in 32 bits.
    const QDateTime end = QDateTime::fromMSecsSinceEpoch(1'900'000'000'000, QTimeZone::utc());
    struct Case {
        const char* name;
        Answer answer;
        TranscriptionError expected;
    };
    // A refusal would be the same on a second try, so it ends the call at once. That includes a
    // 200 whose JSON lacks the text key, which is not treated as an outage.
    const Case cases[] = {
        { "recording too long", Answer::error(413, "recording_too_long"),
            TranscriptionError::audioTooLarge() },
        { "text too long", Answer::error(400, "text_too_long"),
            TranscriptionError::audioTooLarge() },
        { "another code", Answer::error(422, "other_code"),
            TranscriptionError::unexpected(QStringLiteral("other_code (HTTP 422)")) },
        { "signed out", Answer::error(401, "revoked"), TranscriptionError::signedOut() },
        { "on-device", Answer::json(403, R"({"error":"on_device_only","resets_at":1900000000000})"),
            TranscriptionError::onDeviceOnly(end) },
        { "a success in the wrong shape", Answer::json(200, R"({"txt":"x"})"),
            TranscriptionError::unexpected(
                QStringLiteral("the server's answer was not in the expected shape")) },
    };
    for (const Case& c : cases) {
        service.enqueue(transcribe, c.answer);
        const qsizetype before = service.requests().size();
        test::Watched<QString> call(transcriber().transcribe(wav(10), {}, {}));
        EXPECT_EQ(failureOf(call), c.expected) << c.name;
        EXPECT_EQ(service.requests().size(), before + 1) << c.name;
        // Shows that the call did not leave a retry wait behind when it ended.
        EXPECT_EQ(loopClock.activeTimerCount(), 0) << c.name;
    }
}

TEST_F(ServerProvidersTest, CancellingDuringTheWaitEndsTheCallWithoutAnotherRequest)
{
    service.enqueue(transcribe, Answer::error(503, "busy"));
    CancelSource cancel;
    test::Watched<QString> call(transcriber().transcribe(wav(10), {}, cancel.token()));
    // Waits until the first attempt has failed and the loop sleeps, so the cancellation hits the
    // wait and not the request.
    ASSERT_TRUE(test::spinUntil([&] { return loopClock.activeTimerCount() == 1; }));
    cancel.cancel();
    EXPECT_EQ(failureOf(call), TranscriptionError::cancelled());
    // Goes well past the first wait of 0.5 seconds, so a retry that had survived the cancellation
    // would fire now.
    loopClock.advanceSeconds(5);
    EXPECT_EQ(service.requests(transcribe).size(), 1);

    // A token cancelled before the start ends the call before its first request, so the count
    // below stays at one.
    CancelSource before;
    before.cancel();
    test::Watched<QString> early(transcriber().transcribe(wav(10), {}, before.token()));
    EXPECT_EQ(failureOf(early), TranscriptionError::cancelled());
    EXPECT_EQ(service.requests(transcribe).size(), 1);
}

TEST_F(ServerProvidersTest, TheTranscriptComesBackExactlyAsSent)
{
    // Blanks around the text are kept and the unknown key is ignored.
    service.enqueue(transcribe, Answer::json(200, R"({"text":"  spaced  ","extra":1})"));
    EXPECT_EQ(
        test::finish(transcriber().transcribe(wav(10), {}, {})), QStringLiteral("  spaced  "));
    // An empty transcript is a valid result and not an error.
    service.enqueue(transcribe, Answer::json(200, R"({"text":""})"));
    EXPECT_EQ(test::finish(transcriber().transcribe(wav(10), {}, {})), QString());
}

TEST_F(ServerProvidersTest, ThePolishBodyByteForByte)
{
    struct Case {
        const char* name;
        QString text;
        PolishContext context;
        QByteArray body;
    };
    // The text is trimmed before it is sent, while inner blanks stay. An absent application or
    // role leaves out its key, but an empty vocabulary is still sent as an empty array, and the
    // style defaults to plain. Keys appear in alphabetical order because the body is compared byte
    // for byte.
    const Case cases[] = {
        { "no application, no names", QStringLiteral("  hello "), {},
            R"({"style":"plain","text":"hello","vocabulary":[]})" },
        { "everything", QStringLiteral("\nhi there\t"),
            { { QStringLiteral("Anna"), QStringLiteral("K8s") }, QStringLiteral("org.kde.kate"),
                QStringLiteral("text"), TextStyle::lively },
            R"({"app_bundle_id":"org.kde.kate","focused_role":"text","style":"lively","text":"hi there","vocabulary":["Anna","K8s"]})" },
        { "a role alone", QStringLiteral("x"),
            { {}, std::nullopt, QStringLiteral("entry"), TextStyle::strict },
            R"({"focused_role":"entry","style":"strict","text":"x","vocabulary":[]})" },
    };
    for (const Case& c : cases) {
        // Only the input is trimmed; the blanks in this answer must come back untouched.
        service.enqueue(polish, Answer::json(200, R"({"text":"  Polished. "})"));
        EXPECT_EQ(
            test::finish(polisher().polish(c.text, c.context, {})), QStringLiteral("  Polished. "))
            << c.name;
        const auto request = service.requests(polish).last();
        EXPECT_EQ(request.body, c.body) << c.name;
        EXPECT_EQ(request.header("content-type"), QByteArray("application/json")) << c.name;
    }
}

TEST_F(ServerProvidersTest, ABlankTranscriptIsReturnedWithoutARequest)
{
    // Text made only of blanks comes back as it was, not trimmed to nothing, and costs no request.
    EXPECT_EQ(
        test::finish(polisher().polish(QStringLiteral("   "), {}, {})), QStringLiteral("   "));
    EXPECT_EQ(
        test::finish(polisher().polish(QStringLiteral(" \n"), {}, {})), QStringLiteral(" \n"));
    EXPECT_TRUE(service.requests().isEmpty());
}

// Qt 6 reports a machine without a network with the errors of any failed connection; the
// service's host name cannot be looked up there.
TEST(ServerProvidersOfflineTest, AMachineWithoutANetworkIsOfflineAndNotTriedAgain)
{
    // In the normal environment the test only starts itself again in a network of its own and
    // passes on the result. The early return keeps the body from also running with a real network.
    if (!test::OwnNetwork::isInside()) {
        EXPECT_TRUE(test::OwnNetwork::runThisTestInside());
        return;
    }
    test::ScopedLogCapture logs;
    // No clock is passed in here, so there is none for the test to advance, and the wait below is
    // limited to 30 seconds.
    const ServerAPI api(Preferences::builtInServerURL(),
        [] { return std::optional<QString>(QStringLiteral("tok")); });
    test::Watched<QString> watched(ServerTranscriptionClient(api).transcribe(wav(2048), {}, {}));
    ASSERT_TRUE(watched.waitUntilDone(std::chrono::seconds(30)));
    try {
        watched.result();
        ADD_FAILURE() << "transcribed without a network";
    } catch (const TranscriptionError& error) {
        EXPECT_EQ(error, TranscriptionError::noNetwork())
            << error.localizedDescription().toStdString();
    }
    // No fake service can count requests in this test, so the attempts are counted by their log
    // lines. A single line means that being offline was not retried, unlike a service that answers
    // 503.
    const QStringList attempts
        = logs->messages().filter(QStringLiteral("transport failure: URLError "));
    ASSERT_EQ(attempts.size(), 1) << attempts.join(u'\n').toStdString();
    EXPECT_TRUE(attempts.first().startsWith(QStringLiteral("transport failure: URLError -1009 — ")))
        << attempts.first().toStdString();
}
