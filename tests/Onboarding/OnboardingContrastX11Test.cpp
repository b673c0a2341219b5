// Every text of the first-run window reads against what lies behind it, as the X screen shows
// it under a window manager: on each screen and in each state a new user meets, in either
// scheme, at start and after the desktop's scheme changed while the window was open.
#include "DesignSystem/BrenButton.h"
#include "DesignSystem/Palette.h"
#include "Onboarding/CodeBoxes.h"
#include "Onboarding/DictationStylePicker.h"
#include "Onboarding/OnboardingFixture.h"
#include "Onboarding/OnboardingView.h"
#include "Onboarding/OnboardingWindowController.h"
#include "Onboarding/SignInView.h"
#include "Onboarding/StepRow.h"
#include "fakes/FixedColorScheme.h"
#include "servers/ScriptedHttpServer.h"
#include "support/Screenshots.h"
#include "support/TextContrast.h"
#include "support/WindowManager.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace quendle;
using Step = OnboardingStep;
using Answer = test::FakeQuendleService::Answer;

namespace {

class OnboardingContrastX11Test : public test::OnboardingFixture {
protected:
    void SetUp() override { ASSERT_TRUE(windowManager.isRunning()); }

    void open()
    {
        controller = std::make_unique<OnboardingWindowController>(
            manager.get(), [] {},
            OnboardingModel::Environment { &session, &clock, openAI.baseUrl() });
        controller->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->window(), test::generousDeadlineMs));
        test::finish(view().model().refreshed());
    }
    OnboardingView& view() { return *controller->view(); }
    StepRow& row(Step step) { return rowOf(view(), step); }

    // The state measured in the scheme it was reached in, then after a switch to the other
    // scheme and back.
    void expectEveryTextReadable(const QString& state)
    {
        const bool dark = Palette::isDark();
        for (const bool now : { dark, !dark, dark }) {
            scheme.setDark(now);
            const QString name
                = QStringLiteral("contrast-onboarding-%1-%2%3")
                      .arg(state, dark ? QStringLiteral("dark") : QStringLiteral("light"),
                          now == dark ? QString() : QStringLiteral("-switched"));
            SCOPED_TRACE(name.toStdString());
            QWidget& window = *controller->window();
            const test::TextContrast contrast(window);
            test::saveScreenAreaWhenAsked(window.frameGeometry(), name);
            EXPECT_GE(contrast.measured().size(), 3) << "too few texts found to measure";
            EXPECT_TRUE(contrast.unreadable().isEmpty())
                << contrast.unreadable().join(QStringLiteral("\n")).toStdString();
        }
    }

    test::WindowManager windowManager;
    test::ScopedColorScheme scheme { false };
    test::ScriptedHttpServer openAI;
    std::unique_ptr<OnboardingWindowController> controller;
};

TEST_F(OnboardingContrastX11Test, TheSignInScreenWithItsCodeAndAProblem)
{
    for (const bool dark : { false, true }) {
        scheme.setDark(dark);
        setMode(ServiceMode::service);
        open();
        SignInView* signIn = view().signIn();
        ASSERT_NE(signIn, nullptr);
        expectEveryTextReadable(QStringLiteral("email"));

        service.enqueue(
            QStringLiteral("/v1/auth/start"), Answer::json(200, R"({"resend_after":30})"));
        QTest::keyClicks(signIn->emailField(), QStringLiteral("ada@example.com"));
        QTest::keyClick(signIn->emailField(), Qt::Key_Return);
        ASSERT_TRUE(
            test::spinUntil([&] { return signIn->isCodePhase() && !signIn->model().busy(); }));
        expectEveryTextReadable(QStringLiteral("code"));

        service.enqueue(QStringLiteral("/v1/auth/verify"), Answer::error(400, "wrong_code"));
        QTest::keyClicks(signIn->codeBoxes()->field(), QStringLiteral("123456"));
        ASSERT_TRUE(test::spinUntil([&] { return !signIn->problemLine()->text().isEmpty(); }));
        expectEveryTextReadable(QStringLiteral("wrong-code"));
        controller.reset();
    }
}

TEST_F(OnboardingContrastX11Test, TheChecklistWithARefusedKeyThenTheFinishedScreen)
{
    for (const bool dark : { false, true }) {
        scheme.setDark(dark);
        QFile::remove(UserDefaults::standardFilePath());
        makeManager();
        setMode(ServiceMode::ownKey);
        grantBoth();
        open();
        expectEveryTextReadable(QStringLiteral("checklist"));

        StepRow& key = row(Step::key);
        QTest::mouseClick(key.button(), Qt::LeftButton);
        ASSERT_TRUE(test::spinUntil([&] { return key.keyEntry()->isVisible(); }));
        openAI.enqueue(test::ScriptedAnswer::json(401, "{}"));
        QTest::keyClicks(key.keyField(), QStringLiteral("sk-typo"));
        QTest::keyClick(key.keyField(), Qt::Key_Return);
        ASSERT_TRUE(test::spinUntil([&] {
            return view().model().keyCheck().state == OnboardingModel::KeyCheck::State::failed;
        }));
        expectEveryTextReadable(QStringLiteral("key-refused"));

        QTest::mouseClick(view().picker()->card(DictationStyle::toggle), Qt::LeftButton);
        storeKey();
        test::finish(view().model().refreshed());
        ASSERT_TRUE(view().startButton()->isEnabled());
        expectEveryTextReadable(QStringLiteral("all-set"));
        QTest::mouseClick(view().startButton(), Qt::LeftButton);
        ASSERT_EQ(view().screen(), OnboardingView::Screen::finished);
        expectEveryTextReadable(QStringLiteral("finished"));
        controller.reset();
        KeychainStore().remove(KeychainStore::Account::openAIKey);
    }
}

} // namespace
