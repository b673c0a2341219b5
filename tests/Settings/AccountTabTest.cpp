/*
 * Shows a real AccountTab against a fake service and checks which content it settles on: waiting,
 * signedIn or signIn. Tests that need a particular status enqueue it before the tab is shown,
 * because showing the tab sends the request. The answer arrives through the event loop, so they
 * wait for the content to change before they look up widgets by object name. Tab and test share
 * the fixture's session, service and clock.
 */
#include "Settings/AccountTab.h"

#include "Account/AccountSummary.h"
#include "DesignSystem/BrenButton.h"
#include "Onboarding/SignInView.h"
#include "support/AccountFixture.h"
#include "support/TaskWait.h"

#include <QLabel>
#include <QTest>

using namespace quendle;
using Answer = test::FakeQuendleService::Answer;
using Content = AccountTab::Content;

namespace {

const QString account = QStringLiteral("/v1/account");

// extra is placed right behind the address, so it must be empty or begin with a comma. The address
// goes in unescaped and must not contain quotes or backslashes.
QByteArray statusBody(const QString& email, const QByteArray& extra = {})
{
    return R"({"email":")" + email.toUtf8() + '"' + extra + '}';
}

class AccountTabTest : public test::AccountFixture {
protected:
    AccountTabTest()
        : AccountFixture(QStringLiteral("token-a"))
    {
    }

    // The tab's appearance and the program turning active with it each ask for the status.
    void answerEveryRefresh(const QByteArray& body)
    {
        // Three answers leave one to spare beyond the two requests expected.
        for (int i = 0; i < 3; ++i)
            service.enqueue(account, Answer::json(200, body));
    }

    // A missing label and an empty one both give an empty string.
    QString textOf(const AccountTab& tab, const char* name) const
    {
        const auto* label = tab.findChild<QLabel*>(QString::fromLatin1(name));
        return label ? label->text() : QString();
    }
};

// The tab follows the session: signed in without a status, with one, and signed out.
TEST_F(AccountTabTest, TheContentFollowsTheSession)
{
    const QByteArray body = statusBody(QStringLiteral("ada@example.com"),
        R"(,"monthly_usage":{"seconds_used":5400,"resets_at":1900000000000})");
    // A held answer keeps the request open until release(), which makes the waiting state
    // something the test can observe.
    service.enqueue(account, Answer::holding(200, body));
    // The program turning active with the window asks once more.
    service.enqueue(account, Answer::holding(200, body));
    AccountTab tab(session);
    EXPECT_EQ(tab.content(), Content::waiting);
    tab.show();
    ASSERT_TRUE(service.waitForRequests(1));
    EXPECT_EQ(tab.content(), Content::waiting) << "no status yet";
    // Releases until nothing is held any more, as there may be one request or two.
    while (service.release(account)) { }
    ASSERT_TRUE(test::waitUntil([&] { return tab.content() == Content::signedIn; }));
    EXPECT_EQ(textOf(tab, "email"), QStringLiteral("ada@example.com"));
    EXPECT_EQ(textOf(tab, "stat"), AccountSummary(*session.status(), clock).stat.value());
    // The body has no transcription part, so no on-device panel may appear.
    EXPECT_FALSE(tab.findChild<QWidget*>(QStringLiteral("onDevice")));

    auto* signOut = tab.findChild<BrenButton*>(QStringLiteral("signOut"));
    ASSERT_TRUE(signOut);
    QTest::mouseClick(signOut, Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return tab.content() == Content::signIn; }));
    ASSERT_TRUE(tab.signInView());
    EXPECT_FALSE(storedToken());
}

TEST_F(AccountTabTest, AnOnDevicePeriodShowsItsPanelWhichOpensTheNotice)
{
    // The date travels as milliseconds since the epoch, and the opener must receive the same
    // moment back.
    const QDateTime until = clock.wallNow().addDays(9);
    answerEveryRefresh(statusBody(QStringLiteral("ada@example.com"),
        R"(,"transcription":{"mode":"on_device","prepare_on_device":false,"until":)"
            + QByteArray::number(until.toMSecsSinceEpoch()) + "}"));
    QList<QDateTime> opened;
    session.setOfflineNoticeOpener([&](const QDateTime& at) { opened << at; });
    AccountTab tab(session);
    tab.show();
    ASSERT_TRUE(test::waitUntil([&] { return tab.content() == Content::signedIn; }));
    ASSERT_TRUE(tab.findChild<QWidget*>(QStringLiteral("onDevice")));
    auto* paragraph = tab.findChild<QLabel*>(QStringLiteral("onDeviceParagraph"));
    ASSERT_TRUE(paragraph);
    QTest::mouseClick(paragraph, Qt::LeftButton);
    EXPECT_EQ(opened, QList<QDateTime> { until });
}

TEST_F(AccountTabTest, BecomingActiveAgainAsksForAFreshStatus)
{
    AccountTab tab(session);
    tab.show();
    ASSERT_TRUE(service.waitForRequests(1));
    ASSERT_TRUE(test::waitUntil([&] { return tab.content() == Content::signedIn; }));
    // Counted only now: the window's own activation at its showing may have asked too.
    const auto before = service.requests().size();
    // The program comes back from another one (the browser, say).
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    // before counts requests to any path, the check below just those to the account path. They
    // agree if each earlier request was for the account and exactly one was added.
    ASSERT_TRUE(service.waitForRequests(before + 1));
    EXPECT_EQ(service.requests(account).size(), before + 1);
}

TEST_F(AccountTabTest, AnEmptyAddressLeavesTheAvatarWithoutALetter)
{
    answerEveryRefresh(statusBody(QString()));
    AccountTab tab(session);
    tab.show();
    ASSERT_TRUE(test::waitUntil([&] { return tab.content() == Content::signedIn; }));
    EXPECT_EQ(textOf(tab, "email"), QString());
}

// Passes no token to the fixture, unlike AccountTabTest, so the session starts signed out.
class SignedOutAccountTabTest : public test::AccountFixture { };

TEST_F(SignedOutAccountTabTest, SignedOutShowsTheSignInScreenAndAsksNothing)
{
    AccountTab tab(session);
    tab.show();
    EXPECT_EQ(tab.content(), Content::signIn);
    ASSERT_TRUE(tab.signInView());
    // Lets queued work run first; a request sent from the event loop would otherwise come after
    // the check.
    QCoreApplication::processEvents();
    EXPECT_TRUE(service.requests().isEmpty());
}

} // namespace
