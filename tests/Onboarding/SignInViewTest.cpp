#include "Onboarding/SignInView.h"

#include "Account/AccountSession.h"
#include "Account/SignInModel.h"
#include "DesignSystem/BrenButton.h"
#include "DesignSystem/LinkButton.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/WarningStrip.h"
#include "Onboarding/CodeBoxes.h"
#include "Onboarding/ResendLink.h"
#include "Onboarding/ServiceFixture.h"
#include "fakes/FixedColorScheme.h"
#include "support/FinishTask.h"
#include "support/Pixels.h"
#include "support/Screenshots.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace quendle;
using Answer = test::FakeQuendleService::Answer;
using Field = SignInView::Field;

namespace {

class SignInViewTest : public test::ServiceFixture {
protected:
    SignInViewTest()
        : scheme(false)
        , view(session, [this] { ++signedInCalls; })
    {
        view.resize(540, 420);
        view.show();
        view.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    // Call it after the input that starts a request, since an idle model already meets the
    // condition. A timeout fails the test but leaves just this helper; the caller goes on with its
    // next line.
    void settle()
    {
        ASSERT_TRUE(test::spinUntil([&] { return !view.model().busy(); }));
    }

    // Types an address into the field, sends it with Return and waits for the code step.
    void reachCodeStep(const QString& address = QStringLiteral("ada@example.com"))
    {
        QTest::keyClicks(view.emailField(), address);
        QTest::keyClick(view.emailField(), Qt::Key_Return);
        // The phase says nothing about the busy flag, so settle() follows and the next input meets
        // an idle model.
        ASSERT_TRUE(test::spinUntil([&] { return view.isCodePhase(); }));
        settle();
    }

    // Types into whatever holds the keyboard, as a person would.
    static void type(const QString& text) { QTest::keyClicks(QApplication::focusWidget(), text); }

    // Declared before the view, so the scheme and the counter exist when the view is built and
    // outlive it; the callback writes to the counter.
    test::ScopedColorScheme scheme;
    int signedInCalls = 0;
    SignInView view;
};

TEST_F(SignInViewTest, AnAddressWithoutAnAtSignOrADotSendsNothing)
{
    // The first address has an at sign but no dot after it, the second has dots but no at sign,
    // and the third has both.
    const std::pair<const char*, bool> cases[] = {
        { "ada@example", false },
        { "ada.example.com", false },
        { "ada@example.com", true },
    };
    for (const auto& [address, sendable] : cases) {
        SCOPED_TRACE(address);
        view.emailField()->clear();
        QTest::keyClicks(view.emailField(), QString::fromLatin1(address));
        EXPECT_EQ(view.sendButton()->isEnabled(), sendable);
        if (!sendable) {
            // Return goes to the field, not to the button, so a disabled button alone would not
            // stop it. Both ways of sending are tried.
            QTest::keyClick(view.emailField(), Qt::Key_Return);
            QTest::mouseClick(view.sendButton(), Qt::LeftButton);
            EXPECT_FALSE(view.model().busy());
        }
    }
    // The valid address is typed but not sent, so the list has to be empty after all three rounds.
    EXPECT_TRUE(service.requests().isEmpty());
}

TEST_F(SignInViewTest, SignsInWithTheCodeTypedIntoTheBoxes)
{
    EXPECT_EQ(view.focus(), Field::email);
    EXPECT_EQ(view.title()->text(), QStringLiteral("Sign in to Quendle"));
    reachCodeStep(QStringLiteral("  ada@example.com "));
    EXPECT_EQ(view.title()->text(), QStringLiteral("Check your email"));
    EXPECT_EQ(view.focus(), Field::code);
    EXPECT_TRUE(view.codeBoxes()->isVisible());
    EXPECT_FALSE(view.emailField()->isVisible());

    type(QStringLiteral("12a-3 45"));
    EXPECT_EQ(view.codeBoxes()->code(), QStringLiteral("12345"));
    EXPECT_TRUE(service.requests(QStringLiteral("/v1/auth/verify")).isEmpty());
    type(QStringLiteral("6"));
    ASSERT_TRUE(test::spinUntil([&] { return signedInCalls == 1; }));

    EXPECT_TRUE(session.isSignedIn());
    const auto verify = service.requests(QStringLiteral("/v1/auth/verify"));
    ASSERT_EQ(verify.size(), 1);
    const QJsonObject body = QJsonDocument::fromJson(verify.first().body).object();
    EXPECT_EQ(body.value(QStringLiteral("email")).toString(), QStringLiteral("ada@example.com"));
    EXPECT_EQ(body.value(QStringLiteral("code")).toString(), QStringLiteral("123456"));
}

TEST_F(SignInViewTest, AnUnreachableServerOffersToTryAgainAndTheStripGoesAsItDoes)
{
    pointServiceAt(unreachableURL());
    QTest::keyClicks(view.emailField(), QStringLiteral("ada@example.com"));
    QTest::mouseClick(view.sendButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(view.offlineStrip()->isVisible());
    EXPECT_EQ(view.offlineStrip()->textLabel()->text(), *view.model().offline());
    EXPECT_EQ(view.sendButton()->text(), QStringLiteral("Try again"));

    pointServiceAt(service.baseURL());
    // A held answer keeps the start request open until release(), so the strip and the button can
    // be examined while it is under way.
    service.enqueue(QStringLiteral("/v1/auth/start"),
        Answer { 200, R"({"resend_after":30})", {}, /*held=*/true });
    QTest::mouseClick(view.sendButton(), Qt::LeftButton);
    ASSERT_TRUE(service.waitForHeld(1));
    EXPECT_FALSE(view.offlineStrip()->isVisible());
    EXPECT_FALSE(view.sendButton()->isEnabled());
    // A second send during the hold must be ignored; the request count at the end would otherwise
    // be 2.
    QTest::keyClick(view.emailField(), Qt::Key_Return);
    service.release();
    settle();
    EXPECT_TRUE(view.isCodePhase());
    // The first attempt went to the unreachable address, so this service sees the retry alone.
    EXPECT_EQ(service.requests(QStringLiteral("/v1/auth/start")).size(), 1);
}

TEST_F(SignInViewTest, AWrongCodeShowsItsLineUntilADigitIsDeleted)
{
    reachCodeStep();
    // Queued before typing, because the last digit sends the request at once.
    service.enqueue(QStringLiteral("/v1/auth/verify"), Answer::error(400, "wrong_code"));
    type(QStringLiteral("999999"));
    settle();
    ASSERT_TRUE(view.problemLine()->isVisible());
    EXPECT_EQ(view.problemLine()->text(),
        QStringLiteral("That code doesn’t match. Check the latest email and try again."));
    EXPECT_EQ(view.problemLine()->palette().color(QPalette::WindowText), Palette::recording());
    EXPECT_EQ(view.model().shakes(), 1);

    // Backspace leaves five digits, which takes back the complaint without sending anything.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    EXPECT_EQ(view.codeBoxes()->code(), QStringLiteral("99999"));
    EXPECT_FALSE(view.problemLine()->isVisible());
    EXPECT_EQ(signedInCalls, 0);
}

// Once the service lets a new code be asked for, that is; before, the wait counts down where the
// button goes, also when the service answers the button that it is too soon.
TEST_F(SignInViewTest, AnExpiredCodeOffersANewOneInPlaceOfTheResendLinkOnceTheWaitIsOver)
{
    service.enqueue(QStringLiteral("/v1/auth/start"), Answer::json(200, R"({"resend_after":0})"));
    reachCodeStep();
    EXPECT_TRUE(view.resendLink()->isVisible());
    EXPECT_FALSE(view.newCodeButton()->isVisible());
    service.enqueue(QStringLiteral("/v1/auth/verify"), Answer::error(400, "code_expired"));
    type(QStringLiteral("123456"));
    settle();
    const QString expired = QStringLiteral("This code has expired. Ask for a new one below.");
    EXPECT_EQ(view.problemLine()->text(), expired);
    EXPECT_EQ(view.problemLine()->palette().color(QPalette::WindowText), Palette::secondary());
    EXPECT_TRUE(view.newCodeButton()->isVisible());
    EXPECT_FALSE(view.resendLink()->isVisible());

    service.enqueue(QStringLiteral("/v1/auth/start"),
        Answer::json(429, R"({"error":"too_soon","retry_after":1})"));
    QTest::mouseClick(view.newCodeButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(view.newCodeButton()->isVisible());
    ASSERT_TRUE(view.resendLink()->isVisible());
    EXPECT_TRUE(view.resendLink()->isCounting());
    EXPECT_EQ(view.resendLink()->countdownLabel()->text(), QStringLiteral("Resend in 0:01"));
    EXPECT_EQ(view.problemLine()->text(), expired);
    ASSERT_TRUE(test::spinUntil([&] { return view.newCodeButton()->isVisible(); }));
    EXPECT_FALSE(view.resendLink()->isVisible());

    QTest::mouseClick(view.newCodeButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(service.requests(QStringLiteral("/v1/auth/start")).size(), 3);
    EXPECT_FALSE(view.problemLine()->isVisible());
    EXPECT_FALSE(view.newCodeButton()->isVisible());
    EXPECT_TRUE(view.resendLink()->isVisible());
    EXPECT_TRUE(view.resendLink()->isCounting());
    EXPECT_TRUE(view.codeBoxes()->code().isEmpty());
}

TEST_F(SignInViewTest, ChangingTheEmailKeepsTheAddressAndTheKeyboardInItsField)
{
    reachCodeStep();
    QTest::mouseClick(view.changeEmailButton(), Qt::LeftButton);
    // No settle() comes first: the step back is expected to be complete when the click returns.
    EXPECT_FALSE(view.isCodePhase());
    EXPECT_TRUE(view.emailField()->isVisible());
    EXPECT_EQ(view.emailField()->text(), QStringLiteral("ada@example.com"));
    EXPECT_EQ(view.focus(), Field::email);
}

TEST_F(SignInViewTest, AClickBetweenTwoBoxesGivesTheKeyboardToTheCode)
{
    reachCodeStep();
    view.emailField()->setFocus();
    QTest::mouseClick(view.changeEmailButton(), Qt::LeftButton);
    reachCodeStep();
    view.changeEmailButton()->setFocus();
    // Guards the last check, which would prove nothing if the code already had the keyboard.
    ASSERT_NE(view.focus(), Field::code);
    const QRect first = view.codeBoxes()->boxRect(0);
    // QRect::right() is the last column inside the box. With right() at 49 and a spacing of 8, the
    // gap covers 50 to 57 and the click lands at 54.
    const QPoint gap(first.right() + CodeBoxes::spacing / 2 + 1, first.center().y());
    QTest::mouseClick(view.codeBoxes(), Qt::LeftButton, {}, gap);
    EXPECT_EQ(view.focus(), Field::code);
}

TEST_F(SignInViewTest, DrawsBothPhasesInTheColourSchemeOfTheMoment)
{
    for (const bool dark : { false, true }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        scheme.setDark(dark);
        // The light round ends in the code step, so the dark round has to go back to the address
        // first.
        if (view.isCodePhase())
            QTest::mouseClick(view.changeEmailButton(), Qt::LeftButton);
        view.setAutoFillBackground(true);
        QPalette background = view.palette();
        // Read after setDark(), so the background belongs to the scheme of this round.
        background.setColor(QPalette::Window, Palette::window());
        view.setPalette(background);
        test::saveScreenshotWhenAsked(view, dark ? "sign-in-email-dark" : "sign-in-email-light");
        EXPECT_EQ(view.title()->palette().color(QPalette::WindowText), Palette::ink());

        // Changing the email keeps the old address, and reachCodeStep() types a whole one.
        view.emailField()->clear();
        reachCodeStep();
        const QImage image = view.codeBoxes()->grab().toImage();
        const QRect first = view.codeBoxes()->boxRect(0);
        // The active box's 2-point accent border, and the thin one of the box after it.
        EXPECT_TRUE(test::colourNear(
            test::pixelAt(image, first.left() + 0.5, first.center().y()), Palette::accent(), 40));
        const QRect second = view.codeBoxes()->boxRect(1);
        // Sampled at the centre of the empty second box, so this compares its fill. A flat area
        // gets a tolerance of 3, the border pixel above 40.
        EXPECT_TRUE(test::colourNear(
            test::pixelAt(image, second.center().x(), second.center().y()), Palette::control(), 3));
        test::saveScreenshotWhenAsked(view, dark ? "sign-in-code-dark" : "sign-in-code-light");
    }
}

} // namespace
