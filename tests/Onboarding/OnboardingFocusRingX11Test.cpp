// The keyboard's place in the first-run window's text inputs, read from what the window draws:
// the key field and the code boxes show the focus ring once Tab reaches them, the code boxes
// also after the code was refused, when every box is drawn red.
#include "DesignSystem/BrenButton.h"
#include "Onboarding/CodeBoxes.h"
#include "Onboarding/OnboardingFixture.h"
#include "Onboarding/OnboardingView.h"
#include "Onboarding/OnboardingWindowController.h"
#include "Onboarding/SignInView.h"
#include "Onboarding/StepRow.h"
#include "servers/ScriptedHttpServer.h"
#include "support/FocusRingProbe.h"
#include "support/X11Input.h"
#include "support/XTestKeyboard.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace quendle;
using test::FocusRingProbe;
using Answer = test::FakeQuendleService::Answer;

namespace {

class OnboardingFocusRingX11Test : public test::OnboardingFixture {
protected:
    void SetUp() override { ASSERT_TRUE(keyboard.isConnected()); }

    QWidget& open(ServiceMode mode)
    {
        setMode(mode);
        controller = std::make_unique<OnboardingWindowController>(
            manager.get(), [] {},
            OnboardingModel::Environment { &session, &clock, openAI.baseUrl() });
        controller->show();
        QWidget& window = *controller->window();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window, test::generousDeadlineMs));
        test::finish(controller->view()->model().refreshed());
        EXPECT_TRUE(test::X11Input::focus(window));
        return window;
    }

    test::XTestKeyboard keyboard;
    test::ScriptedHttpServer openAI;
    std::unique_ptr<OnboardingWindowController> controller;
};

TEST_F(OnboardingFocusRingX11Test, TheKeyFieldShowsTheRing)
{
    QWidget& window = open(ServiceMode::ownKey);
    StepRow& key = rowOf(*controller->view(), OnboardingStep::key);
    QTest::mouseClick(key.button(), Qt::LeftButton);
    ASSERT_TRUE(test::spinUntil([&] { return key.keyEntry()->isVisible(); }));
    FocusRingProbe probe(window, keyboard);
    QWidget* field = probe.tabTo([&](QWidget* w) { return w == key.keyField(); });
    ASSERT_NE(field, nullptr) << "Tab never reached the key field";
    const QWidget& frame = *field->parentWidget();
    EXPECT_TRUE(probe.waitForRing(frame, FocusRingProbe::around(QRectF(frame.rect()))));
}

TEST_F(OnboardingFocusRingX11Test, TheCodeBoxesShowTheRingAlsoAfterTheCodeWasRefused)
{
    QWidget& window = open(ServiceMode::service);
    SignInView* signIn = controller->view()->signIn();
    ASSERT_NE(signIn, nullptr);
    service.enqueue(QStringLiteral("/v1/auth/start"), Answer::json(200, R"({"resend_after":30})"));
    QTest::keyClicks(signIn->emailField(), QStringLiteral("ada@example.com"));
    QTest::keyClick(signIn->emailField(), Qt::Key_Return);
    ASSERT_TRUE(test::spinUntil([&] { return signIn->isCodePhase() && !signIn->model().busy(); }));
    CodeBoxes& boxes = *signIn->codeBoxes();
    const QRectF row = QRectF(boxes.boxRect(0).united(boxes.boxRect(CodeBoxes::count - 1)));
    FocusRingProbe probe(window, keyboard);
    for (const bool refused : { false, true }) {
        SCOPED_TRACE(refused ? "refused" : "fresh");
        if (refused) {
            service.enqueue(QStringLiteral("/v1/auth/verify"), Answer::error(400, "wrong_code"));
            QTest::keyClicks(boxes.field(), QStringLiteral("123456"));
            ASSERT_TRUE(test::spinUntil([&] { return !signIn->problemLine()->text().isEmpty(); }));
            ASSERT_TRUE(test::spinUntil([&] { return !boxes.isShaking(); }));
        }
        ASSERT_NE(probe.tabTo([&](QWidget* w) { return w == boxes.field(); }), nullptr)
            << "Tab never reached the boxes";
        EXPECT_TRUE(probe.waitForRing(boxes, FocusRingProbe::around(row)));
    }
}

} // namespace
