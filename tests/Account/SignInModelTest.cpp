#include "Account/SignInModel.h"

#include "Account/AccountSession.h"
#include "Preferences/Preferences.h"
#include "fakes/CapturingLogSink.h"
#include "fakes/VirtualClock.h"
#include "servers/FakeQuendleService.h"
#include "support/AccountFixture.h"
#include "support/FinishTask.h"
#include "support/OwnNetwork.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace quendle;
using namespace std::chrono_literals;
using Answer = test::FakeQuendleService::Answer;
using Problem = SignInModel::CodeProblem;

namespace {

class SignInModelTest : public test::AccountFixture {
protected:
    // The callback only counts, so a test can tell that sign-in was not reported. Session, API
    // factory and clock come from the fixture, which lets a test build a second model on the same
    // session.
    SignInModelTest()
        : model(
            session, [this] { ++signedInCalls; }, apiFactory(), clock)
    {
    }

    // Brings the model to the code step for "a@b.co".
    void reachCodeStep()
    {
        model.setEmail(QStringLiteral("a@b.co"));
        model.sendCode();
        // A fatal assertion in a helper leaves only the helper, so the calling test still runs on
        // after a failure here.
        ASSERT_TRUE(test::spinUntil([&] { return !model.busy(); }));
        ASSERT_EQ(model.phase(), SignInModel::Phase::codeStep(QStringLiteral("a@b.co")));
    }

    void settle()
    {
        // This works because busy() turns true within the call that starts a request. When nothing
        // was started the condition already holds and the wait ends at once.
        ASSERT_TRUE(test::spinUntil([&] { return !model.busy(); }));
    }

    // The count covers the whole test, not just the latest step, so expectations have to add up
    // across calls.
    int verifyRequests() const
    {
        return service.requests(QStringLiteral("/v1/auth/verify")).size();
    }

    // Declared before the model because members are initialised in this order and the model's
    // callback increments it.
    int signedInCalls = 0;
    SignInModel model;
};

QJsonObject jsonBody(const test::FakeQuendleService::Request& request)
{
    return QJsonDocument::fromJson(request.body).object();
}

} // namespace

TEST_F(SignInModelTest, StartsEmptyInTheAddressStep)
{
    EXPECT_EQ(model.phase(), SignInModel::Phase::emailStep());
    EXPECT_TRUE(model.email().isEmpty());
    EXPECT_TRUE(model.code().isEmpty());
    EXPECT_FALSE(model.busy());
    EXPECT_EQ(model.codeProblem(), std::nullopt);
    EXPECT_EQ(model.offline(), std::nullopt);
    EXPECT_EQ(model.message(), std::nullopt);
    EXPECT_EQ(model.resendAt(), std::nullopt);
    EXPECT_EQ(model.shakes(), 0);
}

TEST_F(SignInModelTest, CanSendCodeWithAnAtSignAndADot)
{
    // The rule looks for the two characters and does not validate the address: "@." passes, while
    // "a@bco" lacks the dot and "ab.co" the at sign.
    const std::pair<const char*, bool> cases[] = {
        { "a@b.co", true },
        { "@.", true },
        { "a@bco", false },
        { "ab.co", false },
        { "", false },
    };
    for (const auto& [email, expected] : cases) {
        model.setEmail(QString::fromUtf8(email));
        EXPECT_EQ(model.canSendCode(), expected) << email;
    }
    model.setEmail(QStringLiteral("a@b.co"));
    // A held answer keeps the request open, so the busy state can be observed without a race.
    service.enqueue(QStringLiteral("/v1/auth/start"), Answer::holding());
    model.sendCode();
    EXPECT_TRUE(model.busy());
    EXPECT_FALSE(model.canSendCode());
    // The request has to have arrived before release() is called, otherwise there may be nothing
    // to let go.
    ASSERT_TRUE(service.waitForHeld(1));
    service.release();
    settle();
}

TEST_F(SignInModelTest, SendCodeSendsTheTrimmedAddressAndWaitsAsTold)
{
    // Trimming applies to what is sent and to the address in the phase. The text in the field
    // stays exactly as typed.
    model.setEmail(QStringLiteral("  a@b.co\n"));
    model.sendCode();
    settle();
    const auto requests = service.requests(QStringLiteral("/v1/auth/start"));
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].body, QByteArray(R"({"email":"a@b.co"})"));
    // No token exists yet at this point, so the request carries no authorization header.
    EXPECT_EQ(requests[0].header("authorization"), QByteArray());
    EXPECT_EQ(model.phase(), SignInModel::Phase::codeStep(QStringLiteral("a@b.co")));
    EXPECT_EQ(model.email(), QStringLiteral("  a@b.co\n"));
    // Virtual time stands still between the answer and this check, so the times can be compared
    // for equality.
    EXPECT_EQ(model.resendAt(), clock.wallNow().addSecs(30));
}

TEST_F(SignInModelTest, ResendTimesFromTheServiceAreFiniteAndCapped)
{
    reachCodeStep();
    struct Case {
        const char* name;
        Answer answer;
        qint64 expectedSeconds;
    };
    // A missing wait and a wait of zero differ: the first gives 60 seconds, the second 0. Negative
    // waits are raised to 0, so -20 means now, and very long ones are cut to maximumResendWait.
    // The same limits hold for a refusal with retry_after and a success with resend_after.
    const Case cases[] = {
        { "too soon without a wait", Answer::error(429, "too_soon"), 60 },
        { "too soon with a wait", Answer::json(429, R"({"error":"too_soon","retry_after":5})"), 5 },
        { "too soon with no wait at all",
            Answer::json(429, R"({"error":"too_soon","retry_after":0})"), 0 },
        { "too soon for a week", Answer::json(429, R"({"error":"too_soon","retry_after":604800})"),
            SignInModel::maximumResendWait },
        { "a new code for a year", Answer::json(200, R"({"resend_after":31536000})"),
            SignInModel::maximumResendWait },
        { "a wait before now", Answer::json(200, R"({"resend_after":-20})"), 0 },
        { "a new code", Answer::json(200, R"({"resend_after":45})"), 45 },
    };
    for (const Case& c : cases) {
        // Moving the clock keeps an old resend time from passing as a new one. After the first
        // case the time is now plus 60; 100 seconds later that lies 40 seconds in the past and no
        // longer fits.
        clock.advanceSeconds(100);
        service.enqueue(QStringLiteral("/v1/auth/start"), c.answer);
        model.resend();
        settle();
        EXPECT_EQ(model.resendAt(), clock.wallNow().addSecs(c.expectedSeconds)) << c.name;
        // A refused resend must not throw the user back to the address step, since the earlier
        // code may still be at hand.
        EXPECT_EQ(model.phase(), SignInModel::Phase::codeStep(QStringLiteral("a@b.co"))) << c.name;
    }
}

TEST_F(SignInModelTest, TypingSixDigitsVerifiesOnceAtTheSixth)
{
    reachCodeStep();
    service.enqueue(QStringLiteral("/v1/auth/verify"), Answer::error(400, "wrong_code"));
    for (const char* typed : { "1", "12", "123", "1234", "12345" }) {
        model.setCode(QString::fromLatin1(typed));
        EXPECT_EQ(verifyRequests(), 0) << typed;
    }
    // Reaching six digits sends the request by itself; verify() is not called here.
    model.setCode(QStringLiteral("123456"));
    settle();
    EXPECT_EQ(verifyRequests(), 1);
    const QJsonObject body = jsonBody(service.requests(QStringLiteral("/v1/auth/verify"))[0]);
    EXPECT_EQ(body.value(QStringLiteral("email")).toString(), QStringLiteral("a@b.co"));
    EXPECT_EQ(body.value(QStringLiteral("code")).toString(), QStringLiteral("123456"));
    EXPECT_EQ(body.value(QStringLiteral("device_name")).toString(), SignInModel::deviceName());

    // The seventh digit is cut off, which leaves the same code as before. An unchanged code is not
    // sent again, so the count stays at one.
    model.setCode(QStringLiteral("1234567"));
    settle();
    EXPECT_EQ(model.code(), QStringLiteral("123456"));
    EXPECT_EQ(verifyRequests(), 1);
}

TEST_F(SignInModelTest, CodeKeepsDecimalDigitsAsAscii)
{
    struct Case {
        const char* written;
        const char* kept;
    };
    const Case cases[] = {
        { "1a2-b3", "123" }, { "١٢٣", "123" }, // Arabic-Indic digits
        { "４５", "45" }, // full-width digits
        { "½Ⅻ²7", "7" }, // numbers that are not decimal digits
        { "1\u03012", "12" }, // a digit with a combining mark is one character
    };
    reachCodeStep();
    for (const Case& c : cases) {
        model.setCode(QString::fromUtf8(c.written));
        EXPECT_EQ(model.code(), QString::fromLatin1(c.kept)) << c.written;
    }
    // Each kept code is shorter than six digits, so none of them may trigger a request.
    EXPECT_EQ(verifyRequests(), 0);
}

TEST_F(SignInModelTest, PastedCodesVerifyWhetherOrNotTheyNeededCleaning)
{
    reachCodeStep();
    // Each another code: a refused one is not sent again.
    const char* pastes[] = { "123456", "234 567", "34-56-78", " 456789012 " };
    int expected = 0;
    for (const char* pasted : pastes) {
        service.enqueue(QStringLiteral("/v1/auth/verify"), Answer::error(400, "wrong_code"));
        model.setCode(QString());
        model.setCode(QString::fromUtf8(pasted));
        settle();
        EXPECT_EQ(verifyRequests(), ++expected) << pasted;
        EXPECT_EQ(model.code().size(), 6) << pasted;
    }
}

TEST_F(SignInModelTest, WrongCodeShakesAndClearsWhenTheCodeIsEdited)
{
    reachCodeStep();
    service.enqueue(QStringLiteral("/v1/auth/verify"), Answer::error(400, "wrong_code"));
    model.setCode(QStringLiteral("123456"));
    settle();
    // The rejected digits stay in the field so they can be corrected. Wrong codes are reported
    // through codeProblem, not through message.
    EXPECT_EQ(model.code(), QStringLiteral("123456"));
    EXPECT_EQ(model.codeProblem(), Problem::wrong);
    EXPECT_EQ(model.shakes(), 1);
    EXPECT_EQ(model.message(), std::nullopt);

    // The complaint belongs to the code that was sent, so the first edit removes it, before
    // anything new is verified.
    model.setCode(QStringLiteral("12345"));
    EXPECT_EQ(model.codeProblem(), std::nullopt);

    service.enqueue(QStringLiteral("/v1/auth/verify"), Answer::error(400, "wrong_code"));
    model.setCode(QStringLiteral("123457"));
    settle();
    // shakes is a running count and not a flag, so a second wrong code can be told apart from the
    // first.
    EXPECT_EQ(model.shakes(), 2);
    EXPECT_EQ(signedInCalls, 0);
}

TEST_F(SignInModelTest, ExpiredCodeStaysUntilResendOrChangeOfAddress)
{
    reachCodeStep();
    service.enqueue(QStringLiteral("/v1/auth/verify"), Answer::error(400, "code_expired"));
    model.setCode(QStringLiteral("123456"));
    settle();
    EXPECT_EQ(model.codeProblem(), Problem::expired);
    // Unlike a wrong code, an expired one cannot be mended by editing, so the problem outlives the
    // change.
    model.setCode(QStringLiteral("12"));
    EXPECT_EQ(model.codeProblem(), Problem::expired);

    // A fresh code makes the old digits useless: a successful resend clears both the problem and
    // the field.
    model.resend();
    settle();
    EXPECT_EQ(model.codeProblem(), std::nullopt);
    EXPECT_TRUE(model.code().isEmpty());

    service.enqueue(QStringLiteral("/v1/auth/verify"), Answer::error(400, "code_expired"));
    model.setCode(QStringLiteral("654321"));
    settle();
    EXPECT_EQ(model.codeProblem(), Problem::expired);
    model.changeEmail();
    EXPECT_EQ(model.codeProblem(), std::nullopt);
    EXPECT_EQ(model.phase(), SignInModel::Phase::emailStep());
}

TEST_F(SignInModelTest, VerifySendsNothingWithoutSixDigitsInTheCodeStepWhileIdle)
{
    // Six digits alone are not enough. Neither setting them nor calling verify() sends anything
    // while the model is in the address step.
    model.setCode(QStringLiteral("123456")); // still in the address step
    model.verify();
    EXPECT_EQ(verifyRequests(), 0);

    reachCodeStep();
    model.setCode(QStringLiteral("12345"));
    model.verify();
    EXPECT_EQ(verifyRequests(), 0);

    // The held resend makes the model busy while it stays in the code step, so being busy is the
    // one condition that blocks the request.
    service.enqueue(QStringLiteral("/v1/auth/start"), Answer::holding());
    model.resend();
    ASSERT_TRUE(model.busy());
    model.setCode(QStringLiteral("123456"));
    model.verify();
    ASSERT_TRUE(service.waitForHeld(1));
    service.release();
    settle();
    // Digits typed while busy are not sent afterwards either, once the model turns idle.
    EXPECT_EQ(verifyRequests(), 0);
}

TEST_F(SignInModelTest, SuccessStoresTheTokenSignsInAndThenCallsBack)
{
    reachCodeStep();
    // Three outcomes can be told apart: -1 means the callback did not run, 0 that it ran before
    // the session was signed in with a status, and 1 that both were in place.
    int signedInSeenByCallback = -1;
    SignInModel watched(
        session, [&] { signedInSeenByCallback = session.isSignedIn() && session.status(); },
        apiFactory(), clock);
    watched.setEmail(QStringLiteral("a@b.co"));
    watched.sendCode();
    ASSERT_TRUE(test::spinUntil([&] { return !watched.busy(); }));
    watched.setCode(QStringLiteral("123456"));
    ASSERT_TRUE(test::spinUntil([&] { return !watched.busy(); }));
    EXPECT_EQ(signedInSeenByCallback, 1);
    EXPECT_EQ(storedToken(), QStringLiteral("token-from-the-service"));
    // Success does not move the model to another phase; the callback is the signal that sign-in is
    // complete.
    EXPECT_EQ(watched.phase(), SignInModel::Phase::codeStep(QStringLiteral("a@b.co")));
    // The account is asked for once, already with the new token. That answer is in before the
    // callback runs, which is how it can see a status.
    EXPECT_EQ(service.requests(QStringLiteral("/v1/account")).size(), 1);
    EXPECT_EQ(service.requests(QStringLiteral("/v1/account"))[0].header("authorization"),
        QByteArray("Bearer token-from-the-service"));
}

TEST_F(SignInModelTest, FailuresBecomeTheModelsOwnSentences)
{
    reachCodeStep();
    test::ScopedLogCapture logs;
    struct Case {
        const char* name;
        Answer answer;
        std::optional<QString> message;
        std::optional<QString> offline;
        bool logged;
    };
    const QString generic = QStringLiteral("Something went wrong. Try again.");
    const QString unreachable = QStringLiteral("Can’t reach the server. Try again in a moment.");
    // The error code decides, not just the HTTP status: of the two 503 answers, mail_unavailable
    // becomes a message and overloaded the offline notice. Answers the model has no sentence for
    // become the generic one and are logged, including a 200 whose resend_after is a string
    // instead of a number.
    const Case cases[] = {
        { "invalid address", Answer::error(400, "invalid_email"),
            QStringLiteral("That doesn’t look like an email address."), std::nullopt, false },
        { "mail unavailable", Answer::error(503, "mail_unavailable"),
            QStringLiteral("We couldn’t send the email right now. Try again in a few minutes."),
            std::nullopt, false },
        { "service down", Answer::error(503, "overloaded"), std::nullopt, unreachable, false },
        { "an unlisted code", Answer::error(400, "banned_domain"), generic, std::nullopt, true },
        { "a signed-out answer", Answer::error(401, "nope"), generic, std::nullopt, true },
        { "a success in the wrong shape", Answer::json(200, R"({"resend_after":"30"})"), generic,
            std::nullopt, true },
    };
    for (const Case& c : cases) {
        // The log is counted per case, so lines from the case before must go.
        logs->clear();
        service.enqueue(QStringLiteral("/v1/auth/start"), c.answer);
        model.resend();
        settle();
        // The same model runs through all cases, so this also shows that old notices are replaced:
        // "service down" must drop the mail message, and the case after it must drop the offline
        // sentence.
        EXPECT_EQ(model.message(), c.message) << c.name;
        EXPECT_EQ(model.offline(), c.offline) << c.name;
        EXPECT_EQ(
            logs->messages().filter(QStringLiteral("sign-in failed: ")).size(), c.logged ? 1 : 0)
            << c.name;
    }
}

TEST_F(SignInModelTest, UnreachableServiceSetsTheOfflineSentence)
{
    SignInModel unreachable(
        session, [] {}, unreachableApiFactory(), clock);
    unreachable.setEmail(QStringLiteral("a@b.co"));
    unreachable.sendCode();
    ASSERT_TRUE(test::spinUntil([&] { return !unreachable.busy(); }));
    EXPECT_EQ(
        unreachable.offline(), QStringLiteral("Can’t reach the server. Try again in a moment."));
    // The address step is left only once the service has accepted the address, so a failed request
    // keeps the user where the address can be edited.
    EXPECT_EQ(unreachable.phase(), SignInModel::Phase::emailStep());
}

TEST_F(SignInModelTest, AMachineWithoutANetworkSetsTheOfflineSentence)
{
    // Outside, the test only starts itself again within its own network and takes over that
    // result. The rest runs in the inner pass.
    if (!test::OwnNetwork::isInside()) {
        EXPECT_TRUE(test::OwnNetwork::runThisTestInside());
        return;
    }
    SignInModel offline(
        session, [] {}, [this] { return apiAt(Preferences::builtInServerURL()); }, clock);
    offline.setEmail(QStringLiteral("a@b.co"));
    offline.sendCode();
    ASSERT_TRUE(test::spinUntil([&] { return !offline.busy(); }, 30s));
    // This sentence differs from the one for a server that does not respond, so the model has to
    // tell the two causes apart.
    EXPECT_EQ(
        offline.offline(), QStringLiteral("You’re offline. Check your connection and try again."));
    EXPECT_EQ(offline.message(), std::nullopt);
    EXPECT_EQ(offline.phase(), SignInModel::Phase::emailStep());
}

TEST_F(SignInModelTest, ATokenThatCannotBeStoredIsAGenericFailure)
{
    reachCodeStep();
    test::ScopedLogCapture logs;
    // The keychain fails only now, after the code step is reached, so the service accepts the code
    // and the failure falls on storing the token.
    failKeychain();
    model.setCode(QStringLiteral("123456"));
    settle();
    EXPECT_EQ(model.message(), QStringLiteral("Something went wrong. Try again."));
    EXPECT_TRUE(logs->messages().filter(QStringLiteral("sign-in failed: ")).size() == 1);
    EXPECT_EQ(signedInCalls, 0);
    EXPECT_FALSE(session.isSignedIn());
    // The failure is logged, but the token that could not be stored must not appear in the log.
    EXPECT_FALSE(logs->anyLineContains(QStringLiteral("token-from-the-service")));
}

TEST_F(SignInModelTest, ChangeEmailKeepsTheOfflineNoticeAndTheResendTime)
{
    reachCodeStep();
    // The failed resend supplies the offline notice that has to survive the change of address.
    service.enqueue(QStringLiteral("/v1/auth/start"), Answer::error(503, "overloaded"));
    model.resend();
    settle();
    // Read after the failed resend, so the comparison below covers changeEmail() alone.
    const auto resendAt = model.resendAt();
    model.setCode(QStringLiteral("12"));
    model.changeEmail();
    EXPECT_EQ(model.phase(), SignInModel::Phase::emailStep());
    EXPECT_TRUE(model.code().isEmpty());
    EXPECT_EQ(model.email(), QStringLiteral("a@b.co"));
    // Both facts concern the service and not the code, so they outlast the step, while the typed
    // digits are dropped.
    EXPECT_TRUE(model.offline().has_value());
    EXPECT_EQ(model.resendAt(), resendAt);
}
