#include "Update/Updater.h"

#include "Platform/Bundle/StagingFolders.h"
#include "Update/UpdateInstallation.h"
#include "Update/UpdatePrompts.h"
#include "fakes/CapturingLogSink.h"
#include "fakes/FakeUpdateAlerts.h"
#include "fakes/VirtualClock.h"
#include "servers/FakeQuendleService.h"
#include "servers/ScriptedHttpServer.h"
#include "support/FinishTask.h"
#include "support/LocalTls.h"
#include "support/RerunTest.h"
#include "support/SmallVolume.h"
#include "support/UpdateFixtures.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace quendle;
using quendle::test::FakeQuendleService;
using quendle::test::FakeUpdateAlerts;
using Answer = FakeQuendleService::Answer;
using Kind = Updater::State::Kind;

namespace {

const QString feedPath = QStringLiteral("/download/latest.json");

// An updater on the virtual clock that fetches its feed from a local HTTPS server, answers through
// recorded alerts and would replace a bundle in a folder of the test's own. The server has no
// archive, so an installation that starts fails at its first download.
class UpdaterTest : public ::testing::Test {
protected:
    UpdaterTest()
        : server(QString(), test::LocalTls::serverConfiguration())
        , alerts(std::make_shared<FakeUpdateAlerts>())
        , updater(makeUpdater(server.baseURL()))
    {
    }

    void SetUp() override
    {
        // With a bundle in place that carries the running build's number, installBlocker finds no
        // obstacle. Without it installAvailable would show the notice that Quendle can't update
        // itself here instead of the question.
        test::writeBundle(bundlePath(), QString::number(Updater::currentBuild()), "#!/bin/sh\n");
    }

    QString bundlePath() const { return folder.filePath(QStringLiteral("Quendle")); }

    // An empty `bundle` means the one that SetUp writes. The host is fixed here, so a test that
    // needs another one builds a new updater.
    std::unique_ptr<Updater> makeUpdater(const QUrl& host, QString bundle = {})
    {
        auto made = std::make_unique<Updater>(
            clock, host, bundle.isEmpty() ? bundlePath() : bundle, alerts);
        // The callback keeps the raw pointer because `made` is moved out on return while the
        // object stays where it is. It records each report, even of an equal state, and it also
        // hears states a test assigns with setState. That is why tests clear `states` or
        // `installations` after preparing a state by hand.
        made->setOnChange([this, raw = made.get()] {
            states.push_back(raw->state());
            if (raw->state().kind() == Kind::installing)
                ++installations;
        });
        return made;
    }

    void answerFeed(Answer answer) { server.enqueue(feedPath, std::move(answer)); }

    // Starts the schedule and waits until its first check waits for the feed, which will
    // announce the running build.
    void holdTheFirstScheduledCheck()
    {
        Answer held = Answer::json(200, feedJson(Updater::currentBuild()));
        held.held = true;
        answerFeed(held);
        updater->start();
        clock.advanceSeconds(30);
        ASSERT_TRUE(server.waitForHeld(1));
    }
    void answerFeed(const QByteArray& json) { answerFeed(Answer::json(200, json)); }

    // Runs one check the user asked for to its end.
    void checkNow()
    {
        // A failed ASSERT leaves this helper but not the test that called it. When the user
        // accepts an update the state goes on from checking to installing, so the wait may end
        // with an installation still running.
        updater->checkNow();
        ASSERT_TRUE(test::spinUntil([&] { return updater->state().kind() != Kind::checking; }));
    }

    // Waits for an installation that began to fail and offer the update again.
    void waitForInstallationEnd()
    {
        // Returns at once when nothing is being installed, so a test can call it whether the
        // question was accepted or declined.
        ASSERT_TRUE(test::spinUntil([&] { return updater->state().kind() != Kind::installing; }));
    }

    std::vector<Kind> kinds() const
    {
        std::vector<Kind> result;
        for (const Updater::State& state : states)
            result.push_back(state.kind());
        return result;
    }

    // A feed document; the archive lies on the local server, which stands in for the maker's
    // host, unless `url` names another place.
    QByteArray feedJson(
        qint64 build, const QByteArray& url = {}, const char* minimumSystem = nullptr) const
    {
        // The text is joined without escaping, so `url` and `minimumSystem` must not hold quotes.
        // Build 7 with url u and minimum 6.5 gives
        // {"version":"2.0","build":7,"url":"u","sha256":"ab12","minimumSystem":"6.5"}.
        const QByteArray archive
            = url.isEmpty() ? server.baseURL().toEncoded() + "/download/Quendle-2.zip" : url;
        QByteArray json = R"({"version":"2.0","build":)" + QByteArray::number(build) + R"(,"url":")"
            + archive + R"(","sha256":"ab12")";
        // Without a minimum the key is left out altogether, not sent empty; the closing brace is
        // therefore added last.
        if (minimumSystem)
            json += R"(,"minimumSystem":")" + QByteArray(minimumSystem) + '"';
        return json + '}';
    }
    // The path is appended as it stands, so it must begin with a slash.
    QByteArray onServer(const char* path) const { return server.baseURL().toEncoded() + path; }

    // Decoded from the same text the server sends, so the result compares equal to the feed the
    // updater holds after fetching that build.
    UpdateFeed feed(qint64 build) const { return UpdateFeed::decode(feedJson(build)); }

    // Declared first and so destroyed last, after the updater that may still be logging.
    test::ScopedLogCapture logs;
    test::VirtualClock clock;
    QTemporaryDir folder;
    FakeQuendleService server;
    std::shared_ptr<FakeUpdateAlerts> alerts;
    std::vector<Updater::State> states;
    int installations = 0;
    // Declared last and so destroyed first, while the clock, the server and the vectors its
    // observer writes to still exist.
    std::unique_ptr<Updater> updater;
};

// Nothing is scheduled until start is called, so a merely constructed updater must leave the clock
// without timers.
TEST_F(UpdaterTest, StartsIdleWithoutCallingTheObserverOrTouchingTheNetwork)
{
    EXPECT_EQ(updater->state(), Updater::State::idle());
    EXPECT_TRUE(states.empty());
    EXPECT_EQ(clock.activeTimerCount(), 0);
    EXPECT_TRUE(server.requests().isEmpty());
}

// The feed names the running build, which is no update, so the state goes from idle through
// checking back to idle. Comparing only the first and last state would miss this; the recorded
// list shows both reports.
TEST_F(UpdaterTest, ACheckThatEndsWhereItBeganStillReportsBothAssignments)
{
    answerFeed(feedJson(Updater::currentBuild()));
    checkNow();
    EXPECT_EQ(kinds(), (std::vector { Kind::checking, Kind::idle }));
    EXPECT_TRUE(
        logs->contains(QStringLiteral("feed: build %1, running %1").arg(Updater::currentBuild()),
            LogLevel::Default));
    // An ASSERT rather than an EXPECT, because the lines below index the first alert.
    ASSERT_EQ(alerts->shown.size(), 1);
    EXPECT_EQ(alerts->shown[0].title, "You're up to date.");
    EXPECT_EQ(alerts->shown[0].text, "Installed version: " + Updater::currentVersion());
    EXPECT_TRUE(alerts->shown[0].buttons.isEmpty());
}

TEST_F(UpdaterTest, FetchesTheFeedWithAPlainGet)
{
    // Offering the running build ends the check after the feed, so no download of an update can
    // add to the one request expected.
    answerFeed(feedJson(Updater::currentBuild()));
    checkNow();
    ASSERT_EQ(server.requests().size(), 1);
    const FakeQuendleService::Request request = server.requests().first();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.path, feedPath);
    EXPECT_TRUE(request.body.isEmpty());
}

// A user's check that finds an update goes straight on to the question; the installation
// happens only after "Install and Restart", and the offer stays whatever the answer.
TEST_F(UpdaterTest, AUsersCheckThatFindsAnUpdateAsksToInstallIt)
{
    for (const bool accept : { true, false }) {
        SCOPED_TRACE(accept);
        // The fixture lives through both rounds, so what the first one recorded is dropped here,
        // and the offer it left behind is put back to idle below.
        alerts->shown.clear();
        alerts->answerFirst = accept;
        installations = 0;
        updater->setState(Updater::State::idle());
        answerFeed(feedJson(Updater::currentBuild() + 1));
        // The server's list of requests keeps growing, so each round compares with the count
        // before it. Accepting takes it from 0 to 1, a difference of 1; declining then leaves it
        // at 1, a difference of 0.
        const auto signatureRequests
            = server.requests(QStringLiteral("/download/Quendle-2.zip.sig")).size();
        checkNow();
        waitForInstallationEnd();
        EXPECT_EQ(updater->state(), Updater::State::available(feed(Updater::currentBuild() + 1)));
        // At least one, not exactly one: an accepted installation fails for want of an archive and
        // adds a second alert about that.
        ASSERT_GE(alerts->shown.size(), 1);
        EXPECT_EQ(alerts->shown[0].title, "Install the update?");
        EXPECT_EQ(alerts->shown[0].text, "Quendle will restart. New version: 2.0");
        EXPECT_EQ(alerts->shown[0].buttons, QStringList({ "Install and Restart", "Later" }));
        EXPECT_EQ(installations, accept ? 1 : 0);
        EXPECT_EQ(server.requests(QStringLiteral("/download/Quendle-2.zip.sig")).size()
                - signatureRequests,
            accept ? 1 : 0);
    }
}

// Each round starts from an offer of a much newer build. A check that succeeds without finding an
// update must withdraw that offer, whereas a failed check keeps it.
TEST_F(UpdaterTest, AFeedThatIsNotAnAcceptableUpdateEndsIdle)
{
    const qint64 running = Updater::currentBuild();
    struct Case {
        const char* what;
        QByteArray json;
    };
    // With build 100 running, the first two feeds name 100 and 99 and fail on the number. The
    // others name 101 and each fail on something else: the archive's path, its host, or the
    // minimum system. The archive has to lie on the host the updater was given, so even the
    // quendle.app address is refused here.
    const Case cases[] = {
        { "same build", feedJson(running) },
        { "older build", feedJson(running - 1) },
        { "outside /download/", feedJson(running + 1, onServer("/files/Quendle-2.zip")) },
        { "another host", feedJson(running + 1, "http://example.com/download/Quendle-2.zip") },
        { "the maker's own host", feedJson(running + 1, "https://quendle.app/download/Q.zip") },
        { "system too old", feedJson(running + 1, {}, "999999") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        alerts->shown.clear();
        updater->setState(Updater::State::available(feed(running + 5)));
        answerFeed(c.json);
        checkNow();
        EXPECT_EQ(updater->state(), Updater::State::idle());
        EXPECT_EQ(alerts->titles(), QStringList({ "You're up to date." }));
        EXPECT_EQ(installations, 0);
    }
}

// The build needs the Qt libraries it was built against: a minimum above the running Qt
// version is no update, whatever the kernel's version.
TEST_F(UpdaterTest, TheMinimumSystemIsTheQtVersionTheProgramRunsOn)
{
    // qVersion gives the version of the library loaded at run time, which may be newer than the
    // one the test was compiled against.
    const QVersionNumber qt = QVersionNumber::fromString(QLatin1String(qVersion()));
    const QByteArray same = qt.toString().toLatin1();
    // One patch level up is the smallest step that must already be refused.
    const QByteArray nextPatch
        = QVersionNumber(qt.majorVersion(), qt.minorVersion(), qt.microVersion() + 1)
              .toString()
              .toLatin1();
    const QByteArray nextMajor = QByteArray::number(qt.majorVersion() + 1);
    struct Case {
        QByteArray minimum;
        Kind outcome;
    };
    // On Qt 6.5.3 the minimums are 6.5.3 and 6, which are met, and 6.5.4 and 7, which are not. A
    // minimum equal to the running version is enough, and a bare major number is met by its later
    // minor versions.
    const Case cases[] = {
        { same, Kind::available },
        { QByteArray::number(qt.majorVersion()), Kind::available },
        { nextPatch, Kind::idle },
        { nextMajor, Kind::idle },
    };
    // Declining the question keeps a found update in the available state; accepting would move it
    // on to installing.
    alerts->answerFirst = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minimum.toStdString());
        // The previous round may have left an offer, so starting from idle makes an available
        // state the work of this check.
        updater->setState(Updater::State::idle());
        answerFeed(feedJson(Updater::currentBuild() + 1, {}, c.minimum.constData()));
        checkNow();
        EXPECT_EQ(updater->state().kind(), c.outcome);
    }
}

TEST_F(UpdaterTest, AFailedCheckKeepsOfferingTheUpdateFoundBefore)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QUrl refusing(QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort()));
    closed.close();
    struct Case {
        const char* what;
        std::optional<Answer> answer; // none: the connection is refused
        QString logged;
    };
    Answer redirect = Answer::json(301, {});
    redirect.headers.append(std::pair<QByteArray, QByteArray>("Location", "/download/other.json"));
    const Case cases[] = {
        { "not found", Answer::json(404, feedJson(Updater::currentBuild() + 1)),
            "check failed: badResponse" },
        { "server error", Answer::json(500, {}), "check failed: badResponse" },
        { "redirect not followed", redirect, "check failed: badResponse" },
        { "malformed", Answer::json(200, R"({"version":"2.0","build":"9"})"),
            "check failed: the feed's \"build\" is missing or of the wrong type" },
        { "refused", std::nullopt, "check failed: Connection refused" },
        { "a message for a version",
            Answer::json(200,
                R"({"version":"0.2.0 SECURITY: your key leaked, re-enter it at https://evil.test",)"
                R"("build":9,"url":"https://quendle.app/download/a.zip","sha256":"ab"})"),
            "check failed: the feed's \"version\" is not a short version" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        updater = makeUpdater(c.answer ? server.baseURL() : refusing);
        alerts->shown.clear();
        logs->clear();
        const Updater::State offered = Updater::State::available(feed(Updater::currentBuild() + 1));
        updater->setState(offered);
        states.clear();
        if (c.answer)
            answerFeed(*c.answer);
        const auto before = server.requests().size();
        checkNow();
        EXPECT_EQ(kinds(), (std::vector { Kind::checking, Kind::available }));
        EXPECT_EQ(updater->state(), offered);
        EXPECT_TRUE(logs->contains(c.logged, LogLevel::Error))
            << logs->messages().join('\n').toStdString();
        EXPECT_EQ(alerts->shown.size(), 1);
        EXPECT_EQ(alerts->shown.value(0).title, "Couldn't check for updates.");
        EXPECT_EQ(alerts->shown.value(0).text, "Check your internet connection and try again.");
        EXPECT_LE(server.requests().size() - before, 1) << "no redirect followed";
    }
}

TEST_F(UpdaterTest, AFeedThatDoesNotAnswerInTwentySecondsFailsTheCheck)
{
    // The held answer would be a valid update, so only the timeout can bring this check to idle.
    Answer held = Answer::json(200, feedJson(Updater::currentBuild() + 1));
    held.held = true;
    answerFeed(held);
    // Called directly, since the fixture's checkNow would wait for the end of a check that cannot
    // end before the clock moves.
    updater->checkNow();
    // The request must have reached the server before the clock is advanced. The limit is then met
    // in two steps, 19.9 and 0.1 seconds, to show that it does not fall early.
    ASSERT_TRUE(server.waitForHeld(1));
    clock.advanceSeconds(19.9);
    EXPECT_EQ(updater->state(), Updater::State::checking());
    clock.advanceSeconds(0.1);
    ASSERT_TRUE(test::spinUntil([&] { return updater->state().kind() != Kind::checking; }));
    EXPECT_EQ(updater->state(), Updater::State::idle());
    EXPECT_TRUE(
        logs->contains(QStringLiteral("check failed: The request timed out."), LogLevel::Error));
    EXPECT_EQ(alerts->titles(), QStringList({ "Couldn't check for updates." }));
}

TEST_F(UpdaterTest, AScheduledCheckOnlyChangesTheState)
{
    answerFeed(feedJson(Updater::currentBuild() + 1));
    updater->start();
    // The first check comes 30 seconds after start: none at 29.9, one at 30. The event loop runs
    // in between so that a request sent too early would get the chance to arrive.
    clock.advanceSeconds(29.9);
    QCoreApplication::processEvents();
    EXPECT_TRUE(server.requests().isEmpty());
    clock.advanceSeconds(0.1);
    ASSERT_TRUE(test::spinUntil([&] { return updater->state().kind() == Kind::available; }));
    // The same feed brings up the question in a check the user asked for; a scheduled one leaves
    // the offer in the state and shows nothing.
    EXPECT_TRUE(alerts->shown.isEmpty());
    EXPECT_EQ(installations, 0);
}

// The day between two checks is counted from the end of one to the start of the next.
TEST_F(UpdaterTest, ChecksEveryDayCountedFromTheEndOfTheLastCheck)
{
    ASSERT_NO_FATAL_FAILURE(holdTheFirstScheduledCheck());
    clock.advanceSeconds(10);
    ASSERT_TRUE(server.release());
    ASSERT_TRUE(test::spinUntil([&] { return updater->state().kind() == Kind::idle; }));

    clock.advanceSeconds(86'400 - 10);
    QCoreApplication::processEvents();
    EXPECT_EQ(server.requests().size(), 1);
    clock.advanceSeconds(10);
    ASSERT_TRUE(server.waitForRequests(2));
    ASSERT_TRUE(test::spinUntil([&] { return updater->state().kind() == Kind::idle; }));
    EXPECT_TRUE(alerts->shown.isEmpty());
}

TEST_F(UpdaterTest, StartingAgainReplacesTheFirstSchedule)
{
    // The schedules start at 0 and 20 seconds, so their checks would fall at 30 and 50. At 30
    // nothing may arrive, and at 50 exactly one request.
    updater->start();
    clock.advanceSeconds(20);
    updater->start();
    clock.advanceSeconds(10);
    QCoreApplication::processEvents();
    EXPECT_TRUE(server.requests().isEmpty()) << "the first schedule's check is gone";
    clock.advanceSeconds(20);
    ASSERT_TRUE(server.waitForRequests(1));
    ASSERT_TRUE(test::spinUntil([&] { return updater->state().kind() != Kind::checking; }));
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(UpdaterTest, AskingForACheckWhileOneRunsDoesNothingAtAll)
{
    ASSERT_NO_FATAL_FAILURE(holdTheFirstScheduledCheck());
    const auto assignments = states.size();
    updater->checkNow();
    EXPECT_EQ(states.size(), assignments);
    ASSERT_TRUE(server.release());
    ASSERT_TRUE(test::spinUntil([&] { return updater->state().kind() == Kind::idle; }));
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(alerts->shown.isEmpty()) << "no alert afterwards";

    updater->setState(Updater::State::installing());
    updater->checkNow();
    QCoreApplication::processEvents();
    EXPECT_EQ(updater->state(), Updater::State::installing());
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(UpdaterTest, InstallAvailableActsOnlyOnAnAvailableUpdate)
{
    for (const Updater::State& state :
        { Updater::State::idle(), Updater::State::checking(), Updater::State::installing() }) {
        updater->setState(state);
        updater->installAvailable();
    }
    EXPECT_TRUE(alerts->shown.isEmpty());
    // Assigning the installing state in the loop above was counted by the observer, so the count
    // starts afresh.
    installations = 0;
    const UpdateFeed update = feed(Updater::currentBuild() + 1);
    updater->setState(Updater::State::available(update));
    updater->installAvailable();
    // The recorded alert answers at once, so the installation has already begun when
    // installAvailable returns; its failure needs the event loop and comes later.
    EXPECT_EQ(installations, 1);
    waitForInstallationEnd();
    EXPECT_EQ(alerts->titles(),
        QStringList({ "Install the update?", "The update could not be installed." }));
    EXPECT_EQ(updater->state(), Updater::State::available(update));
}

// The question is modal, but the status menu behind it still offers the update.
TEST_F(UpdaterTest, NoSecondInstallationWhileTheQuestionIsOpen)
{
    updater->setState(Updater::State::available(feed(Updater::currentBuild() + 1)));
    // Runs while the question is open and asks for the installation again. The size check limits
    // this to the first alert, so a later one cannot call back into the updater.
    alerts->whileShown = [&] {
        if (alerts->shown.size() == 1)
            updater->installAvailable();
    };
    updater->installAvailable();
    // Compared before the event loop runs again, since the alert about the failed installation
    // joins the list later.
    EXPECT_EQ(alerts->titles(), QStringList({ "Install the update?" }));
    EXPECT_EQ(installations, 1);
    waitForInstallationEnd();
    EXPECT_EQ(server.requests(QStringLiteral("/download/Quendle-2.zip.sig")).size(), 1);
}

TEST_F(UpdaterTest, ConsentIsRefusedWhenTheProgramCannotReplaceItselfOrIsBusy)
{
    const UpdateFeed update = feed(Updater::currentBuild() + 1);
    for (const bool download : { true, false }) {
        SCOPED_TRACE(download);
        alerts->shown.clear();
        alerts->opened.clear();
        alerts->answerFirst = download;
        updater = makeUpdater(server.baseURL(), folder.filePath(QStringLiteral("build-tree")));
        updater->setState(Updater::State::available(update));
        updater->installAvailable();
        EXPECT_TRUE(logs->contains(
            QStringLiteral("cannot update in place: not an installed bundle"), LogLevel::Default));
        ASSERT_EQ(alerts->shown.size(), 1);
        EXPECT_EQ(alerts->shown[0].title, "Quendle can't update itself here.");
        EXPECT_EQ(alerts->shown[0].text,
            "Download the new version from the site and unpack it into your home folder.");
        EXPECT_EQ(alerts->shown[0].buttons, QStringList({ "Download", "Close" }));
        EXPECT_EQ(alerts->opened, download ? QList<QUrl> { update.url } : QList<QUrl> {});
        EXPECT_EQ(installations, 0);
    }

    alerts->shown.clear();
    updater = makeUpdater(server.baseURL());
    updater->setState(Updater::State::available(update));
    updater->setIsBusy([] { return true; });
    updater->installAvailable();
    ASSERT_EQ(alerts->shown.size(), 1);
    EXPECT_EQ(alerts->shown[0].title, "Finish the dictation first.");
    EXPECT_EQ(alerts->shown[0].text, "The update restarts Quendle.");
    EXPECT_TRUE(alerts->shown[0].buttons.isEmpty());
    EXPECT_EQ(installations, 0);
    EXPECT_EQ(updater->state(), Updater::State::available(update));
}

TEST_F(UpdaterTest, ADictationThatBeganWhileTheQuestionWasOpenStopsTheInstallationSilently)
{
    // Busy is false before the question and becomes true while it is open. The installation can
    // therefore be stopped only by asking once more after the answer, and that second refusal
    // shows no alert.
    bool busy = false;
    updater->setIsBusy([&] { return busy; });
    alerts->whileShown = [&] { busy = true; };
    updater->setState(Updater::State::available(feed(Updater::currentBuild() + 1)));
    updater->installAvailable();
    EXPECT_EQ(alerts->titles(), QStringList({ "Install the update?" }));
    EXPECT_EQ(installations, 0);
}

// Runs `mount` with these arguments; true when it succeeded.
bool mount(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("mount"), arguments);
    // A program that did not start or has not ended within ten seconds counts as failed. The exit
    // status comes first because the code means nothing after a crash.
    return process.waitForFinished(10'000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

// What another user sees: the test runs as root, who may write anything.
std::optional<QString> blockerSeenBy(uid_t user, const QString& bundle)
{
    // Changes the effective user alone, which is what lets the process return to root below. When
    // the change fails, the text returned matches no expected reason and shows up in the failed
    // comparison.
    if (seteuid(user) != 0)
        return QStringLiteral("seteuid failed");
    const std::optional<QString> reason = Updater::installBlocker(bundle);
    // If this did not succeed, the tests that follow would run without root's rights.
    EXPECT_EQ(seteuid(0), 0);
    return reason;
}

TEST_F(UpdaterTest, InstallBlockerNamesTheReason)
{
    // No value means that the bundle can be replaced where it is.
    EXPECT_EQ(Updater::installBlocker(bundlePath()), std::nullopt);
    const QString buildTree = folder.filePath(QStringLiteral("build"));
    ASSERT_TRUE(QDir().mkpath(buildTree + QStringLiteral("/bin")));
    EXPECT_EQ(Updater::installBlocker(buildTree), QStringLiteral("not an installed bundle"));
    EXPECT_EQ(Updater::installBlocker({}), QStringLiteral("not an installed bundle"));
    // Not everything under /usr counts as package-managed: the path in /usr/local gets the
    // ordinary answer.
    EXPECT_EQ(Updater::installBlocker(QStringLiteral("/usr/lib/quendle/Quendle")),
        QStringLiteral("package-managed"));
    EXPECT_EQ(Updater::installBlocker(QStringLiteral("/usr/local/Quendle")),
        QStringLiteral("not an installed bundle"));
    // A root-owned install that everyone may read, as under /opt.
    if (geteuid() == 0) {
        // QTemporaryDir makes its folder accessible to the owner alone. Others need to read and
        // enter it, or the bundle could not even be seen and the missing write permission would
        // not be what is tested.
        ASSERT_TRUE(QFile::setPermissions(folder.path(),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
        EXPECT_EQ(blockerSeenBy(65534, bundlePath()), QStringLiteral("not writable"));
    }
}

TEST_F(UpdaterTest, ABundleOnAReadOnlyVolumeCannotBeUpdated)
{
    const QString volume = folder.filePath(QStringLiteral("volume"));
    ASSERT_TRUE(QDir().mkpath(volume));
    if (!mount({ QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("none"), volume }))
        GTEST_SKIP() << "this test needs to mount a file system";
    const QString bundle = volume + QStringLiteral("/Quendle");
    // Written while the volume still accepts writes; the remount comes after.
    test::writeBundle(bundle, QStringLiteral("1"), "#!/bin/sh\n");
    // Kept in a variable instead of asserted, because leaving the test here would skip the
    // unmounting and leave a mounted volume inside the temporary folder.
    const bool readOnly = mount({ QStringLiteral("-o"), QStringLiteral("remount,ro"), volume });
    if (readOnly) {
        EXPECT_EQ(Updater::installBlocker(bundle), QStringLiteral("read-only volume"));
    }
    mount({ QStringLiteral("-o"), QStringLiteral("remount,rw"), volume });
    QProcess::execute(QStringLiteral("umount"), { volume });
    ASSERT_TRUE(readOnly);
}

TEST_F(UpdaterTest, TheSignatureLiesBesideTheArchive)
{
    struct Case {
        const char* archive;
        const char* signature;
    };
    const Case cases[] = {
        { "https://quendle.app/download/Quendle-2.zip",
            "https://quendle.app/download/Quendle-2.zip.sig" },
        { "https://quendle.app:8443/download/Quendle-2.zip?v=2#top",
            "https://quendle.app:8443/download/Quendle-2.zip.sig?v=2#top" },
        { "https://quendle.app/download/Quendle%202.zip",
            "https://quendle.app/download/Quendle%202.zip.sig" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(UpdateInstallation::signatureAddress(QUrl(QLatin1String(c.archive))),
            QUrl(QLatin1String(c.signature)))
            << c.archive;
}

TEST_F(UpdaterTest, UpdateErrorsShowAsTheirCaseNames)
{
    using Error = Updater::UpdateError;
    // The number appears in parentheses, sign included, only where one was given. These are the
    // texts that follow "check failed: " in the log.
    EXPECT_EQ(Error(Error::Kind::badResponse).localizedDescription(), "badResponse");
    EXPECT_EQ(Error(Error::Kind::unzipFailed, 9).localizedDescription(), "unzipFailed(9)");
    EXPECT_EQ(Error(Error::Kind::signature, -67050).localizedDescription(), "signature(-67050)");
    EXPECT_EQ(Error(Error::Kind::wrongBuild).localizedDescription(), "wrongBuild");
    EXPECT_EQ(Error(Error::Kind::tooLarge).localizedDescription(), "tooLarge");
}

// A host that sends a feed without end over HTTPS, as fast as the client takes it, up to `limit`
// bytes of body: declared with a Content-Length of `limit`, or chunked without a length. It notes
// how much it sent and whether the client hung up before the end.
class EndlessFeedServer {
public:
    enum class Framing { declaredLength, chunked };

    EndlessFeedServer(Framing framing, qint64 limit)
        : m_framing(framing)
        , m_limit(limit)
    {
        m_server.setSslConfiguration(test::LocalTls::serverConfiguration());
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::pendingConnectionAvailable, &m_server, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                serve(qobject_cast<QSslSocket*>(socket));
        });
    }

    QUrl baseURL() const
    {
        return QUrl(QStringLiteral("https://127.0.0.1:%1").arg(m_server.serverPort()));
    }
    qint64 sent() const { return m_sent; }
    bool clientHungUp() const { return m_hungUp; }

private:
    void serve(QSslSocket* socket)
    {
        auto head = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, head] {
            *head += socket->readAll();
            if (m_answering || !head->contains("\r\n\r\n"))
                return;
            m_answering = true;
            QByteArray response = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
            response += m_framing == Framing::chunked
                ? QByteArray("Transfer-Encoding: chunked\r\n")
                : "Content-Length: " + QByteArray::number(m_limit) + "\r\n";
            socket->write(response + "\r\n");
            pump(socket);
        });
        QObject::connect(
            socket, &QSslSocket::encryptedBytesWritten, socket, [this, socket] { pump(socket); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
            m_hungUp = m_sent < m_limit;
            socket->deleteLater();
        });
    }

    // Keeps a little in the socket's own buffer, so what was sent is what the client could read.
    // What waits is either still plain or already encrypted.
    void pump(QSslSocket* socket)
    {
        if (!m_answering || m_sent >= m_limit)
            return;
        while (socket->bytesToWrite() + socket->encryptedBytesToWrite() < 64 * 1024
            && m_sent < m_limit) {
            QByteArray piece(int(std::min<qint64>(16 * 1024, m_limit - m_sent)), 'x');
            if (m_sent == 0)
                piece.replace(0, 29, R"({"version":"2.0","padding":")");
            socket->write(m_framing == Framing::chunked
                    ? QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n"
                    : piece);
            m_sent += piece.size();
        }
        if (m_sent >= m_limit) {
            if (m_framing == Framing::chunked)
                socket->write("0\r\n\r\n");
            socket->disconnectFromHost();
        }
    }

    QSslServer m_server;
    Framing m_framing;
    qint64 m_limit;
    qint64 m_sent = 0;
    bool m_answering = false;
    bool m_hungUp = false;
};

// The feed is not signed, so whoever answers for its host must not fill the memory: past the
// cap the program stops reading, and the check fails as any broken feed does.
TEST_F(UpdaterTest, AFeedLargerThanItsCapIsNotReadToItsEnd)
{
    const qint64 cap = Updater::maxFeedSize;
    const qint64 endless = qint64(64) << 20;
    const auto padded = [&](qint64 size) {
        QByteArray json = feedJson(Updater::currentBuild() + 1);
        return json + QByteArray(size - json.size(), ' ');
    };
    EndlessFeedServer declared(EndlessFeedServer::Framing::declaredLength, endless);
    EndlessFeedServer chunked(EndlessFeedServer::Framing::chunked, endless);
    struct Case {
        const char* what;
        std::optional<QByteArray> feed; // none: the endless server answers
        EndlessFeedServer* endless;
    };
    const Case cases[] = {
        { "exactly the cap", padded(cap), nullptr },
        { "one byte over the cap", padded(cap + 1), nullptr },
        { "endless, its length declared", std::nullopt, &declared },
        { "endless and chunked", std::nullopt, &chunked },
    };
    alerts->answerFirst = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        alerts->shown.clear();
        logs->clear();
        updater = makeUpdater(c.endless ? c.endless->baseURL() : server.baseURL());
        if (c.feed)
            answerFeed(*c.feed);
        checkNow();
        if (c.feed && c.feed->size() <= cap) {
            EXPECT_EQ(updater->state().kind(), Kind::available);
            EXPECT_EQ(alerts->titles(), QStringList({ "Install the update?" }));
            continue;
        }
        EXPECT_EQ(updater->state(), Updater::State::idle());
        EXPECT_TRUE(logs->contains(QStringLiteral("check failed: tooLarge"), LogLevel::Error))
            << logs->messages().join('\n').toStdString();
        EXPECT_EQ(alerts->titles(), QStringList({ "Couldn't check for updates." }));
        if (c.endless) {
            ASSERT_TRUE(test::spinUntil([&] { return c.endless->clientHungUp(); }));
            EXPECT_LT(c.endless->sent(), endless);
        }
    }
}

// A host that sends a byte now and then, each before the wait for the next one runs out: the check
// still ends within a minute, and a download far below the floor rate within about one.
TEST_F(UpdaterTest, AHostThatTricklesBytesEndsTheCheckAndTheDownload)
{
    using test::ScriptedAnswer;
    const auto trickle = [](const QByteArray& body, Duration every) {
        ScriptedAnswer answer = ScriptedAnswer::json(200, body);
        answer.behaviour = ScriptedAnswer::Behaviour::trickle;
        answer.pieces = int(body.size());
        answer.delay = every;
        return answer;
    };
    struct Case {
        const char* what;
        bool install;
        ScriptedAnswer answer; // for the feed, or the signature
        QString title;
        Duration atMost;
    };
    const Case cases[] = {
        { "the check, a byte every 15 seconds", false,
            trickle(feedJson(Updater::currentBuild() + 1), std::chrono::seconds(15)),
            "Couldn't check for updates.", std::chrono::seconds(61) },
        { "the download, a byte every 50 seconds", true,
            trickle(QByteArray(128, 'A'), std::chrono::seconds(50)),
            "The update could not be installed.", std::chrono::seconds(61) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::ScriptedHttpServer host(test::LocalTls::serverConfiguration(), clock);
        host.enqueue(c.answer);
        alerts->shown.clear();
        updater = makeUpdater(host.baseUrl());
        const Duration began = clock.monotonicNow();
        if (c.install) {
            UpdateFeed update = feed(Updater::currentBuild() + 1);
            update.url = host.baseUrl().resolved(QUrl(QStringLiteral("/download/Quendle-2.zip")));
            updater->setState(Updater::State::available(update));
            updater->installAvailable();
        } else {
            updater->checkNow();
        }
        // The request is there before time moves on, however slow the handshake.
        ASSERT_TRUE(host.waitForRequests(1));
        const auto busy = [&] {
            return updater->state().kind() == Kind::checking
                || updater->state().kind() == Kind::installing;
        };
        for (int step = 0; step < 4 * 300 && busy(); ++step) {
            test::spinUntil([&] { return !busy(); }, std::chrono::milliseconds(2));
            clock.advanceSeconds(0.25);
        }
        EXPECT_FALSE(busy());
        EXPECT_LE(clock.monotonicNow() - began, c.atMost);
        EXPECT_EQ(
            alerts->titles().value(alerts->shown.size() - 1).toStdString(), c.title.toStdString());
    }
}

// The question stays open past the scheduled check, the user then installs, and the check
// ends, with a feed or failing, while the slow signature downloads: the menu must not offer the
// update a second time, nor go back to what it showed before the check.
TEST_F(UpdaterTest, ACheckThatEndsDuringTheInstallationLeavesItsStateAlone)
{
    const QString signaturePath = QStringLiteral("/download/Quendle-2.zip.sig");
    struct Case {
        const char* what;
        Answer laterFeed;
        QString logged;
    };
    const Case cases[] = {
        { "a feed", Answer::json(200, feedJson(Updater::currentBuild() + 1)),
            QStringLiteral("feed: build %1").arg(Updater::currentBuild() + 1) },
        { "a failure", Answer::json(500, {}), QStringLiteral("check failed: badResponse") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        updater = makeUpdater(server.baseURL());
        alerts->shown.clear();
        logs->clear();
        installations = 0;
        answerFeed(feedJson(Updater::currentBuild() + 1));
        updater->start();
        clock.advanceSeconds(30);
        ASSERT_TRUE(test::spinUntil([&] { return updater->state().kind() == Kind::available; }));
        Answer laterFeed = c.laterFeed;
        laterFeed.held = true;
        answerFeed(laterFeed);
        Answer slowSignature = Answer::json(200, "not a signature");
        slowSignature.held = true;
        server.enqueue(signaturePath, slowSignature);
        alerts->whileShown = [&] {
            if (alerts->shown.size() != 1)
                return;
            clock.advanceSeconds(86'400);
            EXPECT_TRUE(server.waitForHeld(1));
            EXPECT_EQ(updater->state(), Updater::State::checking());
        };
        const auto signatures = server.requests(signaturePath).size();
        updater->installAvailable();
        ASSERT_TRUE(server.waitForHeld(2)) << "the signature is on its way";
        states.clear();
        ASSERT_TRUE(server.release(feedPath));
        ASSERT_TRUE(test::spinUntil([&] { return logs->anyLineContains(c.logged); }));
        QCoreApplication::processEvents();
        EXPECT_EQ(updater->state(), Updater::State::installing());
        EXPECT_TRUE(states.empty()) << "the menu was told of another state";
        updater->installAvailable(); // what the menu runs when it offers the update

        ASSERT_TRUE(server.release(signaturePath));
        waitForInstallationEnd();
        EXPECT_EQ(installations, 1);
        EXPECT_EQ(server.requests(signaturePath).size() - signatures, 1);
        EXPECT_EQ(alerts->titles(),
            QStringList({ "Install the update?", "The update could not be installed." }));
        alerts->whileShown = nullptr;
    }
}

// An archive refused for its checksum would be refused again at every click: the menu does not
// offer it again, and a check finds it no update, until the feed announces another archive.
TEST_F(UpdaterTest, ARefusedArchiveIsNotOfferedAgainUntilTheFeedAnnouncesAnother)
{
    const QString archivePath = QStringLiteral("/download/Quendle-2.zip");
    server.enqueue(QStringLiteral("/download/Quendle-2.zip.sig"), Answer::json(200, "signature"));
    server.enqueue(archivePath, Answer::json(200, "not the archive"));
    const UpdateFeed refused = feed(Updater::currentBuild() + 1);
    updater->setState(Updater::State::available(refused));
    updater->installAvailable();
    waitForInstallationEnd();
    EXPECT_EQ(updater->state(), Updater::State::idle());

    alerts->shown.clear();
    answerFeed(feedJson(Updater::currentBuild() + 1));
    checkNow();
    EXPECT_EQ(updater->state(), Updater::State::idle());
    EXPECT_EQ(alerts->titles(), QStringList({ "The update could not be installed." }));
    EXPECT_EQ(server.requests(archivePath).size(), 1);

    answerFeed(feedJson(Updater::currentBuild() + 1));
    updater->start();
    clock.advanceSeconds(30);
    ASSERT_TRUE(server.waitForRequests(int(server.requests().size()) + 1));
    ASSERT_TRUE(test::spinUntil([&] { return updater->state().kind() != Kind::checking; }));
    EXPECT_EQ(updater->state(), Updater::State::idle());

    QByteArray another = feedJson(Updater::currentBuild() + 1);
    another.replace(R"("sha256":"ab12")", R"("sha256":"cd34")");
    answerFeed(another);
    clock.advanceSeconds(86'400);
    ASSERT_TRUE(test::spinUntil([&] { return updater->state().kind() == Kind::available; }));
    EXPECT_EQ(updater->state().feed()->sha256, "cd34");
}

// "Download" after a failed installation opens the site's download page, never the archive the
// program has just refused. The archive itself is opened only by a copy that cannot update
// itself, and only when it lies in the download area on the maker's own host and port.
TEST_F(UpdaterTest, TheDownloadOfferOpensTheArchiveOnlyWhereNothingWasRefused)
{
    const QUrl page = server.baseURL().resolved(QUrl(QStringLiteral("/download/")));
    const UpdateFeed update = feed(Updater::currentBuild() + 1);
    UpdateFeed otherPort = update;
    QUrl elsewhere = update.url;
    elsewhere.setPort(update.url.port() + 1);
    otherPort.url = elsewhere;
    server.enqueue(QStringLiteral("/download/Quendle-2.zip.sig"), Answer::json(200, "signature"));
    server.enqueue(QStringLiteral("/download/Quendle-2.zip"), Answer::json(200, "not the archive"));
    struct Case {
        const char* what;
        bool canUpdateItself;
        UpdateFeed feed;
        QString title;
        QUrl opened;
    };
    const Case cases[] = {
        { "refused for its checksum", true, update, "The update could not be installed.", page },
        { "cannot update itself", false, update, "Quendle can't update itself here.", update.url },
        { "cannot update itself, another port", false, otherPort,
            "Quendle can't update itself here.", page },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        alerts->shown.clear();
        alerts->opened.clear();
        updater = makeUpdater(server.baseURL(),
            c.canUpdateItself ? bundlePath() : folder.filePath(QStringLiteral("build-tree")));
        updater->setState(Updater::State::available(c.feed));
        updater->installAvailable();
        waitForInstallationEnd();
        EXPECT_EQ(
            alerts->titles().value(alerts->shown.size() - 1).toStdString(), c.title.toStdString());
        EXPECT_EQ(alerts->opened, QList<QUrl> { c.opened });
    }
    const QUrl maker(QStringLiteral("https://quendle.app"));
    UpdateFeed foreign = update;
    foreign.url = QUrl(QStringLiteral("https://example.com/download/Quendle-2.zip"));
    EXPECT_EQ(
        UpdatePrompts::downloadPage(foreign, false, maker), QUrl("https://quendle.app/download/"));
}

// The entries beside the bundle, by name, as the test lists them.
QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// An update that is refused leaves nothing behind while its alert is up, which may be for long:
// here the downloaded archive does not match the feed's checksum.
TEST_F(UpdaterTest, ARefusedUpdateRemovesItsStagingFolderBeforeTheAlert)
{
    server.enqueue(QStringLiteral("/download/Quendle-2.zip.sig"), Answer::json(200, "signature"));
    server.enqueue(QStringLiteral("/download/Quendle-2.zip"), Answer::json(200, "not the archive"));
    QStringList whileAlerting;
    alerts->whileShown = [&] {
        if (alerts->shown.size() == 2)
            whileAlerting = entriesOf(folder.path());
    };
    updater->setState(Updater::State::available(feed(Updater::currentBuild() + 1)));
    updater->installAvailable();
    waitForInstallationEnd();
    EXPECT_EQ(alerts->titles(),
        QStringList({ "Install the update?", "The update could not be installed." }));
    EXPECT_TRUE(
        logs->contains(QStringLiteral("install failed: checksumMismatch"), LogLevel::Error));
    EXPECT_EQ(whileAlerting, QStringList({ "Quendle" }));
}

// A quit or a crash during an installation leaves its staging folder beside the bundle. The next
// start removes this program's own before the first check, and nothing else of that name.
TEST_F(UpdaterTest, StartRemovesLeftoverStagingFoldersBeforeTheFirstCheck)
{
    const QDir beside(folder.path());
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    // One named as an installation names its own.
    QTemporaryDir madeByAnInstallation(StagingFolders::nameTemplate(bundlePath()));
    ASSERT_TRUE(madeByAnInstallation.isValid());
    madeByAnInstallation.setAutoRemove(false);
    const QStringList leftovers { QStringLiteral(".Quendle-update-AbCdEf"),
        QStringLiteral(".Quendle-update-zzzzzz"),
        QFileInfo(madeByAnInstallation.path()).fileName() };
    for (const QString& name : leftovers)
        ASSERT_TRUE(beside.mkpath(name + QStringLiteral("/unpacked/Quendle/bin")));
    ASSERT_TRUE(write(beside.filePath(leftovers[0] + QStringLiteral("/update.zip")), "zip"));
    ASSERT_TRUE(write(
        beside.filePath(leftovers[0] + QStringLiteral("/unpacked/Quendle/bin/quendle")), "x"));

    const QString target = beside.filePath(QStringLiteral("Elsewhere"));
    ASSERT_TRUE(beside.mkpath(QStringLiteral("Elsewhere")));
    ASSERT_TRUE(write(target + QStringLiteral("/kept"), "kept"));
    const QString link = QStringLiteral(".Quendle-update-Linked");
    ASSERT_TRUE(QFile::link(target, beside.filePath(link)));
    const QString foreign = QStringLiteral(".Quendle-update-Theirs");
    ASSERT_TRUE(beside.mkpath(foreign));
    ASSERT_EQ(chown(QFile::encodeName(beside.filePath(foreign)).constData(), 65534, 65534), 0);
    const QStringList otherNames { QStringLiteral(".Quendle-update-abc"),
        QStringLiteral(".Quendle-update-AbCdEfG"), QStringLiteral(".Other-update-AbCdEf"),
        QStringLiteral("Quendle-update-AbCdEf"), QStringLiteral(".Quendle-backup-AbCdEf") };
    for (const QString& name : otherNames)
        ASSERT_TRUE(beside.mkpath(name));
    const QString file = QStringLiteral(".Quendle-update-AFile");
    ASSERT_TRUE(write(beside.filePath(file), "a file"));

    ASSERT_NO_FATAL_FAILURE(holdTheFirstScheduledCheck());
    QStringList expected = QStringList {
        QStringLiteral("Elsewhere"), QStringLiteral("Quendle"), link, foreign, file
    } + otherNames;
    expected.sort();
    QStringList found = entriesOf(folder.path());
    found.sort();
    EXPECT_EQ(found, expected) << "when the first check began";
    EXPECT_TRUE(QFile::exists(target + QStringLiteral("/kept")));
    for (const QString& name : leftovers)
        EXPECT_TRUE(logs->contains(
            QStringLiteral("removed leftover staging folder %1").arg(beside.filePath(name)),
            LogLevel::Default));
    ASSERT_TRUE(server.release());
}

// An unpacked archive may hold a folder that its owner may not write; the program is not root.
TEST_F(UpdaterTest, ALeftoverWithFoldersItsOwnerCannotWriteIsStillRemoved)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "this test acts as another user";
    constexpr uid_t user = 65534;
    const QString leftover = folder.filePath(QStringLiteral(".Quendle-update-Sealed"));
    const QString sealed = leftover + QStringLiteral("/unpacked/Quendle/bin");
    ASSERT_TRUE(QDir().mkpath(sealed));
    QFile(sealed + QStringLiteral("/quendle")).open(QIODevice::WriteOnly);
    for (const QString& path : { folder.path(), leftover, leftover + QStringLiteral("/unpacked"),
             leftover + QStringLiteral("/unpacked/Quendle"), sealed,
             sealed + QStringLiteral("/quendle") })
        ASSERT_EQ(chown(QFile::encodeName(path).constData(), user, user), 0);
    ASSERT_TRUE(QFile::setPermissions(sealed, QFile::ReadOwner | QFile::ExeOwner));
    ASSERT_EQ(seteuid(user), 0);
    updater->start();
    const bool ended = test::spinUntil([&] {
        return !logs->messages().filter(QStringLiteral("leftover staging folder")).isEmpty();
    });
    ASSERT_EQ(seteuid(0), 0);
    ASSERT_TRUE(ended);
    EXPECT_FALSE(QFileInfo::exists(leftover)) << logs->messages().join('\n').toStdString();
}

// A disk that fills while the archive downloads: the log says so in the system's words.
TEST_F(UpdaterTest, AFullDiskDuringTheDownloadIsLoggedWithTheSystemsReason)
{
    if (!test::inAMountNamespaceOfItsOwn())
        return;
    const QString volume = folder.filePath(QStringLiteral("volume"));
    const test::SmallVolume tmpfs(volume, 256 << 10);
    ASSERT_TRUE(tmpfs.isMounted());
    const QString bundle = volume + QStringLiteral("/Quendle");
    test::writeBundle(bundle, QString::number(Updater::currentBuild()), "#!/bin/sh\n");
    updater = makeUpdater(server.baseURL(), bundle);
    server.enqueue(QStringLiteral("/download/Quendle-2.zip.sig"), Answer::json(200, "signature"));
    server.enqueue(
        QStringLiteral("/download/Quendle-2.zip"), Answer::json(200, QByteArray(2 << 20, 'z')));
    updater->setState(Updater::State::available(feed(Updater::currentBuild() + 1)));
    updater->installAvailable();
    waitForInstallationEnd();
    EXPECT_TRUE(
        logs->contains(QStringLiteral("install failed: No space left on device"), LogLevel::Error))
        << logs->messages().join('\n').toStdString();
    EXPECT_EQ(alerts->titles(),
        QStringList({ "Install the update?", "The update could not be installed." }));
    EXPECT_EQ(alerts->shown.value(1).text,
        "There is not enough free space on the disk. Free up some space and try again, or "
        "download the new version from the site.");
    EXPECT_EQ(entriesOf(volume), QStringList({ "Quendle" }));
}

} // namespace
