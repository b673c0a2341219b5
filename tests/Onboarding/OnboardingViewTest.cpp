#include "Onboarding/OnboardingView.h"

#include "Account/SignInModel.h"
#include "DesignSystem/BrenButton.h"
#include "DesignSystem/FieldFrame.h"
#include "DesignSystem/KeyCap.h"
#include "DesignSystem/LinkButton.h"
#include "DesignSystem/Palette.h"
#include "Onboarding/CodeBoxes.h"
#include "Onboarding/DictationStylePicker.h"
#include "Onboarding/FinishedScreen.h"
#include "Onboarding/OnboardingFixture.h"
#include "Onboarding/OnboardingWindowController.h"
#include "Onboarding/ProgressCapsules.h"
#include "Onboarding/StepRow.h"
#include "Onboarding/TryItField.h"
#include "fakes/FixedColorScheme.h"
#include "servers/ScriptedHttpServer.h"
#include "support/Screenshots.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

using namespace quendle;
using namespace std::chrono_literals;
using Screen = OnboardingView::Screen;
using Step = OnboardingStep;
using Mic = PermissionsBackend::MicrophoneAuthorization;
using Trailing = StepRowState::Trailing;

namespace {

class OnboardingViewTest : public test::OnboardingFixture {
protected:
    // Starts in the light scheme, whatever the desktop uses, which the names of the light
    // screenshots rely on.
    OnboardingViewTest()
        : scheme(false)
    {
    }

    // The window as the program makes it, on the test's desktop.
    OnboardingView& open()
    {
        controller = std::make_unique<OnboardingWindowController>(
            manager.get(), [this] { ++hotkeySettingsOpened; },
            OnboardingModel::Environment { &session, &clock, openAI.baseUrl() });
        controller->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(controller->window()));
        settle();
        return *controller->view();
    }
    OnboardingView& view() { return *controller->view(); }
    OnboardingModel& model() { return view().model(); }
    void settle() { test::finish(model().refreshed()); }

    StepRow& row(Step step) { return rowOf(view(), step); }
    void shoot(const QString& name)
    {
        // The window fits its content on the next turn of the event loop, then lays it out.
        for (int turn = 0; turn < 3; ++turn)
            QApplication::processEvents();
        test::saveScreenshotWhenAsked(*controller->window(), name);
    }

    test::ScopedColorScheme scheme;
    test::ScriptedHttpServer openAI;
    // Declared after the scheme and the server so that it is destroyed first, while both still
    // exist.
    std::unique_ptr<OnboardingWindowController> controller;
    int hotkeySettingsOpened = 0;
};

TEST_F(OnboardingViewTest, SignedOutInServiceModeShowsOnlySignInUntilACodeIsTyped)
{
    setMode(ServiceMode::service);
    open();
    EXPECT_EQ(view().screen(), Screen::signIn);
    ASSERT_NE(view().signIn(), nullptr);
    EXPECT_TRUE(view().signIn()->isVisible());
    EXPECT_FALSE(view().checklist()->isVisible());
    shoot(QStringLiteral("onboarding-sign-in-light"));

    // Nothing is clicked first, so this works only if the address field has the focus as the
    // window opens.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ada@example.com"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(test::spinUntil([&] { return view().signIn()->isCodePhase(); }));
    shoot(QStringLiteral("onboarding-code-light"));
    // No Return follows: the sixth digit alone sends the code. The keys reach the boxes only if
    // the focus moved there with the change of phase.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("424242"));
    ASSERT_TRUE(test::spinUntil([&] { return view().screen() == Screen::checklist; }));
    EXPECT_TRUE(view().checklist()->isVisible());
    // Awaited apart from the switch of screen, which may come earlier than the row's new state.
    ASSERT_TRUE(test::spinUntil([&] { return model().isDone(Step::signIn); }));
    EXPECT_EQ(row(Step::signIn).statusLabel()->text(), QStringLiteral("Signed in"));
    // The sign-in view goes once its own request has ended.
    ASSERT_TRUE(test::spinUntil([&] { return view().findChildren<SignInView*>().isEmpty(); }));
}

TEST_F(OnboardingViewTest, TheSwitchToTheChecklistKeepsTheSignInUntilItsRequestEnds)
{
    setMode(ServiceMode::service);
    open();
    // The account's first refresh after the sign-in waits: the session is signed in by then,
    // the sign-in model still busy.
    service.enqueue(QStringLiteral("/v1/account"),
        test::FakeQuendleService::Answer { 200, R"({"email":"ada@example.com"})", {}, true });
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ada@example.com"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(test::spinUntil([&] { return view().signIn()->isCodePhase(); }));
    // Becomes null when the view is deleted, so the test can watch the view's end without touching
    // a dead object.
    QPointer<SignInView> signIn = view().signIn();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("424242"));
    // From here the account request is held open, which keeps the sign-in model busy for the
    // checks below.
    ASSERT_TRUE(service.waitForHeld(1));
    ASSERT_TRUE(test::spinUntil([&] { return view().screen() == Screen::checklist; }));
    ASSERT_TRUE(signIn);
    // The view is already hidden but must live on, since its model's request has not ended;
    // deletion follows only after the release.
    EXPECT_TRUE(signIn->model().busy());
    EXPECT_FALSE(signIn->isVisible());

    service.release();
    ASSERT_TRUE(test::spinUntil([&] { return signIn.isNull(); }));
    EXPECT_EQ(Step(Step::signIn).detail(model().session()), QStringLiteral("ada@example.com"));
}

TEST_F(OnboardingViewTest, OwnKeyModeNeverShowsSignIn)
{
    setMode(ServiceMode::ownKey);
    open();
    EXPECT_EQ(view().screen(), Screen::checklist);
    // The view is not created at all in this mode, rather than created and hidden.
    EXPECT_EQ(view().signIn(), nullptr);
    EXPECT_EQ(view().subtitle()->text(),
        QStringLiteral(
            "Choose how you like to dictate, grant two permissions and add an OpenAI key."));
}

TEST_F(OnboardingViewTest, TheFooterCountsTheHotkeyStepAndFinishesOnlyWhenAllAreDone)
{
    setMode(ServiceMode::ownKey);
    grantBoth();
    open();
    // The capsules stand in step order: hotkey, microphone, accessibility, key. The two granted
    // permissions fill the middle ones, which gives 2 of 4.
    EXPECT_EQ(view().capsules()->filled(), (std::vector<bool> { false, true, true, false }));
    EXPECT_EQ(view().progressCount()->text(), QStringLiteral("2 / 4"));

    // Clicking the card binds the style's default, which fills the first capsule and raises the
    // count to 3.
    QTest::mouseClick(view().picker()->card(DictationStyle::toggle), Qt::LeftButton);
    settle();
    EXPECT_EQ(manager->store().hotkey(HotkeyAction::dictateToggle),
        DictationStyle(DictationStyle::toggle).defaultHotkey());
    EXPECT_EQ(view().capsules()->filled(), (std::vector<bool> { true, true, true, false }));
    EXPECT_EQ(view().progressCount()->text(), QStringLiteral("3 / 4"));
    EXPECT_FALSE(view().startButton()->isEnabled());
    // A click on the disabled button must do nothing, so the model stays unfinished with the key
    // still open.
    QTest::mouseClick(view().startButton(), Qt::LeftButton);
    EXPECT_FALSE(model().finished());

    storeKey();
    settle();
    // At four of four the text replaces the numbers.
    EXPECT_EQ(view().progressCount()->text(), QStringLiteral("All set"));
    ASSERT_TRUE(view().startButton()->isEnabled());
    QTest::mouseClick(view().startButton(), Qt::LeftButton);
    EXPECT_EQ(view().screen(), Screen::finished);
    // The focus arrives on a later turn, and the keys below go to whichever widget has it.
    ASSERT_TRUE(
        test::spinUntil([&] { return view().finishedScreen()->tryIt()->editor()->hasFocus(); }));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("hello"));
    EXPECT_EQ(view().tryItText(), QStringLiteral("hello"));
    shoot(QStringLiteral("onboarding-finished-light"));
    // Changes the scheme under the open window, so the second picture shows the same content drawn
    // again.
    scheme.setDark(true);
    shoot(QStringLiteral("onboarding-finished-dark"));
}

TEST_F(OnboardingViewTest, LaterClosesTheWindowAndShowAgainBringsTheSameContent)
{
    setMode(ServiceMode::ownKey);
    open();
    // Kept to show by address that the second show() reuses the view instead of building a new
    // one.
    OnboardingView* first = &view();
    QTest::mouseClick(view().laterButton(), Qt::LeftButton);
    EXPECT_FALSE(controller->window()->isVisible());
    EXPECT_FALSE(model().finished());
    controller->show();
    EXPECT_EQ(controller->view(), first);
    EXPECT_TRUE(controller->window()->isVisible());
}

TEST_F(OnboardingViewTest, TheHotkeySettingsLinkClosesTheWindowFirst)
{
    setMode(ServiceMode::ownKey);
    open();
    bool wasVisible = true;
    controller = std::make_unique<OnboardingWindowController>(
        manager.get(),
        [&] {
            wasVisible = controller->window()->isVisible();
            ++hotkeySettingsOpened;
        },
        OnboardingModel::Environment { &session, &clock, openAI.baseUrl() });
    controller->show();
    QTest::mouseClick(controller->view()->picker()->settingsLink(), Qt::LeftButton);
    EXPECT_EQ(hotkeySettingsOpened, 1);
    EXPECT_FALSE(wasVisible);
}

TEST_F(OnboardingViewTest, GrantingTheMicrophoneWaitsUntilThePollFindsItGranted)
{
    setMode(ServiceMode::ownKey);
    permissions->microphone = Mic::notDetermined;
    open();
    // Held through the whole test, which relies on the row being updated in place rather than
    // replaced.
    StepRow& microphone = row(Step::microphone);
    ASSERT_TRUE(microphone.button()->isVisible());
    EXPECT_EQ(microphone.button()->text(), QStringLiteral("Grant…"));
    // The microphone is the first open checklist step here, and its button carries the strong
    // look.
    EXPECT_EQ(microphone.button()->emphasis(), BrenButton::Emphasis::filled);
    QTest::mouseClick(microphone.button(), Qt::LeftButton);
    EXPECT_EQ(microphone.statusLabel()->text(), QStringLiteral("Waiting for confirmation…"));
    EXPECT_FALSE(microphone.noteLabel()->isVisible());

    // The row learns of this only through the poll, one second later by the test's clock.
    permissions->microphone = Mic::authorized;
    clock.advance(1s);
    ASSERT_TRUE(test::spinUntil([&] { return model().isDone(Step::microphone); }));
    EXPECT_EQ(microphone.statusLabel()->text(), QStringLiteral("Granted"));
    // Awaited on its own, since the step can be done before the poll has ended.
    EXPECT_TRUE(test::spinUntil([&] { return !model().isPolling(); }));
}

// Unlike the microphone, where the click leads to waiting and no note, the row here names the
// requirement and shows a note explaining it.
TEST_F(OnboardingViewTest, AccessibilityOutsideX11SaysWhatIsNeeded)
{
    setMode(ServiceMode::ownKey);
    permissions->accessibilityTrusted = false;
    open();
    StepRow& accessibility = row(Step::accessibility);
    QTest::mouseClick(accessibility.button(), Qt::LeftButton);
    EXPECT_EQ(accessibility.statusLabel()->text(), QStringLiteral("Needs an X11 session"));
    ASSERT_TRUE(accessibility.noteLabel()->isVisible());
    EXPECT_TRUE(accessibility.noteLabel()->text().contains(QStringLiteral("X11 session")));
}

TEST_F(OnboardingViewTest, AKeyTypedIntoTheRowIsCheckedWithOpenAIAndSavedTrimmed)
{
    setMode(ServiceMode::ownKey);
    grantBoth();
    open();
    StepRow& key = row(Step::key);
    ASSERT_TRUE(key.keyEntry()->isVisible());
    EXPECT_FALSE(key.button()->isVisible());
    EXPECT_FALSE(key.checkButton()->isEnabled());
    EXPECT_EQ(
        key.messageLabel()->text(), QStringLiteral("It starts with sk-. Copy the whole thing."));

    openAI.enqueue(test::ScriptedAnswer::json(401, "{}"));
    QTest::keyClicks(key.keyField(), QStringLiteral("sk-typo"));
    QTest::keyClick(key.keyField(), Qt::Key_Return);
    ASSERT_TRUE(test::spinUntil(
        [&] { return model().keyCheck().state == OnboardingModel::KeyCheck::State::failed; }));
    EXPECT_EQ(key.messageLabel()->text(),
        QStringLiteral("The API key was rejected. Check that you copied the whole key."));
    // A screen reader hears it with the field.
    EXPECT_EQ(key.keyField()->accessibleDescription(), key.messageLabel()->text());
    EXPECT_EQ(key.keyFrame()->border(), (FieldFrame::Stroke { Palette::recording(), 2 }));
    shoot(QStringLiteral("onboarding-key-rejected-light"));

    openAI.enqueue(test::ScriptedAnswer::json(200, R"({"data":[]})"));
    key.keyField()->clear();
    QTest::keyClicks(key.keyField(), QStringLiteral("  sk-good  "));
    QTest::mouseClick(key.checkButton(), Qt::LeftButton);
    ASSERT_TRUE(test::spinUntil([&] { return model().isDone(Step::key); }));
    EXPECT_EQ(key.statusLabel()->text(), QStringLiteral("Connected"));
    EXPECT_FALSE(key.keyEntry()->isVisible());
    EXPECT_EQ(KeychainStore().read(KeychainStore::Account::openAIKey), QStringLiteral("sk-good"));
    EXPECT_EQ(openAI.requests().last().header("Authorization"), "Bearer sk-good");
}

// Tab goes down the window as it reads: the step rows, made after the footer, come before it.
TEST_F(OnboardingViewTest, TabReachesTheStepRowsBeforeTheFooter)
{
    setMode(ServiceMode::ownKey);
    open();
    QWidget* window = controller->window();
    // A widget takes keyboard focus only in an active window, so being exposed is not enough here.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QWidget* first = view().picker()->card(DictationStyle::hold);
    first->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(test::spinUntil([&] { return first->hasFocus(); }));
    QList<QWidget*> reached;
    // Walks until a control comes round a second time, which closes the circle. The limit of 50
    // ends the walk if the focus never returns to a control already seen.
    while (!reached.contains(QApplication::focusWidget()) && reached.size() < 50) {
        reached.append(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    const qsizetype keyField = reached.indexOf(row(Step::key).keyField());
    const qsizetype later = reached.indexOf(view().laterButton());
    // indexOf gives -1 for a control that was never reached, and -1 would pass the comparison
    // below as coming first.
    ASSERT_GE(keyField, 0);
    ASSERT_GE(later, 0);
    EXPECT_LT(keyField, later);
    // The start button is disabled while steps are open, so Tab skips it and Later ends the
    // circle: with 9 controls reached, its index is 8.
    EXPECT_EQ(later, reached.size() - 1) << "the footer's Later is not the last control";
}

TEST_F(OnboardingViewTest, TheChecklistDrawsInBothSchemes)
{
    setMode(ServiceMode::ownKey);
    // Leaves the microphone step open, so the pictures show a row that still asks for something.
    permissions->microphone = Mic::notDetermined;
    open();
    for (const bool dark : { false, true }) {
        scheme.setDark(dark);
        // The palette is asked again in each scheme, so a label that kept its old colour after the
        // change would fail.
        EXPECT_EQ(view().subtitle()->palette().color(QPalette::WindowText), Palette::secondary());
        shoot(dark ? QStringLiteral("onboarding-checklist-dark")
                   : QStringLiteral("onboarding-checklist-light"));
    }
    // The loop ended in the dark scheme, so this picture is dark too. Choosing one card must leave
    // the other unchecked.
    QTest::mouseClick(view().picker()->card(DictationStyle::hold), Qt::LeftButton);
    shoot(QStringLiteral("onboarding-checklist-hold-dark"));
    EXPECT_TRUE(view().picker()->card(DictationStyle::hold)->isChecked());
    EXPECT_FALSE(view().picker()->card(DictationStyle::toggle)->isChecked());
}

} // namespace
