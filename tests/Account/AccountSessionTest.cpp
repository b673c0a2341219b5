/*
 * Runs an AccountSession against a fake service, a test clock and a keychain, and checks the
 * sign-in state, the status, the on-device period and the stored token. A test queues answers by
 * path, drives a session task to its end with test::finish, then reads the session and the
 * requests the service recorded. Answers made with Answer::holding stay back until release, and
 * waitForHeld before the next step fixes the order of overlapping calls. An account request with
 * nothing queued still gets a status that decodes, and several tests count on that.
 */
#include "Account/AccountSession.h"

#include "fakes/CapturingLogSink.h"
#include "support/AccountFixture.h"
#include "support/FinishTask.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace quendle;
using Answer = test::FakeQuendleService::Answer;

namespace {

// The fake service keeps its queued answers and recorded requests by path, so an answer queued for
// one of these is not used up by a request to the other.
const QString account = QStringLiteral("/v1/account");
const QString logout = QStringLiteral("/v1/auth/logout");

// Both arguments go into the JSON as they are, so the email must need no escaping and the
// transcription must be a complete JSON value. An empty transcription leaves the key out
// altogether instead of sending null.
Answer statusAnswer(const QString& email, const QByteArray& transcription = {})
{
    QByteArray body = R"({"email":")" + email.toUtf8() + '"';
    if (!transcription.isEmpty())
        body += R"(,"transcription":)" + transcription;
    return Answer::json(200, body + '}');
}

// The end goes out as a number of milliseconds since the epoch. Without one the "until" key is
// absent, which stands for an on-device period with no known end.
QByteArray transcriptionJson(const char* mode, std::optional<QDateTime> until, bool prepare = false)
{
    QByteArray json = R"({"mode":")" + QByteArray(mode) + R"(","prepare_on_device":)"
        + (prepare ? "true" : "false");
    if (until)
        json += R"(,"until":)" + QByteArray::number(until->toMSecsSinceEpoch());
    return json + '}';
}

// Starts with "token-a" in the keychain and records what the session asks of its two callbacks, so
// that tests can count the calls as well as read their values.
class SignedInSession : public test::AccountFixture {
protected:
    SignedInSession()
        : AccountFixture(QStringLiteral("token-a"))
    {
        session.setOfflineNoticePresenter(
            [this](const std::optional<QDateTime>& until) { notices.append(until); });
        session.setOnDevicePreparer([this](const SpokenLanguages&) { ++preparations; });
    }

    // One entry for each call of the presenter; an entry of nullopt says that no on-device period
    // is running. Calling last() needs at least one entry, so a refresh or a mark has to come
    // first.
    QList<std::optional<QDateTime>> notices;
    int preparations = 0;
};

// The fixture without a token, so the session finds nothing in the keychain.
class SignedOutSession : public test::AccountFixture { };

} // namespace

// The stored token alone decides that the session is signed in. The status and its time stay empty
// until a refresh succeeds, so callers must expect a signed-in session without a status.
TEST_F(SignedInSession, StartsFromTheKeychainWithoutAnyRequest)
{
    EXPECT_TRUE(session.isSignedIn());
    EXPECT_EQ(session.status(), std::nullopt);
    EXPECT_EQ(session.fetchedAt(), std::nullopt);
    EXPECT_TRUE(service.requests().isEmpty());
}

// Refreshing without a token is no error: the task ends normally with nothing.
TEST_F(SignedOutSession, RefreshWhileSignedOutSendsNothing)
{
    EXPECT_FALSE(session.isSignedIn());
    EXPECT_EQ(test::finish(session.refresh()), std::nullopt);
    EXPECT_TRUE(service.requests().isEmpty());
}

// Two equal answers are queued to tell apart what happens on each refresh and what happens only on
// a change.
TEST_F(SignedInSession, RefreshStoresTheStatusAndItsTime)
{
    QSignalSpy statusChanges(&session, &AccountSession::statusChanged);
    service.enqueue(account, statusAnswer(QStringLiteral("me@example.com")));
    service.enqueue(account, statusAnswer(QStringLiteral("me@example.com")));
    const auto status = test::finish(session.refresh());
    ASSERT_TRUE(status);
    EXPECT_EQ(status->email, QStringLiteral("me@example.com"));
    EXPECT_EQ(session.status(), status);
    // Exact equality works because the test does not move the clock between the refresh and this
    // line.
    EXPECT_EQ(session.fetchedAt(), clock.wallNow());
    const auto request = service.requests(account).value(0);
    EXPECT_EQ(request.method, QByteArray("GET"));
    EXPECT_EQ(request.header("authorization"), QByteArray("Bearer token-a"));

    test::finish(session.refresh());
    EXPECT_EQ(statusChanges.count(), 1); // an equal status notifies nobody
    // The presenter, unlike the signal, is called for each of the two refreshes, even though the
    // second changed nothing.
    EXPECT_EQ(notices.size(), 2);
    EXPECT_EQ(notices.last(), std::nullopt);
}

// On-device mode prepares by itself, whatever the flag says: the last row sends prepare_on_device
// as false and still expects a preparation. In cloud mode the flag decides.
TEST_F(SignedInSession, PreparesOnDeviceSpeechWhenTheStatusAsksForIt)
{
    const QDateTime later = clock.wallNow().addDays(1);
    struct Case {
        const char* name;
        QByteArray transcription;
        bool prepares;
    };
    const Case cases[] = {
        { "no transcription record", {}, false },
        { "cloud", transcriptionJson("cloud", std::nullopt), false },
        { "cloud, prepare now", transcriptionJson("cloud", std::nullopt, true), true },
        { "on-device", transcriptionJson("on_device", later), true },
    };
    for (const Case& c : cases) {
        // The rows share one session, so the count starts again for each. The last two rows both
        // expect 1, which shows that an earlier preparation does not suppress the next.
        preparations = 0;
        service.enqueue(account, statusAnswer(QStringLiteral("me@example.com"), c.transcription));
        test::finish(session.refresh());
        EXPECT_EQ(preparations, c.prepares ? 1 : 0) << c.name;
    }
    // Left by the last row, the only one that carries an end.
    EXPECT_EQ(notices.last(), later);
}

// The 401 alone decides, not the error code in its body. The refresh and the mark before it fill
// the status, its time and the override, so that the checks afterwards prove they were cleared and
// not just never set.
TEST_F(SignedInSession, A401ForgetsTheTokenAndEverything)
{
    test::ScopedLogCapture logs;
    test::finish(session.refresh());
    session.markOnDevice(clock.wallNow().addSecs(60));
    service.enqueue(account, Answer::error(401, "on_device_only"));
    EXPECT_EQ(test::finish(session.refresh()), std::nullopt);
    EXPECT_FALSE(session.isSignedIn());
    EXPECT_EQ(session.status(), std::nullopt);
    EXPECT_EQ(session.fetchedAt(), std::nullopt);
    EXPECT_EQ(session.onDeviceUntil(), std::nullopt);
    EXPECT_EQ(storedToken(), std::nullopt);
    EXPECT_EQ(logs->messages().count(
                  QStringLiteral("the server no longer accepts this device's token; signing out")),
        1);
    // The token is a credential, so the message about it must not carry its text.
    EXPECT_FALSE(logs->anyLineContains(QStringLiteral("token-a")));
}

// Only a 401 signs out. A server error, a 200 whose body lacks the email, a 403 and an unreachable
// service all give nothing from refresh and leave what the session knew before.
TEST_F(SignedInSession, OtherFailuresKeepTheStatusAndTheOverride)
{
    test::finish(session.refresh());
    const auto before = session.status();
    const auto fetchedAt = session.fetchedAt();
    const QDateTime end = clock.wallNow().addSecs(3600);
    session.markOnDevice(end);
    // Without this step a failure that wrongly renewed the fetch time would store the same value
    // and go unnoticed. Ten seconds is well short of the override's 3600, so the override is still
    // running.
    clock.advanceSeconds(10);

    const Answer failures[] = {
        Answer::error(500, "boom"),
        Answer::json(200, R"({"mail":"x"})"),
        Answer::error(403, "forbidden"),
    };
    for (const Answer& failure : failures) {
        service.enqueue(account, failure);
        EXPECT_EQ(test::finish(session.refresh()), std::nullopt);
        EXPECT_EQ(session.status(), before);
        EXPECT_EQ(session.fetchedAt(), fetchedAt);
        EXPECT_EQ(session.onDeviceUntil(), end);
    }
    // A second session on the same keychain reads the token for itself. The test waits for
    // tokenChecked first, so that the refresh starts from a settled sign-in state.
    AccountSession unreachable(keychain, unreachableApiFactory(), clock);
    test::finish(unreachable.tokenChecked());
    EXPECT_EQ(test::finish(unreachable.refresh()), std::nullopt);
    EXPECT_TRUE(unreachable.isSignedIn());
    EXPECT_EQ(storedToken(), QStringLiteral("token-a"));
}

// An override, once marked with a date, is used in place of the status, and only then is the
// chosen end compared with the clock. The end must lie after now: one equal to now already counts
// as over.
TEST_F(SignedInSession, OnDevicePeriodFromOverrideModeDateAndNow)
{
    const QDateTime now = clock.wallNow();
    const QDateTime soon = now.addSecs(7200);
    const QDateTime later = now.addDays(2);
    const QDateTime past = now.addSecs(-1);
    struct Case {
        const char* name;
        QByteArray transcription;
        // The outer optional says whether markOnDevice is called at all, the inner one what it is
        // given. An empty inner value is a real call that removes the override, after which the
        // status's own end counts again.
        std::optional<std::optional<QDateTime>> override; // not marked, or marked with a date
        std::optional<QDateTime> expected;
    };
    const Case cases[] = {
        { "cloud with an end", transcriptionJson("cloud", later), std::nullopt, std::nullopt },
        { "on-device with an end", transcriptionJson("on_device", later), std::nullopt, later },
        { "on-device without an end", transcriptionJson("on_device", std::nullopt), std::nullopt,
            std::nullopt },
        { "on-device that has ended", transcriptionJson("on_device", past), std::nullopt,
            std::nullopt },
        { "on-device ending now", transcriptionJson("on_device", now), std::nullopt, std::nullopt },
        { "override over cloud", transcriptionJson("cloud", later), soon, soon },
        { "override over a later on-device end", transcriptionJson("on_device", later), soon,
            soon },
        { "an ended override still wins", transcriptionJson("on_device", later), past,
            std::nullopt },
        { "a cleared override falls back", transcriptionJson("on_device", later),
            std::optional<QDateTime>(), later },
        { "override without a status record", {}, soon, soon },
    };
    for (const Case& c : cases) {
        // The successful refresh also drops the override of the row before, so each row starts
        // from its own status alone.
        service.enqueue(account, statusAnswer(QStringLiteral("me@example.com"), c.transcription));
        ASSERT_TRUE(test::finish(session.refresh())) << c.name;
        if (c.override)
            session.markOnDevice(*c.override);
        // For the ended override, the status would give an end two days ahead, but the override of
        // one second ago is chosen first and has passed, so the result is nothing.
        EXPECT_EQ(session.onDeviceUntil(), c.expected) << c.name;
        // Marking must present a notice too: in the row "override over cloud" the refresh yields
        // no period, and only the mark can bring the notice with the end two hours ahead.
        EXPECT_EQ(notices.last(), c.expected) << c.name;
    }
}

// The override has two hours left when the cloud status arrives, so it is the refresh and not the
// time that removes it. In the second half no refresh follows the mark: the end is 60 seconds
// ahead, the clock moves 61, and the period is gone.
TEST_F(SignedInSession, TheNextSuccessfulRefreshClearsTheOverride)
{
    session.markOnDevice(clock.wallNow().addSecs(7200));
    service.enqueue(account,
        statusAnswer(QStringLiteral("me@example.com"), transcriptionJson("cloud", std::nullopt)));
    test::finish(session.refresh());
    EXPECT_EQ(session.onDeviceUntil(), std::nullopt);

    const QDateTime end = clock.wallNow().addSecs(60);
    session.markOnDevice(end);
    EXPECT_EQ(session.onDeviceUntil(), end);
    clock.advanceSeconds(61);
    EXPECT_EQ(session.onDeviceUntil(), std::nullopt); // a period ends by itself
}

// The session does not rank answers by when their requests were sent: each successful one replaces
// the status as it arrives. Both refreshes also return their own answer to their caller.
TEST_F(SignedInSession, OverlappingRefreshesTheLastAnswerDecides)
{
    service.enqueue(account, Answer::holding(200, R"({"email":"first@example.com"})"));
    service.enqueue(account, Answer::holding(200, R"({"email":"second@example.com"})"));
    auto first = session.refresh();
    // The first request must be held before the second refresh starts; otherwise the two could
    // take the queued answers in either order.
    ASSERT_TRUE(service.waitForHeld(1));
    auto second = session.refresh();
    ASSERT_TRUE(service.waitForHeld(2));
    service.release(); // the first request's answer arrives first
    EXPECT_EQ(test::finish(std::move(first))->email, QStringLiteral("first@example.com"));
    service.release();
    EXPECT_EQ(test::finish(std::move(second))->email, QStringLiteral("second@example.com"));
    EXPECT_EQ(session.status()->email, QStringLiteral("second@example.com"));

    // Answers out of order: the older request's answer arrives last and decides.
    service.enqueue(account, Answer::holding(200, R"({"email":"third@example.com"})"));
    service.enqueue(account, Answer::holding(200, R"({"email":"fourth@example.com"})"));
    auto third = session.refresh();
    ASSERT_TRUE(service.waitForHeld(1));
    auto fourth = session.refresh();
    ASSERT_TRUE(service.waitForHeld(2));
    // The true flag lets the newest held answer go first, so the fourth overtakes the third.
    service.release(account, true);
    test::finish(std::move(fourth));
    service.release(account);
    test::finish(std::move(third));
    EXPECT_EQ(session.status()->email, QStringLiteral("third@example.com"));
}

// The answer is a valid 200, yet the refresh must return nothing, because the sign-in it was asked
// for has ended. Otherwise a late answer would show an account after the user had left it.
TEST_F(SignedInSession, ARefreshAnsweringAfterSignOutRestoresNothing)
{
    service.enqueue(account, Answer::holding(200, R"({"email":"me@example.com"})"));
    auto refresh = session.refresh();
    ASSERT_TRUE(service.waitForHeld(1));
    test::finish(session.signOut());
    EXPECT_FALSE(session.isSignedIn());
    service.release();
    EXPECT_EQ(test::finish(std::move(refresh)), std::nullopt);
    EXPECT_FALSE(session.isSignedIn());
    EXPECT_EQ(session.status(), std::nullopt);
    EXPECT_EQ(session.fetchedAt(), std::nullopt);
}

// A 401 speaks only for the token its request carried. Here that is "token-a", so the refusal must
// not delete "token-b", which replaced it while the answer was held.
TEST_F(SignedInSession, AnOld401AfterANewSignInKeepsTheNewToken)
{
    test::ScopedLogCapture logs;
    service.enqueue(account, Answer::holding(401, "{}"));
    auto stale = session.refresh();
    ASSERT_TRUE(service.waitForHeld(1));
    test::finish(session.signOut());
    test::finish(session.didSignIn(QStringLiteral("token-b")));
    // The held 401 was already taken by the stale request, so the refresh inside didSignIn gets
    // the service's ordinary answer.
    ASSERT_TRUE(session.status());
    service.release();
    test::finish(std::move(stale));
    EXPECT_TRUE(session.isSignedIn());
    EXPECT_EQ(storedToken(), QStringLiteral("token-b"));
    EXPECT_TRUE(session.status());
    // The stale refusal is dropped before the sign-out message, so the log does not report a
    // sign-out that never happened.
    EXPECT_TRUE(logs->messages().filter(QStringLiteral("no longer accepts")).isEmpty());
    const auto requests = service.requests(account);
    EXPECT_EQ(requests.last().header("authorization"), QByteArray("Bearer token-b"));
}

// The sign-out is still waiting for the service when the new sign-in completes. What it does after
// the answer must not touch the token or the state of the newer sign-in.
TEST_F(SignedInSession, ASignOutAnsweringAfterANewSignInKeepsTheNewToken)
{
    service.enqueue(logout, Answer::holding(200, "{}"));
    auto signOut = session.signOut();
    ASSERT_TRUE(service.waitForHeld(1));
    EXPECT_EQ(service.requests(logout)[0].header("authorization"), QByteArray("Bearer token-a"));
    test::finish(session.didSignIn(QStringLiteral("token-b")));
    service.release();
    test::finish(std::move(signOut));
    EXPECT_TRUE(session.isSignedIn());
    EXPECT_EQ(storedToken(), QStringLiteral("token-b"));
}

// Signing out must work without the service's consent: first it answers 500, then it cannot be
// reached at all. In both cases the local token is deleted and the task ends without throwing.
TEST_F(SignedInSession, SignOutEndsFullyClearedWhateverTheServiceSays)
{
    test::finish(session.refresh());
    session.markOnDevice(clock.wallNow().addSecs(60));
    service.enqueue(logout, Answer::error(500, "down"));
    test::finish(session.signOut());
    EXPECT_FALSE(session.isSignedIn());
    EXPECT_EQ(session.status(), std::nullopt);
    EXPECT_EQ(session.onDeviceUntil(), std::nullopt);
    EXPECT_EQ(storedToken(), std::nullopt);
    EXPECT_EQ(service.requests(logout)[0].method, QByteArray("POST"));

    // The first half deleted the token, so a new one is saved before the second session is made,
    // which then finds it and has something to sign out of.
    keychain.save(QStringLiteral("token-c"), KeychainStore::Account::deviceToken);
    AccountSession offline(keychain, unreachableApiFactory(), clock);
    test::finish(offline.tokenChecked());
    ASSERT_TRUE(offline.isSignedIn());
    test::finish(offline.signOut());
    EXPECT_FALSE(offline.isSignedIn());
    EXPECT_EQ(storedToken(), std::nullopt);
}

// A failed deletion does not keep the user signed in: the session clears its state and only logs
// the failure.
TEST_F(SignedInSession, AKeychainThatWillNotDeleteIsLoggedAndStateClearedAnyway)
{
    test::ScopedLogCapture logs;
    failKeychain();
    test::finish(session.signOut());
    EXPECT_FALSE(session.isSignedIn());
    // The message may come after signOut has ended, so the test spins until it is there. It
    // matches only the fixed beginning, since the reason that follows can vary.
    EXPECT_TRUE(test::spinUntil([&] {
        return logs->messages().filter(QStringLiteral("could not delete the device token: ")).size()
            == 1;
    }));
}

// The refresh is part of the sign-in task: once didSignIn has finished, the status is there
// without a further call. The signal comes once for the whole sign-in.
TEST_F(SignedOutSession, DidSignInStoresTheTokenAndRefreshes)
{
    QSignalSpy signedIn(&session, &AccountSession::isSignedInChanged);
    test::finish(session.didSignIn(QStringLiteral("token-new")));
    EXPECT_TRUE(session.isSignedIn());
    EXPECT_EQ(signedIn.count(), 1);
    EXPECT_EQ(storedToken(), QStringLiteral("token-new"));
    EXPECT_TRUE(session.status());
}

// Storing the token comes before the change of state and before the first request, so a failure
// leaves nothing to undo. It reaches the caller as an exception, unlike a failed refresh, which
// only returns nothing.
TEST_F(SignedOutSession, ATokenThatCannotBeStoredLeavesTheSessionSignedOut)
{
    failKeychain();
    EXPECT_THROW(
        test::finish(session.didSignIn(QStringLiteral("token-new"))), KeychainStore::Failure);
    EXPECT_FALSE(session.isSignedIn());
    EXPECT_TRUE(service.requests().isEmpty());
}

// A keyring that does not answer at construction leaves the session undecided, never signed
// out: the token stays, and the next refresh asks the keyring again and goes on with it.
TEST_F(SignedInSession, AKeyringThatDoesNotAnswerLeavesTheTokenUndecidedAndKept)
{
    test::ScopedLogCapture logs;
    // The keyring has to hang before the session is constructed, since construction starts the
    // reading of the token.
    secrets->hang();
    AccountSession late(keychain, apiFactory(), clock);
    EXPECT_FALSE(late.knowsWhetherSignedIn());
    // The allowance is 30 seconds longer than the session's own bound, so it is that bound which
    // ends the wait.
    test::finish(late.tokenChecked(), KeychainStore::answerBound + std::chrono::seconds(30));
    EXPECT_FALSE(late.knowsWhetherSignedIn());
    // isSignedIn is false while undecided as well, so a caller that must tell "signed out" from
    // "not known yet" has to ask knowsWhetherSignedIn first.
    EXPECT_FALSE(late.isSignedIn());
    EXPECT_EQ(
        logs->messages().filter(QStringLiteral("could not read the device token: ")).size(), 1);

    secrets->letGo();
    service.enqueue(account, statusAnswer(QStringLiteral("a@example.com")));
    EXPECT_TRUE(test::finish(late.refresh()).has_value());
    EXPECT_TRUE(late.knowsWhetherSignedIn());
    EXPECT_TRUE(late.isSignedIn());
    EXPECT_EQ(storedToken(), QStringLiteral("token-a"));
}

// A store that hangs ends like one that refuses: the sign-in throws and sends nothing. After the
// keyring is let go there is still no token, so the abandoned attempt does not leave one behind
// for the next start.
TEST_F(SignedOutSession, ATokenStoreThatDoesNotAnswerFailsTheSignInAfterTheBound)
{
    secrets->hang();
    EXPECT_THROW(test::finish(session.didSignIn(QStringLiteral("token-new")),
                     KeychainStore::answerBound + std::chrono::seconds(30)),
        KeychainStore::Failure);
    EXPECT_FALSE(session.isSignedIn());
    secrets->letGo();
    EXPECT_EQ(storedToken(), std::nullopt);
    EXPECT_TRUE(service.requests().isEmpty());
}
