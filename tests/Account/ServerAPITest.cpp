#include "Account/ServerAPI.h"

#include "Account/ServerError.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Preferences/Preferences.h"
#include "Transcription/MultipartBody.h"
#include "fakes/CapturingLogSink.h"
#include "fakes/VirtualClock.h"
#include "servers/FakeQuendleService.h"
#include "support/FinishTask.h"

#include <QJsonObject>
#include <gtest/gtest.h>

using namespace quendle;
using Answer = test::FakeQuendleService::Answer;

namespace {

// The log test searches captured lines for this text, so it has to be distinctive enough not to
// match ordinary words.
const QString secretToken = QStringLiteral("secret-device-token-7f3a");

class ServerAPITest : public ::testing::Test {
protected:
    // The lambda copies the token, so it stays valid after this function returns. Passing nullopt
    // builds a client for someone who is signed out.
    ServerAPI api(std::optional<QString> withToken = secretToken)
    {
        return ServerAPI(
            service.baseURL(), [withToken] { return withToken; }, clock);
    }

    // What the call threw, as a ServerError.
    template <typename T> std::optional<ServerError> failureOf(QCoro::Task<T> task)
    {
        try {
            test::finish(std::move(task));
        } catch (const ServerError& error) {
            // Other exception types are not caught here; they leave the function and fail the
            // test.
            return error;
        }
        // An empty result means the call succeeded, which the decoding table relies on.
        return std::nullopt;
    }

    test::VirtualClock clock;
    test::FakeQuendleService service;
};

// An undecodable success reaches the caller as a transport error around this message, whichever
// endpoint was called. The text is compared exactly, so rewording it in the client means changing
// it here too.
ServerError shapeError()
{
    return ServerError::transport(TranscriptionError::unexpected(
        QStringLiteral("the server's answer was not in the expected shape")));
}

} // namespace

TEST_F(ServerAPITest, BuildsEveryRequestUnderThePrefixWithItsHeadersAndBody)
{
    const ServerAPI client = api();
    // Requests are compared by position, so these calls must stay in the order of the table below.
    test::finish(client.account());
    test::finish(client.signOut());
    EXPECT_EQ(test::finish(client.startSignIn(QStringLiteral("a@b.co"))), 30);
    EXPECT_EQ(test::finish(client.verifySignIn(
                  QStringLiteral("a@b.co"), QStringLiteral("123456"), QStringLiteral("desk"))),
        QStringLiteral("token-from-the-service"));
    test::finish(client.send("POST", QStringLiteral("/v1/polish"),
        QJsonObject { { QStringLiteral("text"), QStringLiteral("hi") } }, true));

    // An empty contentType means that the header must be absent, not merely blank.
    struct Expected {
        const char* method;
        const char* path;
        bool bearer;
        const char* contentType;
        const char* body;
    };
    // Bodies are compared as bytes. QJsonObject keeps its keys sorted, so the verify body starts
    // with code and device_name although the address is the first argument.
    const Expected expected[] = {
        { "GET", "/quendle/v1/account", true, "", "" },
        { "POST", "/quendle/v1/auth/logout", true, "", "" },
        { "POST", "/quendle/v1/auth/start", false, "application/json", R"({"email":"a@b.co"})" },
        { "POST", "/quendle/v1/auth/verify", false, "application/json",
            R"({"code":"123456","device_name":"desk","email":"a@b.co"})" },
        { "POST", "/quendle/v1/polish", true, "application/json", R"({"text":"hi"})" },
    };
    const auto requests = service.requests();
    // Stops before the loop if the counts differ, since it indexes both lists with one counter.
    ASSERT_EQ(requests.size(), std::size(expected));
    for (qsizetype i = 0; i < requests.size(); ++i) {
        const auto& request = requests[i];
        const Expected& e = expected[i];
        EXPECT_EQ(request.method, QByteArray(e.method)) << e.path;
        EXPECT_EQ(request.path, QString::fromLatin1(e.path));
        // The two sign-in requests must go out without a token even though this client has one.
        EXPECT_EQ(request.header("authorization"),
            e.bearer ? "Bearer " + secretToken.toUtf8() : QByteArray())
            << e.path;
        EXPECT_EQ(request.header("content-type"), QByteArray(e.contentType)) << e.path;
        // An empty value cannot tell a missing header from a blank one, so presence is checked in
        // the map itself.
        EXPECT_EQ(request.headers.contains("content-type"), *e.contentType != 0) << e.path;
        EXPECT_EQ(request.body, QByteArray(e.body)) << e.path;
    }
}

TEST_F(ServerAPITest, ABaseURLWithATrailingSlashKeepsOnePrefix)
{
    QUrl base = service.baseURL();
    // The path becomes "/quendle/". Simply appending "/v1/account" to it would give a double
    // slash.
    base.setPath(base.path() + u'/');
    const ServerAPI client(
        base, [] { return std::optional<QString>(secretToken); }, clock);
    EXPECT_EQ(client.endpoint(QStringLiteral("/v1/account")).path(),
        QStringLiteral("/quendle/v1/account"));
}

TEST_F(ServerAPITest, NoTokenMeansSignedOutBeforeAnyTraffic)
{
    // A missing token and an empty one are treated alike, so an empty string never turns into a
    // bare "Bearer" header.
    for (const std::optional<QString>& token :
        { std::optional<QString>(), std::optional<QString>(QString()) }) {
        const ServerAPI client = api(token);
        EXPECT_EQ(failureOf(client.account()), ServerError::signedOut());
        EXPECT_EQ(failureOf(client.signOut()), ServerError::signedOut());
        EXPECT_TRUE(service.requests(QStringLiteral("/v1/account")).isEmpty());
        EXPECT_TRUE(service.requests(QStringLiteral("/v1/auth/logout")).isEmpty());
        // The sign-in calls work in the same state; if they needed a token, nobody signed out
        // could sign in.
        EXPECT_EQ(test::finish(client.startSignIn(QStringLiteral("a@b.co"))), 30);
        test::finish(client.verifySignIn(
            QStringLiteral("a@b.co"), QStringLiteral("1"), QStringLiteral("d")));
    }
    const ServerAPI failing(
        service.baseURL(),
        []() -> std::optional<QString> { throw std::runtime_error("the keyring is locked"); },
        clock);
    // A token function that throws is not the same as having no token: its message is kept in a
    // transport error, so a locked keyring does not look like a removed account.
    EXPECT_EQ(failureOf(failing.account()),
        ServerError::transport(
            TranscriptionError::unexpected(QStringLiteral("the keyring is locked"))));
    EXPECT_EQ(service.requests(QStringLiteral("/v1/account")).size(), 0);
}

TEST_F(ServerAPITest, SuccessfulAnswersDecodeStrictly)
{
    const ServerAPI client = api();
    struct Case {
        const char* name;
        QString endpoint;
        Answer answer;
        bool succeeds;
    };
    // A 200 status alone is not enough. Sign-out takes any JSON, so "[1]" passes, but a 204
    // without a body or plain text fails. The other calls ignore extra keys and require their own
    // key in the right type: resend_after must be a whole number, so both "30" in quotes and 1.5
    // are rejected.
    const Case cases[] = {
        { "logout with {}", QStringLiteral("/v1/auth/logout"), Answer::json(200, "{}"), true },
        { "logout with any JSON", QStringLiteral("/v1/auth/logout"), Answer::json(200, "[1]"),
            true },
        { "logout 204 without a body", QStringLiteral("/v1/auth/logout"), Answer::json(204, ""),
            false },
        { "logout with text", QStringLiteral("/v1/auth/logout"), Answer::json(200, "ok"), false },
        { "account with more keys", QStringLiteral("/v1/account"),
            Answer::json(200, R"({"email":"a@b.co","plan":"pro"})"), true },
        { "account without email", QStringLiteral("/v1/account"),
            Answer::json(200, R"({"plan":"pro"})"), false },
        { "resend_after as a string", QStringLiteral("/v1/auth/start"),
            Answer::json(200, R"({"resend_after":"30"})"), false },
        { "resend_after with a fraction", QStringLiteral("/v1/auth/start"),
            Answer::json(200, R"({"resend_after":1.5})"), false },
        { "verify without a token", QStringLiteral("/v1/auth/verify"), Answer::json(200, R"({})"),
            false },
    };
    for (const Case& c : cases) {
        // Answers are queued by path, so the branch below has to call the endpoint named in the
        // row.
        service.enqueue(c.endpoint, c.answer);
        std::optional<ServerError> failure;
        // The calls return different types; failureOf reduces each to the same optional, so one
        // check serves all rows.
        if (c.endpoint == QLatin1String("/v1/auth/logout"))
            failure = failureOf(client.signOut());
        else if (c.endpoint == QLatin1String("/v1/account"))
            failure = failureOf(client.account());
        else if (c.endpoint == QLatin1String("/v1/auth/start"))
            failure = failureOf(client.startSignIn(QStringLiteral("a@b.co")));
        else
            failure = failureOf(
                client.verifySignIn(QStringLiteral("a"), QStringLiteral("1"), QStringLiteral("d")));
        if (c.succeeds)
            EXPECT_EQ(failure, std::nullopt) << c.name;
        else
            EXPECT_EQ(failure, shapeError()) << c.name;
    }
}

TEST_F(ServerAPITest, ErrorAnswersGoThroughTheEnvelopeRules)
{
    const ServerAPI client = api();
    struct Case {
        const char* name;
        Answer answer;
        ServerError expected;
    };
    // This body has no wait of its own, so the 30 seconds of the header are used.
    const Answer withHeader = Answer::error(503, "busy").with("Retry-After", "30");
    // With a wait in both places the body wins: 12 seconds, not 30.
    const Answer bodyFirst
        = Answer::json(503, R"({"error":"busy","retry_after":12})").with("Retry-After", "30");
    // The target is the account endpoint itself, so following the redirect would show up as a
    // second request and would end in success instead of a refusal.
    const Answer redirect = Answer::json(302, "").with("Location", "/quendle/v1/account");
    // A 401 means signed out whatever the body holds, even an on-device code or HTML. The
    // resets_at value counts milliseconds, so 1000 is one second after the epoch. Mail being
    // unavailable stays a refusal with its code although it comes with a 503.
    const Case cases[] = {
        { "401 with a code", Answer::error(401, "on_device_only"), ServerError::signedOut() },
        { "401 with HTML", Answer { 401, "<h1>no</h1>", {}, false }, ServerError::signedOut() },
        { "on-device with a date",
            Answer::json(403, R"({"error":"on_device_only","resets_at":1000})"),
            ServerError::onDeviceOnly(QDateTime::fromMSecsSinceEpoch(1000, QTimeZone::utc())) },
        { "on-device without a date", Answer::error(403, "on_device_only"),
            ServerError::onDeviceOnly(std::nullopt) },
        { "mail unavailable", Answer::error(503, "mail_unavailable"),
            ServerError::refused(QStringLiteral("mail_unavailable"), 503, {}) },
        { "the header's wait", withHeader, ServerError::unavailable(30.0) },
        { "the body's wait first", bodyFirst, ServerError::unavailable(12.0) },
        { "a redirect is not followed", redirect,
            ServerError::refused(QStringLiteral("http_302"), 302, {}) },
    };
    for (const Case& c : cases) {
        // The service is shared by all rows, so requests are counted from here. Exactly one more
        // per row shows that the client itself neither retries a 503 nor follows a 302; retrying
        // is left to the providers built on top of it.
        const qsizetype before = service.requests().size();
        service.enqueue(QStringLiteral("/v1/account"), c.answer);
        EXPECT_EQ(failureOf(client.account()), c.expected) << c.name;
        EXPECT_EQ(service.requests().size(), before + 1) << c.name;
    }
}

TEST_F(ServerAPITest, TheUploadWaitsThirtySecondsWithoutProgressAndTheRestSixty)
{
    const ServerAPI client = api();
    struct Case {
        const char* name;
        // Held as a function so that the request starts only when its row runs, after the holding
        // answer has been queued.
        std::function<QCoro::Task<QByteArray>()> call;
        QString endpoint;
        double timeout;
    };
    const Case cases[] = {
        { "upload",
            [&] {
                MultipartBody form(QStringLiteral("b"));
                form.addField(QStringLiteral("k"), QStringLiteral("v"));
                return client.sendMultipart(
                    QStringLiteral("/v1/transcribe"), form, ServerAPI::transcriptionTimeout);
            },
            QStringLiteral("/v1/transcribe"), 30.0 },
        { "polish",
            [&] { return client.send("POST", QStringLiteral("/v1/polish"), QJsonObject {}, true); },
            QStringLiteral("/v1/polish"), 60.0 },
    };
    for (const Case& c : cases) {
        // The service takes this request but does not reply, so only the timeout can end the call.
        service.enqueue(c.endpoint, Answer::holding());
        test::Watched<QByteArray> call(c.call());
        // The clock may move only once the request has arrived; time advanced before the timeout
        // has started would not count towards it.
        ASSERT_TRUE(service.waitForHeld(1)) << c.name;
        // Stops half a second short, at 29.5 or 59.5 seconds, where the call must still be
        // running. The next half second reaches the limit exactly.
        clock.advanceSeconds(c.timeout - 0.5);
        EXPECT_FALSE(call.isDone()) << c.name;
        clock.advanceSeconds(0.5);
        ASSERT_TRUE(call.waitUntilDone()) << c.name;
        try {
            // result() rethrows what the call threw; returning normally would mean that it
            // succeeded.
            call.result();
            ADD_FAILURE() << c.name << " succeeded";
        } catch (const ServerError& error) {
            EXPECT_EQ(error, ServerError::transport(TranscriptionError::timedOut())) << c.name;
        }
        // Lets go of the held request, so that the next row waits for its own.
        service.release();
    }
}

TEST_F(ServerAPITest, CancellingAbortsTheRequestInFlight)
{
    service.enqueue(QStringLiteral("/v1/account"), Answer::holding());
    CancelSource cancel;
    test::Watched<AccountStatus> call(api().account(cancel.token()));
    // Makes sure the cancellation meets a request that is under way, not one that has yet to
    // start.
    ASSERT_TRUE(service.waitForHeld(1));
    cancel.cancel();
    ASSERT_TRUE(call.waitUntilDone());
    // EXPECT_THROW checks only the type, so the inner handler compares the value and throws it
    // again for the macro to see. A call that returns normally fails the outer check.
    EXPECT_THROW(
        {
            try {
                call.result();
            } catch (const ServerError& error) {
                EXPECT_EQ(error, ServerError::transport(TranscriptionError::cancelled()));
                throw;
            }
        },
        ServerError);
}

TEST_F(ServerAPITest, TheTokenNeverReachesTheLog)
{
    // Must exist before the calls whose log lines it is to capture.
    test::ScopedLogCapture logs;
    const ServerAPI client = api();
    service.enqueue(QStringLiteral("/v1/account"), Answer::error(401, "revoked"));
    // The result is dropped, since only what a rejected token leaves in the log matters here.
    failureOf(client.account());
    const ServerAPI unreachable(
        QUrl(QStringLiteral("http://127.0.0.1:1/quendle")),
        [] { return std::optional<QString>(secretToken); }, clock);
    const auto failure = failureOf(unreachable.account());
    ASSERT_TRUE(failure);
    // Shows that the connection really failed, so that the log check covers this path as well as
    // the 401.
    EXPECT_EQ(failure->kind(), ServerError::Kind::transport);
    EXPECT_FALSE(logs->anyLineContains(secretToken));
}

TEST_F(ServerAPITest, TheLiveClientUsesTheServerURLPreferenceOnlyWhenItIsSafe)
{
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setString(QStringLiteral("serverURL"), service.baseURL().toString());
    // The address is read on each call to live(), so a changed preference applies to the next
    // client without a restart.
    EXPECT_EQ(ServerAPI::live().baseURL(), service.baseURL());
    // Plain http to a remote host is passed over without an error, and the built-in address is
    // used instead.
    defaults.setString(QStringLiteral("serverURL"), QStringLiteral("http://quendle.example/api"));
    EXPECT_EQ(ServerAPI::live().baseURL(), Preferences::builtInServerURL());
    // Covers the unset preference and also cleans up, because this fixture does not remove the
    // setting itself.
    defaults.remove(QStringLiteral("serverURL"));
    EXPECT_EQ(ServerAPI::live().baseURL(), Preferences::builtInServerURL());
    EXPECT_EQ(Preferences::builtInServerURL().scheme(), QStringLiteral("https"));
}
