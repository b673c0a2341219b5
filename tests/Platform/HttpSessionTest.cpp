#include "Platform/Network/HttpSession.h"

#include "Transcription/OpenAITranscriptionClient.h"
#include "fakes/VirtualClock.h"
#include "servers/ForgetfulRouter.h"
#include "servers/ScriptedHttpServer.h"
#include "support/TaskWait.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::test;
using namespace std::chrono_literals;
using Kind = HttpResult::TransportError::Kind;

namespace {

class HttpSessionTest : public ::testing::Test {
protected:
    HttpRequest get(const QString& path, Duration timeout = 30s) const
    {
        HttpRequest request;
        request.url = server.baseUrl().resolved(QUrl(path));
        request.timeout = timeout;
        return request;
    }

    // Takes the request by value, so a caller can change its own copy and send it again. A task
    // that does not become ready is reported here, before its result is read.
    HttpResult sendAndWait(HttpRequest request, CancelToken token = {})
    {
        auto task = session.send(std::move(request), token);
        EXPECT_TRUE(waitUntilReady(task));
        return resultOf(task);
    }

    // Declared first because server and session are both built on it, and so it is also destroyed
    // last.
    VirtualClock clock;
    ScriptedHttpServer server { clock };
    HttpSession session { clock };
};

TEST_F(HttpSessionTest, SendsTheRequestAsGivenAndReturnsTheAnswer)
{
    server.enqueue(ScriptedAnswer::json(200, R"({"ok":true})", { { "X-Extra", "1" } }));
    HttpRequest request = get(QStringLiteral("/v1/things?x=1"));
    request.method = "POST";
    request.headers = { { "Authorization", "Bearer k" }, { "Content-Type", "text/plain" } };
    // The null byte in the middle and the explicit length of 11 catch any handling of the body as
    // a C string, which would send only hello.
    request.body = QByteArray("hello\0world", 11);

    const HttpResult result = sendAndWait(request);

    ASSERT_TRUE(result.isHttpResponse());
    EXPECT_EQ(*result.status, 200);
    EXPECT_EQ(result.body, R"({"ok":true})");
    // The server sent X-Extra; the lower-case lookup shows that header names match regardless of
    // case.
    EXPECT_EQ(result.header("x-extra"), QByteArray("1"));
    ASSERT_EQ(server.requestCount(), 1);
    const RecordedRequest recorded = server.requests().first();
    EXPECT_EQ(recorded.method, "POST");
    EXPECT_EQ(recorded.target, "/v1/things?x=1");
    EXPECT_EQ(recorded.header("Authorization"), QByteArray("Bearer k"));
    EXPECT_EQ(recorded.body, QByteArray("hello\0world", 11));
    // The raw bytes show the body directly after the blank line and nothing behind it: 4 + 11 = 15
    // bytes.
    EXPECT_TRUE(recorded.raw.endsWith(QByteArray("\r\n\r\nhello\0world", 15)));
}

// Qt reports these statuses as errors as well; the status is what counts.
TEST_F(HttpSessionTest, AnErrorStatusIsAnAnswerWithItsBody)
{
    for (const int status : { 401, 403, 404, 413, 429, 500, 503 }) {
        // The status is repeated in the body, so an answer left over from an earlier round would
        // be noticed.
        server.enqueue(ScriptedAnswer::json(
            status, "{\"status\":" + QByteArray::number(status) + "}", { { "Retry-After", "7" } }));
        const HttpResult result = sendAndWait(get(QStringLiteral("/x")));
        ASSERT_TRUE(result.isHttpResponse()) << status;
        EXPECT_EQ(*result.status, status);
        EXPECT_EQ(result.body, "{\"status\":" + QByteArray::number(status) + "}");
        EXPECT_EQ(result.header("Retry-After"), QByteArray("7"));
    }
}

TEST_F(HttpSessionTest, ARedirectIsNotFollowed)
{
    ScriptedAnswer redirect;
    redirect.status = 302;
    redirect.headers = { { "Location", server.baseUrl().toString().toUtf8() + "/elsewhere" } };
    server.enqueue(redirect);

    const HttpResult result = sendAndWait(get(QStringLiteral("/start")));

    ASSERT_TRUE(result.isHttpResponse());
    EXPECT_EQ(*result.status, 302);
    // A followed redirect would have reached the same server as a second request.
    EXPECT_EQ(server.requestCount(), 1);
}

TEST_F(HttpSessionTest, CookiesAreNeitherKeptNorSent)
{
    ScriptedAnswer first
        = ScriptedAnswer::json(200, "{}", { { "Set-Cookie", "id=secret; Path=/" } });
    server.enqueue(first);
    server.enqueue(ScriptedAnswer::json(200, "{}"));
    sendAndWait(get(QStringLiteral("/a")));
    sendAndWait(get(QStringLiteral("/b")));
    ASSERT_EQ(server.requestCount(), 2);
    // The second request goes to the same host and within the cookie's path, so a client with a
    // cookie jar would have sent it.
    EXPECT_FALSE(server.requests()[1].header("Cookie").has_value());
}

TEST_F(HttpSessionTest, NoProgressForTheTimeoutEndsAsTimedOut)
{
    server.enqueue(ScriptedAnswer::stalled());
    auto task = session.send(get(QStringLiteral("/slow"), 30s));
    // The request must have reached the server before time is moved, so that the timeout measured
    // is that of a waiting answer.
    ASSERT_TRUE(server.waitForRequests(1));
    // Stops just short of the limit: 29.9 s of 30 s. The event loop then runs once, so that a
    // timeout fired too early would show; the missing 0.1 s completes it.
    clock.advanceSeconds(29.9);
    QCoreApplication::processEvents();
    EXPECT_FALSE(task.isReady());
    clock.advanceSeconds(0.1);
    ASSERT_TRUE(waitUntilReady(task));
    const HttpResult result = resultOf(task);
    EXPECT_EQ(result.transport.kind, Kind::timedOut);
    EXPECT_FALSE(result.status.has_value());
}

// One byte every second never lets the no-progress timeout run out; the overall bound, twice
// that timeout for a request without a body, ends the request all the same. A body gets the time
// it takes at a slow uplink's rate on top.
TEST_F(HttpSessionTest, AnAnswerThatTricklesEndsAtTheOverallBound)
{
    ScriptedAnswer trickling = ScriptedAnswer::json(200, QByteArray(100, 'x'));
    trickling.behaviour = ScriptedAnswer::Behaviour::trickle;
    trickling.pieces = 100;
    trickling.delay = 1s;
    server.enqueue(trickling);
    auto task = session.send(get(QStringLiteral("/slow"), 30s));
    ASSERT_TRUE(server.waitForRequests(1));
    for (int second = 1; second < 60 && !task.isReady(); ++second) {
        clock.advanceSeconds(1);
        // Lets the byte just sent reach the session before the clock moves on.
        waitUntil([&] { return task.isReady(); }, 20);
    }
    EXPECT_FALSE(task.isReady()) << "ended before the overall bound";
    clock.advanceSeconds(1);
    ASSERT_TRUE(waitUntilReady(task));
    EXPECT_EQ(resultOf(task).transport.kind, Kind::timedOut);

    HttpRequest upload = get(QStringLiteral("/v1/transcribe"), 30s);
    upload.body = QByteArray(10 * 64 * 1024, 'a');
    EXPECT_EQ(upload.overallTimeout(), 70s);
}

TEST_F(HttpSessionTest, CancellingAbortsTheRequestInFlightAtOnce)
{
    server.enqueue(ScriptedAnswer::stalled());
    CancelSource source;
    auto task = session.send(get(QStringLiteral("/slow")), source.token());
    ASSERT_TRUE(server.waitForRequests(1));
    source.cancel();
    // The virtual clock stands still here, so only the cancellation can finish the task, and it
    // has one real second to do so.
    ASSERT_TRUE(waitUntilReady(task, 1000));
    EXPECT_EQ(resultOf(task).transport.kind, Kind::cancelled);
    // The timeout timer has to go with the request, or it would fire later for a task that is
    // already over.
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

TEST_F(HttpSessionTest, AnAlreadyCancelledTokenSendsNothing)
{
    CancelSource source;
    source.cancel();
    auto task = session.send(get(QStringLiteral("/x")), source.token());
    // Checked before any events are processed: the refusal has to happen inside send itself.
    ASSERT_TRUE(task.isReady());
    EXPECT_EQ(resultOf(task).transport.kind, Kind::cancelled);
    // Gives a request started by mistake the chance to go out before the requests are counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(server.requestCount(), 0);
}

// Qt itself sends a request once more when the connection closes before any byte of the
// answer, so every answer of this test closes.
TEST_F(HttpSessionTest, ABrokenTransferIsATransportFailureEvenAfterTheStatus)
{
    server.setFallback(ScriptedAnswer::closedEarly());
    HttpRequest post = get(QStringLiteral("/a"));
    post.method = "POST";
    post.body = "x";
    const HttpResult closed = sendAndWait(post);
    EXPECT_EQ(closed.transport.kind, Kind::network);
    EXPECT_EQ(closed.transport.code, QNetworkReply::RemoteHostClosedError);

    ScriptedAnswer halfBody = ScriptedAnswer::json(200, R"({"text":"a long answer"})");
    // The server sends status 200 and then closes partway through the body. The partial answer
    // must not pass for a response.
    halfBody.behaviour = ScriptedAnswer::Behaviour::closeMidBody;
    server.setFallback(halfBody);
    const HttpResult cut = sendAndWait(get(QStringLiteral("/b")));
    EXPECT_EQ(cut.transport.kind, Kind::network);
    EXPECT_FALSE(cut.isHttpResponse());
}

// The server's close of a kept connection crosses the next request: the connection closes before
// any byte of the answer. The request goes once more, over a new connection.
TEST_F(HttpSessionTest, ARequestOnAKeptConnectionThatClosesUnansweredGoesOnceMoreOverANewOne)
{
    server.enqueue(ScriptedAnswer::json(200, R"({"text":"first"})"));
    server.enqueue(ScriptedAnswer::closedEarly());
    server.enqueue(ScriptedAnswer::json(200, R"({"text":"second"})"));
    HttpRequest upload = get(QStringLiteral("/v1/transcribe"));
    upload.method = "POST";
    upload.body = QByteArray(200000, 'a');
    ASSERT_TRUE(sendAndWait(upload).isHttpResponse());

    upload.body = QByteArray(200000, 'b');
    const HttpResult second = sendAndWait(upload);

    ASSERT_TRUE(second.isHttpResponse());
    EXPECT_EQ(second.body, R"({"text":"second"})");
    const QList<RecordedRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[1].connection, requests[0].connection) << "the connection was not kept";
    EXPECT_NE(requests[2].connection, requests[1].connection);
    EXPECT_EQ(requests[2].body, upload.body);
}

// Sent again, a request is never sent a third time, and one that went over a new connection
// is never sent again: a server that reads a request and closes gets it at most twice.
TEST_F(HttpSessionTest, ARequestThatClosesUnansweredIsSentAtMostTwice)
{
    server.setFallback(ScriptedAnswer::closedEarly());
    HttpRequest upload = get(QStringLiteral("/v1/transcribe"));
    upload.method = "POST";
    upload.body = QByteArray(200000, 'a');
    const HttpResult overNewConnection = sendAndWait(upload);
    EXPECT_EQ(overNewConnection.transport.code, QNetworkReply::RemoteHostClosedError);
    EXPECT_EQ(server.requestCount(), 1);

    server.enqueue(ScriptedAnswer::json(200, R"({"text":"first"})"));
    ASSERT_TRUE(sendAndWait(upload).isHttpResponse());
    const HttpResult overKeptConnection = sendAndWait(upload);

    EXPECT_EQ(overKeptConnection.transport.kind, Kind::network);
    EXPECT_EQ(overKeptConnection.transport.code, QNetworkReply::RemoteHostClosedError);
    EXPECT_EQ(server.requestCount(), 4);
}

// The usual end of a kept connection: the server closes it while nobody uses it.
TEST_F(HttpSessionTest, AfterTheServerClosedAKeptConnectionTheNextRequestGoesOnceOverANewOne)
{
    ScriptedAnswer closing = ScriptedAnswer::json(200, R"({"text":"first"})");
    closing.behaviour = ScriptedAnswer::Behaviour::answerThenClose;
    server.enqueue(closing);
    server.setFallback(ScriptedAnswer::json(200, R"({"text":"second"})"));
    HttpRequest upload = get(QStringLiteral("/v1/transcribe"));
    upload.method = "POST";
    upload.body = QByteArray(200000, 'a');
    ASSERT_TRUE(sendAndWait(upload).isHttpResponse());
    // Waits for the close to be complete on the server's side; sending earlier would race with it
    // and could hit the case of the test above.
    ASSERT_TRUE(waitUntil([&] { return server.openConnections() == 0; }));

    const HttpResult second = sendAndWait(upload);

    ASSERT_TRUE(second.isHttpResponse());
    EXPECT_EQ(second.body, R"({"text":"second"})");
    const QList<RecordedRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 2);
    // Two requests in all, on different connections: the upload moved to a new connection without
    // being repeated.
    EXPECT_NE(requests[1].connection, requests[0].connection);
}

// Dictations the way the program makes them in own-key mode: a new client for each, over the one
// session kept for OpenAI's host, which a router stands in front of.
class KeptConnectionTest : public ::testing::Test {
protected:
    QCoro::Task<QString> dictate()
    {
        OpenAITranscriptionClient client(
            TranscriptionModel::gptTranscribe,
            []() -> std::optional<QString> { return QStringLiteral("sk-test"); }, session,
            RetryPolicy {}, router.baseUrl());
        return client.transcribe(QByteArray("RIFF\x24\0\0\0WAVEfmt \0\r\n", 20), {}, {});
    }

    // The user's pause between two dictations.
    void pause(Duration idle)
    {
        clock.advance(idle);
        QCoreApplication::processEvents();
    }

    VirtualClock clock;
    ScriptedHttpServer server { clock };
    ForgetfulRouter router { server.baseUrl() };
    std::shared_ptr<HttpSession> session = OpenAITranscriptionClient::makeSession(clock);
};

TEST_F(KeptConnectionTest, DictationsAFewSecondsApartShareOneConnection)
{
    server.setFallback(ScriptedAnswer::json(200, R"({"text":"hello"})"));
    for (int i = 0; i < 3; ++i) {
        auto task = dictate();
        ASSERT_TRUE(runOnVirtualClock(task, clock, server));
        EXPECT_EQ(resultOf(task), QStringLiteral("hello"));
        pause(3s);
    }
    const QList<RecordedRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[1].connection, requests[0].connection);
    EXPECT_EQ(requests[2].connection, requests[0].connection);
}

// The router forgets the connection while the user pauses. Sent over it, the next upload would
// get no answer until its timeout ran out and the retry went over a new connection. Five
// seconds is where servers begin to close idle connections themselves.
TEST_F(KeptConnectionTest, AConnectionIdleForFiveSecondsIsNotUsedAgain)
{
    server.setFallback(ScriptedAnswer::json(200, R"({"text":"hello"})"));
    auto first = dictate();
    ASSERT_TRUE(runOnVirtualClock(first, clock, server));
    ASSERT_EQ(resultOf(first), QStringLiteral("hello"));
    router.forgetOpenFlows();
    pause(5s);

    auto second = dictate();
    ASSERT_TRUE(runOnVirtualClock(second, clock, server));
    EXPECT_EQ(resultOf(second), QStringLiteral("hello"));
    EXPECT_EQ(router.lostBytes(), 0) << "the upload went over the forgotten connection";
    const QList<RecordedRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_NE(requests[1].connection, requests[0].connection);
}

TEST_F(HttpSessionTest, AClosedPortIsARefusedConnection)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    // Port 0 let the system choose a free port. Once the listener is closed nothing answers on it,
    // so the connection is refused.
    const quint16 port = closed.serverPort();
    closed.close();
    HttpRequest request;
    request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port));
    const HttpResult result = sendAndWait(request);
    EXPECT_EQ(result.transport.kind, Kind::network);
    EXPECT_EQ(result.transport.code, QNetworkReply::ConnectionRefusedError);
}

// Real time: an answer that keeps arriving in pieces, each well within the timeout, takes far
// longer than the timeout in all and still completes.
TEST(HttpSessionRealTimeTest, ProgressKeepsASlowTransferAlive)
{
    ScriptedHttpServer server;
    HttpSession session;
    ScriptedAnswer slow = ScriptedAnswer::json(200, QByteArray(8000, 'x'));
    slow.behaviour = ScriptedAnswer::Behaviour::trickle;
    slow.pieces = 8;
    // Eight pieces 400 ms apart take about three seconds, beyond the 2 s timeout, while each gap
    // uses only a fifth of it. A limit on the whole transfer would fail here.
    slow.delay = 400ms;
    server.enqueue(slow);
    HttpRequest request;
    request.url = server.baseUrl();
    request.timeout = 2s;

    QElapsedTimer elapsed;
    elapsed.start();
    auto task = session.send(request);
    ASSERT_TRUE(waitUntilReady(task, 20000));
    const HttpResult result = resultOf(task);
    ASSERT_TRUE(result.isHttpResponse());
    EXPECT_EQ(result.body.size(), 8000);
    // Proves that the transfer really outlasted the timeout; a faster one would pass without
    // testing anything.
    EXPECT_GT(elapsed.elapsed(), 2000);
}

} // namespace
