#include "Onboarding/OnboardingModel.h"

#include "Onboarding/OnboardingFixture.h"
#include "Transcription/TranscriptionError.h"
#include "servers/ScriptedHttpServer.h"

#include <gtest/gtest.h>

using namespace quendle;
using namespace std::chrono_literals;
using Step = OnboardingModel::Step;
using KeyCheck = OnboardingModel::KeyCheck;
using Mic = PermissionsBackend::MicrophoneAuthorization;
using Kind = ModifierKey::Kind;
using Side = ModifierKey::Side;

namespace {

// The range constructor converts each Step to its Value implicitly, so results compare directly
// with the brace lists in the tables.
std::vector<Step::Value> values(const std::vector<Step>& steps)
{
    return { steps.begin(), steps.end() };
}

// Must equal neither style's default: the tests use it as the binding that choosing a style may
// not replace.
const Hotkey recordedInSettings(
    122, { { Kind::shift, Side::left } }, Hotkey::Trigger::press, true, false);

class OnboardingModelTest : public test::OnboardingFixture {
protected:
    OnboardingModel& makeModel()
    {
        model = std::make_unique<OnboardingModel>(
            *manager, OnboardingModel::Environment { &session, &clock, openAI.baseUrl() });
        return *model;
    }
    void refresh() { test::finish(model->refreshed()); }
    HotkeyStore& store() { return manager->store(); }
    static Hotkey defaultOf(DictationStyle style) { return style.defaultHotkey(); }

    // Declared before the model so that it is destroyed after it: the model holds this server's
    // address.
    test::ScriptedHttpServer openAI;
    std::unique_ptr<OnboardingModel> model;
};

// One model serves both rows, so steps() and checklistSteps() have to follow a mode that changes
// after construction. The hotkey belongs to the steps but not to the checklist, which is why each
// checklist is one shorter.
TEST_F(OnboardingModelTest, StepsAndChecklistFollowTheServiceMode)
{
    struct Case {
        ServiceMode mode;
        std::vector<Step::Value> steps;
        std::vector<Step::Value> checklist;
    };
    const Case cases[] = {
        { ServiceMode::ownKey, { Step::hotkey, Step::microphone, Step::accessibility, Step::key },
            { Step::microphone, Step::accessibility, Step::key } },
        { ServiceMode::service,
            { Step::hotkey, Step::signIn, Step::microphone, Step::accessibility },
            { Step::signIn, Step::microphone, Step::accessibility } },
    };
    makeModel();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode.rawValue().toStdString());
        setMode(c.mode);
        EXPECT_EQ(values(OnboardingModel::steps(c.mode)), c.steps);
        EXPECT_EQ(values(model->steps()), c.steps);
        EXPECT_EQ(values(model->checklistSteps()), c.checklist);
    }
}

TEST_F(OnboardingModelTest, ARefreshFindsEachStepDoneFromTheLiveFacts)
{
    struct Case {
        const char* name;
        ServiceMode mode;
        bool signedIn;
        Mic microphone;
        bool trusted;
        bool key;
        bool pushToTalk;
        std::set<Step::Value> done;
        std::optional<Step::Value> active;
    };
    const Case cases[] = {
        { "own key, everything in place", ServiceMode::ownKey, false, Mic::authorized, true, true,
            true, { Step::hotkey, Step::microphone, Step::accessibility, Step::key },
            std::nullopt },
        { "own key, no key", ServiceMode::ownKey, true, Mic::authorized, true, false, true,
            { Step::hotkey, Step::microphone, Step::accessibility }, Step::key },
        { "own key, microphone undecided", ServiceMode::ownKey, false, Mic::notDetermined, true,
            true, true, { Step::hotkey, Step::accessibility, Step::key }, Step::microphone },
        { "service, signed out, restricted microphone", ServiceMode::service, false,
            Mic::restricted, true, true, false, { Step::accessibility }, Step::signIn },
        { "service, signed in, untrusted", ServiceMode::service, true, Mic::authorized, false,
            false, true, { Step::hotkey, Step::signIn, Step::microphone }, Step::accessibility },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setMode(c.mode);
        if (c.signedIn && !session.isSignedIn())
            signIn();
        if (!c.signedIn && session.isSignedIn())
            signOut();
        permissions->microphone = c.microphone;
        permissions->accessibilityTrusted = c.trusted;
        if (c.key)
            storeKey();
        else
            KeychainStore().remove(KeychainStore::Account::openAIKey);
        store().set(c.pushToTalk ? std::optional(defaultOf(DictationStyle::hold)) : std::nullopt,
            HotkeyAction::dictatePushToTalk);
        store().set(std::nullopt, HotkeyAction::dictateToggle);
        makeModel();
        refresh();
        EXPECT_EQ(model->done(), c.done);
        EXPECT_EQ(model->active(), c.active ? std::optional<Step>(*c.active) : std::nullopt);
        EXPECT_EQ(model->completedCount(), int(c.done.size()));
        EXPECT_EQ(model->isComplete(), c.done.size() == 4);
    }
}

// Raw dictation has a binding but belongs to neither style, so it does not satisfy the hotkey
// step.
TEST_F(OnboardingModelTest, WithoutAStyleTheHotkeyStepIsNeverDone)
{
    setMode(ServiceMode::ownKey);
    grantBoth();
    storeKey();
    store().set(defaultOf(DictationStyle::hold), HotkeyAction::dictateRaw);
    makeModel();
    refresh();
    EXPECT_EQ(model->style(), std::nullopt);
    // No active step does not mean complete: the three checklist steps are done, but the hotkey,
    // which is never active, leaves the count at 3 of 4 and finish() without effect.
    EXPECT_EQ(model->active(), std::nullopt);
    EXPECT_EQ(model->completedCount(), 3);
    EXPECT_FALSE(model->isComplete());
    model->finish();
    EXPECT_FALSE(model->finished());
}

TEST_F(OnboardingModelTest, TheSignInRowFollowsTheSessionWithoutARefresh)
{
    setMode(ServiceMode::service);
    makeModel();
    refresh();
    EXPECT_TRUE(model->needsSignIn());
    EXPECT_EQ(Step(Step::signIn).detail(model->session()),
        QStringLiteral("With your email, no password."));
    EXPECT_FALSE(model->isDone(Step::signIn));

    signIn();
    ASSERT_TRUE(test::spinUntil([&] { return model->isDone(Step::signIn); }));
    EXPECT_FALSE(model->needsSignIn());
    EXPECT_EQ(Step(Step::signIn).detail(model->session()), QStringLiteral("someone@example.com"));
    setMode(ServiceMode::ownKey);
    signOut();
    EXPECT_FALSE(model->needsSignIn());
}

// The poll checks once a second by the test's clock. Asking twice for the same grant leaves it
// running.
TEST_F(OnboardingModelTest, APermissionPollEndsOnTheFirstTickAfterTheStepIsDone)
{
    setMode(ServiceMode::service);
    permissions->microphone = Mic::notDetermined;
    makeModel();
    refresh();
    model->grant(Step::microphone);
    EXPECT_EQ(model->waitingOn(), Step::microphone);
    EXPECT_TRUE(model->isPolling());
    model->grant(Step::microphone);
    EXPECT_TRUE(model->isPolling());

    // Counted after the grant, so that checks made by the refresh or the grant itself do not pass
    // for ticks. From a count of 3, two ticks must bring it to at least 5.
    const int checksBefore = permissions->microphoneChecks;
    clock.advance(1s);
    clock.advance(1s);
    ASSERT_TRUE(test::spinUntil([&] { return permissions->microphoneChecks >= checksBefore + 2; }));
    EXPECT_EQ(model->waitingOn(), Step::microphone);
    EXPECT_TRUE(model->isPolling());

    // Changing the fact alone tells the model nothing; the next tick finds it, clears the wait and
    // ends the poll.
    permissions->microphone = Mic::authorized;
    clock.advance(1s);
    ASSERT_TRUE(test::spinUntil([&] { return !model->isPolling(); }));
    EXPECT_EQ(model->waitingOn(), std::nullopt);
    EXPECT_TRUE(model->isDone(Step::microphone));
}

// Stopping ends the ticks but not the wait: waitingOn keeps its step until a refresh finds the
// permission granted.
TEST_F(OnboardingModelTest, StoppingThePollLeavesTheWaitToTheNextRefresh)
{
    setMode(ServiceMode::service);
    permissions->accessibilityTrusted = false;
    makeModel();
    model->grant(Step::accessibility);
    model->stopPolling();
    EXPECT_FALSE(model->isPolling());
    EXPECT_EQ(model->waitingOn(), Step::accessibility);
    const int checks = permissions->accessibilityChecks;
    // Long enough for five ticks, so an unchanged count shows that the poll has really stopped.
    clock.advance(5s);
    EXPECT_EQ(permissions->accessibilityChecks, checks);

    permissions->accessibilityTrusted = true;
    refresh();
    EXPECT_EQ(model->waitingOn(), std::nullopt);
}

// A key is not a permission, so there is nothing to wait for or to poll.
TEST_F(OnboardingModelTest, GrantingAStepWithoutAPermissionOnlyOpensTheKeyRow)
{
    setMode(ServiceMode::ownKey);
    makeModel();
    model->grant(Step::key);
    EXPECT_TRUE(model->keyRowOpen());
    EXPECT_FALSE(model->isPolling());
    EXPECT_EQ(model->waitingOn(), std::nullopt);
}

TEST_F(OnboardingModelTest, TheKeyRowOpensWhenTheKeyBecomesTheActiveStepAndStaysOpen)
{
    setMode(ServiceMode::ownKey);
    // With both permissions granted the key is the first open checklist step, and the refresh
    // opens its row without a call to grant.
    grantBoth();
    makeModel();
    refresh();
    EXPECT_EQ(model->active(), Step::key);
    EXPECT_TRUE(model->keyRowOpen());
    storeKey();
    refresh();
    EXPECT_TRUE(model->isDone(Step::key));
    EXPECT_TRUE(model->keyRowOpen());
}

// Choosing a style does two things: the other style's binding goes if it still equals that style's
// default, and the chosen style gets its default if it has no binding. From push-to-talk at its
// default and no toggle, choosing toggle leaves only the toggle; with a recorded push-to-talk,
// both remain.
TEST_F(OnboardingModelTest, ChoosingAStyleRebindsOnlyWhatStillEqualsItsDefault)
{
    const Hotkey hold = defaultOf(DictationStyle::hold);
    const Hotkey toggle = defaultOf(DictationStyle::toggle);
    struct Case {
        const char* name;
        std::optional<Hotkey> pushToTalk;
        std::optional<Hotkey> toggleBinding;
        bool desktopTakesControlAltSpaceBeforeChoosing;
        std::vector<DictationStyle::Value> chosen;
        std::optional<Hotkey> pushToTalkAfter;
        std::optional<Hotkey> toggleAfter;
    };
    const std::optional<Hotkey> none;
    const Case cases[] = {
        { "nothing bound, hold", none, none, false, { DictationStyle::hold }, hold, none },
        { "hold default, then toggle", hold, none, false, { DictationStyle::toggle }, none,
            toggle },
        { "recorded push-to-talk stays beside the toggle", recordedInSettings, none, false,
            { DictationStyle::toggle }, recordedInSettings, toggle },
        { "a bound toggle is kept", hold, recordedInSettings, false, { DictationStyle::toggle },
            none, recordedInSettings },
        { "the toggle's default is computed again when left", none, toggle, true,
            { DictationStyle::hold }, hold, toggle },
        { "there and back", hold, none, false, { DictationStyle::toggle, DictationStyle::hold },
            hold, none },
        { "the same style again re-adds only a missing default", recordedInSettings, none, false,
            { DictationStyle::hold }, recordedInSettings, none },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Shortcuts taken in an earlier row would change the toggle's default for this one.
        shortcuts->shortcuts.clear();
        store().set(c.pushToTalk, HotkeyAction::dictatePushToTalk);
        store().set(c.toggleBinding, HotkeyAction::dictateToggle);
        makeModel();
        // Taken only after the old default was stored as the toggle. On choosing hold the default
        // is computed again and comes out different, so the stored toggle counts as the user's own
        // and stays.
        if (c.desktopTakesControlAltSpaceBeforeChoosing)
            takeControlAltSpace();
        for (const auto style : c.chosen)
            model->choose(style);
        EXPECT_EQ(model->style(), c.chosen.back());
        EXPECT_EQ(store().hotkey(HotkeyAction::dictatePushToTalk), c.pushToTalkAfter);
        EXPECT_EQ(store().hotkey(HotkeyAction::dictateToggle), c.toggleAfter);
    }
}

// The chosen style outlives its binding: dictationHotkey() reads the store and finds nothing,
// while choosing hold once more puts the default back.
TEST_F(OnboardingModelTest, AChosenStyleRemovedInSettingsIsAddedBackByChoosingItAgain)
{
    store().set(defaultOf(DictationStyle::hold), HotkeyAction::dictatePushToTalk);
    makeModel();
    store().set(std::nullopt, HotkeyAction::dictatePushToTalk);
    EXPECT_EQ(model->dictationHotkey(), std::nullopt);
    model->choose(DictationStyle::hold);
    EXPECT_EQ(model->dictationHotkey(), defaultOf(DictationStyle::hold));
}

// With both actions bound, hold is taken as the style. The toggle card then shows its default,
// even though a recorded toggle is stored.
TEST_F(OnboardingModelTest, TheCardsShowTheBindingOfTheChosenStyleAndTheDefaultOfTheOther)
{
    store().set(recordedInSettings, HotkeyAction::dictatePushToTalk);
    store().set(recordedInSettings, HotkeyAction::dictateToggle);
    makeModel();
    EXPECT_EQ(model->style(), DictationStyle::hold);
    EXPECT_EQ(model->hotkey(DictationStyle::hold), recordedInSettings);
    EXPECT_EQ(model->hotkey(DictationStyle::toggle), defaultOf(DictationStyle::toggle));
    // The same model gives the new default at once, without a refresh, because the card's hotkey
    // is worked out when asked for.
    takeControlAltSpace();
    EXPECT_EQ(model->hotkey(DictationStyle::toggle).displayCaps(),
        (QStringList { "Ctrl", "Alt", "Super", "Space" }));
}

TEST_F(OnboardingModelTest, AKeyIsCheckedTrimmedAndSavedOnlyWhenOpenAIAcceptsIt)
{
    setMode(ServiceMode::ownKey);
    grantBoth();
    makeModel();
    refresh();

    model->setTypedKey(QStringLiteral(" \n\t "));
    model->checkAndSaveKey();
    EXPECT_EQ(model->keyCheck(), KeyCheck {});
    EXPECT_EQ(openAI.requestCount(), 0);

    openAI.enqueue(test::ScriptedAnswer::json(401, "{}"));
    model->setTypedKey(QStringLiteral("sk-wrong"));
    model->checkAndSaveKey();
    EXPECT_EQ(model->keyCheck().state, KeyCheck::State::checking);
    ASSERT_TRUE(
        test::spinUntil([&] { return model->keyCheck().state != KeyCheck::State::checking; }));
    EXPECT_EQ(model->keyCheck(),
        KeyCheck::failed(
            QStringLiteral("The API key was rejected. Check that you copied the whole key.")));
    EXPECT_EQ(model->typedKey(), QStringLiteral("sk-wrong"));
    EXPECT_FALSE(KeychainStore().contains(KeychainStore::Account::openAIKey));

    openAI.enqueue(test::ScriptedAnswer::json(200, R"({"data":[]})"));
    model->setTypedKey(QStringLiteral("  sk-right\n"));
    model->checkAndSaveKey();
    model->checkAndSaveKey();
    ASSERT_TRUE(test::spinUntil([&] { return model->keyCheck().state == KeyCheck::State::ok; }));
    ASSERT_TRUE(test::spinUntil([&] { return model->isDone(Step::key); }));
    EXPECT_EQ(openAI.requestCount(), 2);
    EXPECT_EQ(openAI.requests().last().header("Authorization"), "Bearer sk-right");
    EXPECT_EQ(KeychainStore().read(KeychainStore::Account::openAIKey), QStringLiteral("sk-right"));
    EXPECT_TRUE(model->typedKey().isEmpty());
}

// OpenAI accepts the key and the keyring then refuses to store it, so the check as a whole has to
// end as failed.
TEST_F(OnboardingModelTest, AKeyringFailureWhileSavingGivesItsSentence)
{
    setMode(ServiceMode::ownKey);
    makeModel();
    openAI.enqueue(test::ScriptedAnswer::json(200, R"({"data":[]})"));
    secrets->failWith(-25308, QStringLiteral("User interaction is not allowed."));
    model->setTypedKey(QStringLiteral("sk-right"));
    model->checkAndSaveKey();
    ASSERT_TRUE(
        test::spinUntil([&] { return model->keyCheck().state != KeyCheck::State::checking; }));
    EXPECT_EQ(model->keyCheck().state, KeyCheck::State::failed);
    EXPECT_EQ(model->keyCheck().message,
        KeychainStore::Failure::unhandled(
            -25308, QStringLiteral("User interaction is not allowed."))
            .localizedDescription());
    // Pins the code and text literally, since the comparison above takes its expected sentence
    // from the program's own function.
    EXPECT_TRUE(model->keyCheck().message.endsWith(
        QStringLiteral(" (-25308: User interaction is not allowed.)")));
    // The field is emptied only after a successful save, so the user can try again without pasting
    // the key anew.
    EXPECT_EQ(model->typedKey(), QStringLiteral("sk-right"));
}

TEST_F(OnboardingModelTest, FinishingStopsThePollAndStaysFinished)
{
    setMode(ServiceMode::ownKey);
    grantBoth();
    storeKey();
    store().set(defaultOf(DictationStyle::hold), HotkeyAction::dictatePushToTalk);
    // Takes back one of the two permissions from grantBoth, so that there is something to poll
    // for.
    permissions->microphone = Mic::notDetermined;
    makeModel();
    model->grant(Step::microphone);
    ASSERT_TRUE(model->isPolling());
    // Has no effect yet, with the microphone still open.
    model->finish();
    EXPECT_FALSE(model->finished());
    permissions->microphone = Mic::authorized;
    refresh();
    // The clock has not moved since the grant, so no tick can have ended the poll before this.
    model->finish();
    EXPECT_TRUE(model->finished());
    EXPECT_FALSE(model->isPolling());
    // Makes the checklist incomplete again; a model that has finished does not go back.
    KeychainStore().remove(KeychainStore::Account::openAIKey);
    refresh();
    model->finish();
    EXPECT_TRUE(model->finished());
}

} // namespace
