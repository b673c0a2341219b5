/*
 * Drives the polisher against a scripted HTTP server on a virtual clock, so that retries and
 * timeouts can be tested without waiting for them. polisher() builds a client for the current
 * server, polish() returns a task, and the test moves the clock until that task ends, then looks
 * at its result or error and at the requests the server recorded. A test that replaces the server
 * must do so before calling polisher(), which reads the base URL at that moment.
 */
#include "Polish/OpenAITextPolisher.h"

#include "fakes/CapturingLogSink.h"
#include "servers/ScriptedHttpServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::test;
using E = TranscriptionError;

namespace {

const QString secretKey = QStringLiteral("sk-polish-5EcR3t-xyz");

// The content goes in as raw JSON, so the caller supplies the quotes: R"("Done.")" gives
// "content":"Done.", and null or 7 would stay unquoted.
QByteArray chatAnswer(const QByteArray& contentJson)
{
    return R"({"id":"c1","choices":[{"index":0,"message":{"role":"assistant","content":)"
        + contentJson + R"(}}]})";
}

class OpenAITextPolisherTest : public ::testing::Test {
protected:
    // Runs after every test of the fixture, so each path, including errors and retries, is also
    // checked for leaking the key into the log.
    void TearDown() override { EXPECT_FALSE(logs->anyLineContains(secretKey)); }

    // The tests call polish() on the temporary this returns, which is gone while the task still
    // runs. The task must therefore hold all it needs itself.
    OpenAITextPolisher polisher(PolishModel model = PolishModel::gpt5Mini)
    {
        PolishPrompt::Templates templates;
        templates.prompt
            = QStringLiteral("Terms: {{VOCABULARY}}. Style: {{STYLE}}. Where: {{APP_CONTEXT}}.");
        templates.styles = { { TextStyle::plain, QStringLiteral("regular") },
            { TextStyle::strict, QStringLiteral("strict") } };
        return OpenAITextPolisher(
            model, templates,
            [this]() -> std::optional<QString> {
                // Counted so that tests can tell a key fetched once per polish from one fetched
                // per request, or not at all.
                ++keyReads;
                return secretKey;
            },
            OpenAITextPolisher::makeSession(clock), RetryPolicy {}, server->baseUrl());
    }

    // For tasks expected to succeed. Tests that expect an error call runOnVirtualClock and errorOf
    // themselves.
    QString polished(QCoro::Task<QString>& task)
    {
        EXPECT_TRUE(runOnVirtualClock(task, clock, *server));
        return resultOf(task);
    }

    ScopedLogCapture logs;
    // Declared before the server, which is built with this clock and so must be destroyed first.
    VirtualClock clock;
    std::unique_ptr<ScriptedHttpServer> server = std::make_unique<ScriptedHttpServer>(clock);
    int keyReads = 0;
    const PolishContext context { { QStringLiteral("Brenvik"), QStringLiteral("Zoë") },
        QStringLiteral("org.gnome.gedit"), QStringLiteral("text"), TextStyle::strict };
};

TEST_F(OpenAITextPolisherTest, SendsTheChatRequestForEachModel)
{
    for (const PolishModel model : PolishModel::allCases()) {
        // A fresh server for each model starts the request count at zero again.
        server = std::make_unique<ScriptedHttpServer>(clock);
        // Both directions are trimmed: the padded input goes out as "hello there", and the padded
        // answer comes back as "Hello there." The \n here is a JSON escape, as the raw string
        // leaves it alone.
        server->enqueue(ScriptedAnswer::json(200, chatAnswer(R"("  Hello there.\n")")));
        auto task = polisher(model).polish(QStringLiteral("\n  hello there \n"), context, {});
        EXPECT_EQ(polished(task), QStringLiteral("Hello there."));

        ASSERT_EQ(server->requestCount(), 1);
        const RecordedRequest request = server->requests().first();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.target, "/v1/chat/completions");
        EXPECT_EQ(request.header("Authorization"), "Bearer " + secretKey.toUtf8());
        EXPECT_EQ(request.header("Content-Type"), QByteArray("application/json"));
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        const QJsonObject expected {
            { QStringLiteral("model"), model.rawValue() },
            { QStringLiteral("messages"),
                QJsonArray {
                    QJsonObject { { QStringLiteral("role"), QStringLiteral("system") },
                        { QStringLiteral("content"),
                            QStringLiteral("Terms: Brenvik, Zoë. Style: strict. Where: application "
                                           "org.gnome.gedit, focused field text.") } },
                    QJsonObject { { QStringLiteral("role"), QStringLiteral("user") },
                        { QStringLiteral("content"), QStringLiteral("hello there") } } } },
        };
        QJsonObject withEffort = expected;
        if (model != PolishModel::gpt4oMini)
            withEffort.insert(QStringLiteral("reasoning_effort"), QStringLiteral("minimal"));
        // Comparing the whole object also catches fields that should not be there, such as an
        // effort setting sent to gpt4oMini.
        EXPECT_EQ(body, withEffort) << model.rawValue().toStdString();
        EXPECT_EQ(
            body.contains(QStringLiteral("reasoning_effort")), model != PolishModel::gpt4oMini);
        // Line breaks inside JSON strings are escaped, so a raw one could only come from indented
        // output.
        EXPECT_FALSE(request.body.contains('\n')); // compact
    }
}

TEST_F(OpenAITextPolisherTest, WhitespaceOnlyComesBackUnchangedWithoutAKeyOrRequest)
{
    // U+2028 is a line separator outside ASCII, so a check for ASCII blanks alone would send this
    // text.
    const QString blank = QStringLiteral(" \n\t \u2028 ");
    auto task = polisher().polish(blank, context, {});
    // Ready before any event is processed, and the text comes back untrimmed, unlike a polished
    // one.
    ASSERT_TRUE(task.isReady());
    EXPECT_EQ(resultOf(task), blank);
    EXPECT_EQ(keyReads, 0);
    // Gives a request sent by mistake the chance to arrive before the count is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(server->requestCount(), 0);
}

TEST_F(OpenAITextPolisherTest, AnEmptyAnswerIsReturnedAsEmpty)
{
    // An answer of blanks is trimmed to nothing and still counts as a success, not as a malformed
    // response.
    server->enqueue(ScriptedAnswer::json(200, chatAnswer(R"(" \n ")")));
    auto task = polisher().polish(QStringLiteral("hi"), context, {});
    EXPECT_EQ(polished(task), QString());
}

TEST_F(OpenAITextPolisherTest, DecodesTheAnswerStrictlyWithoutRetrying)
{
    // One bad choice spoils the whole answer: in the sixth body the first choice is fine, yet the
    // number in the second makes it fail.
    const std::vector<QByteArray> bodies {
        R"({"choices":[]})",
        R"({"choices":[{"message":{"content":null}}]})",
        R"({"choices":[{"message":{}}]})",
        R"({"choices":[{"message":{"content":7}}]})",
        R"({"choices":[{"text":"hi"}]})",
        R"({"choices":[{"message":{"content":"ok"}},{"message":{"content":3}}]})",
        R"({"choices":"hi"})",
        R"({"output":"hi"})",
        "not json",
    };
    for (const QByteArray& body : bodies) {
        server = std::make_unique<ScriptedHttpServer>(clock);
        server->enqueue(ScriptedAnswer::json(200, body));
        auto task = polisher().polish(QStringLiteral("hi"), context, {});
        ASSERT_TRUE(runOnVirtualClock(task, clock, *server));
        EXPECT_EQ(errorOf<E>(task),
            E::unexpected(QStringLiteral("the response was not in the expected shape")))
            << body.constData();
        // A malformed answer with status 200 is final, so asking once is enough.
        EXPECT_EQ(server->requestCount(), 1);
    }
}

TEST_F(OpenAITextPolisherTest, RetriesByThePolicyWithTheSamePromptAndKey)
{
    server->enqueue(ScriptedAnswer::json(500, "{}"));
    server->enqueue(ScriptedAnswer::json(429, "{}", { { "Retry-After", "2" } }));
    server->enqueue(ScriptedAnswer::json(200, chatAnswer(R"("Done.")")));
    auto task = polisher().polish(QStringLiteral("done"), context, {});
    EXPECT_EQ(polished(task), QStringLiteral("Done."));
    ASSERT_EQ(server->requestCount(), 3);
    EXPECT_EQ(server->requests()[0].body, server->requests()[2].body);
    // The third request must wait out the Retry-After of the second answer. The first gap is left
    // unchecked.
    EXPECT_GE(toSeconds(server->requests()[2].receivedAt - server->requests()[1].receivedAt), 2.0);
    // Three requests, but the key was fetched only once and reused.
    EXPECT_EQ(keyReads, 1);
}

TEST_F(OpenAITextPolisherTest, FailuresEndWithTheMappedError)
{
    // Status 429 alone does not decide: with the code insufficient_quota it ends at once, while
    // the plain 429 in the test above is retried. For status 400 the server's own message becomes
    // the error text.
    const std::vector<std::pair<ScriptedAnswer, E>> cases {
        { ScriptedAnswer::json(401, "{}"), E::invalidAPIKey() },
        { ScriptedAnswer::json(429, R"({"error":{"code":"insufficient_quota"}})"),
            E::quotaExhausted() },
        { ScriptedAnswer::json(400, R"({"error":{"message":"Unsupported value"}})"),
            E::unexpected(QStringLiteral("Unsupported value")) },
    };
    for (const auto& [answer, expected] : cases) {
        server = std::make_unique<ScriptedHttpServer>(clock);
        server->enqueue(answer);
        auto task = polisher().polish(QStringLiteral("hi"), context, {});
        ASSERT_TRUE(runOnVirtualClock(task, clock, *server));
        EXPECT_EQ(errorOf<E>(task), expected);
        EXPECT_EQ(server->requestCount(), 1);
    }
}

TEST_F(OpenAITextPolisherTest, CancellationSendsNothingMoreAndEndsAsCancelled)
{
    CancelSource before;
    before.cancel();
    auto early = polisher().polish(QStringLiteral("hi"), context, before.token());
    ASSERT_TRUE(early.isReady());
    EXPECT_EQ(errorOf<E>(early), E::cancelled());

    server->setFallback(ScriptedAnswer::stalled());
    CancelSource during;
    auto task = polisher().polish(QStringLiteral("hi"), context, during.token());
    ASSERT_TRUE(server->waitForRequests(1));
    during.cancel();
    ASSERT_TRUE(waitUntilReady(task, 1000));
    EXPECT_EQ(errorOf<E>(task), E::cancelled());
    // A minute is well past the twenty-second timeout, so a retry or timer left behind by the
    // cancelled task would show up as a second request.
    clock.advanceSeconds(60);
    QCoreApplication::processEvents();
    EXPECT_EQ(server->requestCount(), 1);
}

TEST_F(OpenAITextPolisherTest, NoProgressForTwentySecondsTimesOut)
{
    server->setFallback(ScriptedAnswer::stalled());
    auto task = polisher().polish(QStringLiteral("hi"), context, {});
    ASSERT_TRUE(server->waitForRequests(1));
    // Just short of the limit, the first attempt must still be waiting and no second one sent.
    clock.advanceSeconds(19.9);
    QCoreApplication::processEvents();
    EXPECT_FALSE(task.isReady());
    EXPECT_EQ(server->requestCount(), 1);
    ASSERT_TRUE(runOnVirtualClock(task, clock, *server));
    EXPECT_EQ(errorOf<E>(task), E::timedOut());
    // A timeout is retried like other passing failures, so the error comes out only after three
    // stalled attempts.
    EXPECT_EQ(server->requestCount(), 3);
}

} // namespace
