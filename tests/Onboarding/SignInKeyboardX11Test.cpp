// The sign-in screen used with the keyboard alone: keys typed on the X server into its window.
#include "Account/SignInModel.h"
#include "DesignSystem/BrenButton.h"
#include "DesignSystem/LinkButton.h"
#include "Onboarding/CodeBoxes.h"
#include "Onboarding/ResendLink.h"
#include "Onboarding/ServiceFixture.h"
#include "Onboarding/SignInView.h"
#include "Onboarding/TypedKeys.h"
#include "support/FinishTask.h"
#include "support/X11Input.h"

#include <QApplication>
#include <QClipboard>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <memory>

using namespace quendle;
using Answer = test::FakeQuendleService::Answer;
using Keys = test::TypedKeys;

namespace {

class SignInKeyboardX11Test : public test::ServiceFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(keys.isConnected());
        open();
    }

    // A new screen, in a window that holds the X keyboard focus.
    void open()
    {
        view = std::make_unique<SignInView>(session, [this] { ++signedInCalls; });
        view->resize(540, 420);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get(), test::generousDeadlineMs));
        ASSERT_TRUE(test::X11Input::focus(*view));
        ASSERT_TRUE(focusReaches(view->emailField()));
    }

    // The address typed and sent with Return; the code step with the given answer to it.
    void reachCodeStep(const Answer& start = Answer::json(200, R"({"resend_after":30})"))
    {
        service.enqueue(QStringLiteral("/v1/auth/start"), start);
        QTest::keyClicks(view->emailField(), QStringLiteral("ada@example.com"));
        keys.tap(Keys::enter);
        ASSERT_TRUE(test::spinUntil([&] { return view->isCodePhase() && !view->model().busy(); }));
        ASSERT_TRUE(focusReaches(code()));
    }

    QLineEdit* code() const { return view->codeBoxes()->field(); }
    static bool focusReaches(const QWidget* widget) { return Keys::focusReaches(widget); }
    void settle()
    {
        ASSERT_TRUE(test::spinUntil([&] { return !view->model().busy(); }));
    }
    bool tab(bool backwards = false) { return keys.moveFocus(backwards); }
    bool tabTo(const QWidget* widget) { return keys.tabTo(widget); }
    QStringList verifiedCodes() const
    {
        QStringList codes;
        for (const auto& request : service.requests(QStringLiteral("/v1/auth/verify")))
            codes << QJsonDocument::fromJson(request.body)
                         .object()
                         .value(QStringLiteral("code"))
                         .toString();
        return codes;
    }

    Keys keys;
    int signedInCalls = 0;
    std::unique_ptr<SignInView> view;
};

TEST_F(SignInKeyboardX11Test, TabComesBackToTheCodeBoxesEitherWay)
{
    reachCodeStep();
    for (const bool backwards : { false, true }) {
        SCOPED_TRACE(backwards ? "Shift+Tab" : "Tab");
        ASSERT_TRUE(focusReaches(code()));
        ASSERT_TRUE(tab(backwards));
        QStringList passed;
        for (int step = 0; step < 6 && QApplication::focusWidget() != code(); ++step) {
            passed << QApplication::focusWidget()->accessibleName();
            ASSERT_TRUE(tab(backwards));
        }
        EXPECT_EQ(QApplication::focusWidget(), code())
            << "the keyboard went round " << passed.join(QStringLiteral(", ")).toStdString();
    }
}

// Whatever a request started from the keyboard comes to, a new code or a refusal, the next
// keys type the code: the button pressed may be gone.
TEST_F(SignInKeyboardX11Test, ARequestFromAButtonEndsWithTheKeyboardInTheBoxes)
{
    struct Case {
        const char* name;
        bool expired;
        Answer resend;
    };
    const Case cases[] = {
        { "a new code for an expired one", true, Answer::json(200, R"({"resend_after":30})") },
        { "too soon for a new code", true,
            Answer::json(429, R"({"error":"too_soon","retry_after":30})") },
        { "a code sent again", false, Answer::json(200, R"({"resend_after":30})") },
        { "the service failing to send again", false, Answer::error(503, "unavailable") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        reachCodeStep(Answer::json(200, R"({"resend_after":0})"));
        QWidget* button = view->resendLink()->button();
        if (c.expired) {
            service.enqueue(QStringLiteral("/v1/auth/verify"), Answer::error(400, "code_expired"));
            keys.digits(QStringLiteral("123456"));
            ASSERT_TRUE(test::spinUntil([&] { return view->newCodeButton()->isVisible(); }));
            button = view->newCodeButton();
        }
        ASSERT_TRUE(tabTo(button));
        service.enqueue(QStringLiteral("/v1/auth/start"), c.resend);
        const qsizetype sent = service.requests().size();
        keys.tap(Keys::space);
        ASSERT_TRUE(service.waitForRequests(sent + 1));
        settle();
        EXPECT_TRUE(focusReaches(code()));
        // The next key edits the code: a digit into empty boxes, else Backspace.
        const QString before = view->codeBoxes()->code();
        if (before.isEmpty())
            keys.digits(QStringLiteral("4"));
        else
            keys.tap(Keys::backspace);
        const QString after = before.isEmpty() ? QStringLiteral("4") : before.chopped(1);
        EXPECT_TRUE(test::spinUntil([&] { return view->codeBoxes()->code() == after; }));
    }
}

// What the user types or pastes after the service refused a code, as a wrong or an expired
// one, is the new code, whatever the boxes still hold.
TEST_F(SignInKeyboardX11Test, AfterAProblemTheNextDigitsStartANewCode)
{
    enum class Entry { typed, pasted, typedAfterBackspace, pastedAfterBackspace };
    struct Case {
        const char* name;
        const char* problem;
        Entry entry;
    };
    const Case cases[] = {
        { "typed over a wrong code", "wrong_code", Entry::typed },
        { "pasted over a wrong code", "wrong_code", Entry::pasted },
        { "typed after Backspace", "wrong_code", Entry::typedAfterBackspace },
        { "pasted after Backspace", "wrong_code", Entry::pastedAfterBackspace },
        { "typed over an expired code", "code_expired", Entry::typed },
        { "pasted over an expired code", "code_expired", Entry::pasted },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        reachCodeStep();
        const qsizetype earlier = verifiedCodes().size();
        service.enqueue(QStringLiteral("/v1/auth/verify"), Answer::error(400, c.problem));
        keys.digits(QStringLiteral("654321"));
        ASSERT_TRUE(test::spinUntil([&] { return view->model().codeProblem().has_value(); }));
        settle();
        // Return does not send digits the service refused: the code sent next proves it, as
        // its keys come after this one.
        keys.tap(Keys::enter);
        if (c.entry == Entry::typedAfterBackspace || c.entry == Entry::pastedAfterBackspace) {
            keys.tap(Keys::backspace);
            ASSERT_TRUE(test::spinUntil([&] { return view->codeBoxes()->code() == "65432"; }));
        }
        if (c.entry == Entry::typed || c.entry == Entry::typedAfterBackspace) {
            keys.digits(QStringLiteral("424242"));
        } else {
            QApplication::clipboard()->setText(QStringLiteral("424 242"));
            keys.chord(Keys::control, Keys::letterV);
        }
        ASSERT_TRUE(test::spinUntil([&] { return signedInCalls == 1; }))
            << view->codeBoxes()->code().toStdString();
        EXPECT_EQ(verifiedCodes().mid(earlier),
            (QStringList { QStringLiteral("654321"), QStringLiteral("424242") }));
        signedInCalls = 0;
        service.enqueue(QStringLiteral("/v1/auth/logout"), Answer::json(200, "{}"));
        test::finish(session.signOut());
    }
}

// Typed again, the refused code is refused again on the spot, without a request, and the
// digits after that start a new code.
TEST_F(SignInKeyboardX11Test, ARefusedCodeIsNeverSentAgain)
{
    reachCodeStep();
    service.enqueue(QStringLiteral("/v1/auth/verify"), Answer::error(400, "wrong_code"));
    keys.digits(QStringLiteral("999999"));
    ASSERT_TRUE(test::spinUntil([&] { return view->model().shakes() == 1; }));
    settle();
    keys.digits(QStringLiteral("999999"));
    ASSERT_TRUE(test::spinUntil([&] { return view->model().shakes() == 2; }));
    EXPECT_EQ(view->model().codeProblem(), SignInModel::CodeProblem::wrong);
    keys.digits(QStringLiteral("424242"));
    ASSERT_TRUE(test::spinUntil([&] { return signedInCalls == 1; }))
        << view->codeBoxes()->code().toStdString();
    EXPECT_EQ(
        verifiedCodes(), (QStringList { QStringLiteral("999999"), QStringLiteral("424242") }));
}

// Tab into the boxes selects nothing the boxes cannot show: Backspace takes the last digit.
TEST_F(SignInKeyboardX11Test, TabIntoTheBoxesSelectsNothing)
{
    reachCodeStep();
    keys.digits(QStringLiteral("123"));
    ASSERT_TRUE(test::spinUntil([&] { return view->codeBoxes()->code() == "123"; }));
    for (const bool backwards : { false, true }) {
        SCOPED_TRACE(backwards ? "Shift+Tab back" : "Tab round");
        ASSERT_TRUE(tab(!backwards));
        ASSERT_TRUE(backwards ? tab(true) : tabTo(code()));
        ASSERT_TRUE(focusReaches(code()));
        EXPECT_FALSE(code()->hasSelectedText());
    }
    keys.tap(Keys::backspace);
    keys.digits(QStringLiteral("9"));
    EXPECT_TRUE(test::spinUntil([&] { return view->codeBoxes()->code() == "129"; }))
        << view->codeBoxes()->code().toStdString();
}

// Typed into empty boxes, or pasted over a code the service refused.
TEST_F(SignInKeyboardX11Test, ReturnSendsTheCodeAgainAfterTheServiceWasUnreachable)
{
    for (const bool overARefusedCode : { false, true }) {
        SCOPED_TRACE(overARefusedCode ? "pasted over a refused code" : "typed");
        open();
        reachCodeStep();
        const qsizetype earlier = verifiedCodes().size();
        QStringList sent;
        if (overARefusedCode) {
            service.enqueue(QStringLiteral("/v1/auth/verify"), Answer::error(400, "wrong_code"));
            keys.digits(QStringLiteral("999999"));
            ASSERT_TRUE(test::spinUntil([&] { return view->model().codeProblem().has_value(); }));
            settle();
            sent << QStringLiteral("999999");
        }
        pointServiceAt(unreachableURL());
        if (overARefusedCode) {
            QApplication::clipboard()->setText(QStringLiteral("424242"));
            keys.chord(Keys::control, Keys::letterV);
        } else {
            keys.digits(QStringLiteral("424242"));
        }
        ASSERT_TRUE(test::spinUntil([&] { return view->model().offline().has_value(); }));
        settle();
        EXPECT_EQ(signedInCalls, 0);
        EXPECT_TRUE(focusReaches(code()));

        pointServiceAt(service.baseURL());
        keys.tap(Keys::enter);
        ASSERT_TRUE(test::spinUntil([&] { return signedInCalls == 1; }));
        EXPECT_EQ(verifiedCodes().mid(earlier), sent << QStringLiteral("424242"));
        signedInCalls = 0;
        service.enqueue(QStringLiteral("/v1/auth/logout"), Answer::json(200, "{}"));
        test::finish(session.signOut());
    }
}

} // namespace
