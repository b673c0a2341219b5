#include "Settings/AccountTab.h"

#include "Account/AccountSummary.h"
#include "DesignSystem/BrenButton.h"
#include "DesignSystem/Palette.h"
#include "Onboarding/SignInView.h"
#include "support/AccountFixture.h"
#include "support/Pixels.h"
#include "support/TaskWait.h"

#include <QAccessible>
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QSignalSpy>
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

// What the avatar draws inside its circle besides the circle itself: the letter. The circle's
// own colour is read where no letter reaches, between its left edge and its centre.
int letterPixels(QWidget& avatar)
{
    const QImage image = avatar.grab().toImage();
    const double scale = image.devicePixelRatio();
    const QColor circle = test::pixelAt(image, 5 * scale, 17 * scale);
    int count = 0;
    // A square well inside the circle, about its centre.
    for (double y = 9; y < 25; y += 0.5) {
        for (double x = 9; x < 25; x += 0.5) {
            if (!test::colourNear(test::pixelAt(image, x * scale, y * scale), circle, 24))
                ++count;
        }
    }
    return count;
}

// Where a view stands across its parent, laid out: its left edge and its width.
std::pair<int, int> horizontalSpan(QWidget& view)
{
    QApplication::processEvents();
    return { view.x(), view.width() };
}

// The tab follows the session: signed in without a status, with one, and signed out.
TEST_F(AccountTabTest, TheContentFollowsTheSession)
{
    const QByteArray body = statusBody(QStringLiteral("ada@example.com"),
        R"(,"monthly_usage":{"seconds_used":5400,"resets_at":1900000000000})");
    service.enqueue(account, Answer::holding(200, body));
    // The program turning active with the window asks once more.
    service.enqueue(account, Answer::holding(200, body));
    AccountTab tab(session);
    EXPECT_EQ(tab.content(), Content::waiting);
    tab.resize(648, 480);
    tab.show();
    ASSERT_TRUE(service.waitForRequests(1));
    EXPECT_EQ(tab.content(), Content::waiting) << "no status yet";
    while (service.release(account)) { }
    ASSERT_TRUE(test::waitUntil([&] { return tab.content() == Content::signedIn; }));
    EXPECT_EQ(textOf(tab, "email"), QStringLiteral("ada@example.com"));
    auto* avatar = tab.findChild<QWidget*>(QStringLiteral("avatar"));
    ASSERT_TRUE(avatar);
    EXPECT_GT(letterPixels(*avatar), 0) << "no letter on the avatar";
    EXPECT_EQ(textOf(tab, "stat"), AccountSummary(*session.status(), clock).stat.value());
    EXPECT_FALSE(tab.findChild<QWidget*>(QStringLiteral("onDevice")));
    // Only the sign-in screen reaches the tab's sides; the rest stands 8 points in.
    EXPECT_EQ(horizontalSpan(*tab.contentView()), std::make_pair(8, tab.width() - 16));

    auto* signOut = tab.findChild<BrenButton*>(QStringLiteral("signOut"));
    ASSERT_TRUE(signOut);
    QTest::mouseClick(signOut, Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return tab.content() == Content::signIn; }));
    ASSERT_TRUE(tab.signInView());
    EXPECT_EQ(horizontalSpan(*tab.contentView()), std::make_pair(0, tab.width()));
    EXPECT_FALSE(storedToken());
}

// The paragraph opens the notice wherever it is clicked, from the keyboard, and for assistive
// technology, which reads it as a button named after its link and described by its sentence.
TEST_F(AccountTabTest, AnOnDevicePeriodShowsItsPanelWhichOpensTheNotice)
{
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
    auto* paragraph = tab.findChild<QWidget*>(QStringLiteral("onDeviceParagraph"));
    ASSERT_TRUE(paragraph);
    QTest::mouseClick(paragraph, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(opened.size(), 1) << "a click at the paragraph's start";
    paragraph->setFocus();
    QTest::keyClick(paragraph, Qt::Key_Space);
    EXPECT_EQ(opened.size(), 2) << "Space";

    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(paragraph);
    ASSERT_TRUE(element);
    EXPECT_EQ(element->role(), QAccessible::Button);
    EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("Learn more"));
    EXPECT_EQ(element->text(QAccessible::Description),
        QStringLiteral("Temporary, because of very heavy dictation this month. Transcription runs "
                       "on your device."));
    EXPECT_EQ(element->childCount(), 0) << "no label inside reads the text a second time";
    QAccessibleActionInterface* actions = element->actionInterface();
    ASSERT_TRUE(actions);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(test::waitUntil([&] { return opened.size() == 3; })) << "the press action";
    EXPECT_EQ(opened, QList<QDateTime>({ until, until, until }));
}

TEST_F(AccountTabTest, BecomingActiveAgainAsksForAFreshStatus)
{
    // The program turns active when the tab's window comes up (unless it was already), which
    // asks once more beside the tab's appearance; that request may still be on its way when
    // the first answer arrives.
    QSignalSpy turnedActive(qGuiApp, &QGuiApplication::applicationStateChanged);
    AccountTab tab(session);
    tab.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&tab, test::generousDeadlineMs));
    const auto activations
        = std::count_if(turnedActive.begin(), turnedActive.end(), [](const QList<QVariant>& state) {
              return state.at(0).value<Qt::ApplicationState>() == Qt::ApplicationActive;
          });
    const qsizetype before = 1 + activations;
    ASSERT_TRUE(service.waitForRequests(before));
    ASSERT_TRUE(test::waitUntil([&] { return tab.content() == Content::signedIn; }));
    ASSERT_EQ(service.requests(account).size(), before);
    // The program comes back from another one (the browser, say).
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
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
    auto* avatar = tab.findChild<QWidget*>(QStringLiteral("avatar"));
    ASSERT_TRUE(avatar);
    EXPECT_EQ(letterPixels(*avatar), 0);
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
