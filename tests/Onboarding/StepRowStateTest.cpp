#include "Onboarding/StepRowState.h"

#include "Onboarding/OnboardingFixture.h"
#include "servers/ScriptedHttpServer.h"

#include <gtest/gtest.h>

using namespace quendle;
using Step = OnboardingStep;
using Trailing = StepRowState::Trailing;
using Colour = StepRowState::Colour;
using Mic = PermissionsBackend::MicrophoneAuthorization;
using State = OnboardingModel::KeyCheck::State;

namespace {

class StepRowStateTest : public test::OnboardingFixture {
protected:
    OnboardingModel& makeModel()
    {
        model = std::make_unique<OnboardingModel>(
            *manager, OnboardingModel::Environment { &session, &clock, openAI.baseUrl() });
        test::finish(model->refreshed());
        return *model;
    }

    // Declared before the model, which is given its address, so the server is destroyed after it.
    test::ScriptedHttpServer openAI;
    std::unique_ptr<OnboardingModel> model;
};

TEST_F(StepRowStateTest, TheTrailingControlIsTheFirstCaseThatApplies)
{
    struct Case {
        const char* name;
        Mic microphone;
        bool trusted;
        // The step whose button is pressed before the row is read, or empty for none.
        std::optional<Step::Value> granted;
        bool openKeyRow;
        Step::Value step;
        Trailing trailing;
        const char* text;
        bool filled;
        bool note;
    };
    // The button is filled just for the first open step. With the microphone authorized,
    // accessibility is that step and gets a filled "Grant…"; with the microphone denied, the same
    // button stays unfilled. A granted step that is still open turns to waiting.
    const Case cases[] = {
        { "done microphone", Mic::authorized, false, std::nullopt, false, Step::microphone,
            Trailing::status, "Granted", false, false },
        { "active accessibility", Mic::authorized, false, std::nullopt, false, Step::accessibility,
            Trailing::button, "Grant…", true, false },
        { "accessibility while an earlier step is open", Mic::denied, false, std::nullopt, false,
            Step::accessibility, Trailing::button, "Grant…", false, false },
        { "waiting for the microphone", Mic::denied, true, Step::microphone, false,
            Step::microphone, Trailing::waiting, "Waiting for confirmation…", false, false },
        { "waiting for accessibility outside X11", Mic::authorized, false, Step::accessibility,
            false, Step::accessibility, Trailing::waiting, "Needs an X11 session", false, true },
        { "the key while an earlier step is open", Mic::denied, true, std::nullopt, false,
            Step::key, Trailing::button, "Enter the key", false, false },
        { "the key opened by its button", Mic::denied, true, std::nullopt, true, Step::key,
            Trailing::none, "", false, false },
        { "the key as the active step", Mic::authorized, true, std::nullopt, false, Step::key,
            Trailing::none, "", false, false },
    };
    setMode(ServiceMode::ownKey);
    // A new model for each case keeps a grant from one case out of the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        permissions->microphone = c.microphone;
        permissions->accessibilityTrusted = c.trusted;
        makeModel();
        if (c.granted)
            model->grant(*c.granted);
        // Granting the key step opens its entry, as its "Enter the key" button would.
        if (c.openKeyRow)
            model->grant(Step::key);
        const StepRowState row = StepRowState::of(*model, c.step);
        EXPECT_EQ(row.trailing, c.trailing);
        EXPECT_EQ(row.trailingText, QString::fromUtf8(c.text));
        EXPECT_EQ(row.filledButton, c.filled);
        EXPECT_EQ(row.note.has_value(), c.note);
        // The key row has no trailing control exactly when its entry is open, whether a button
        // opened it or its turn came.
        EXPECT_EQ(row.isKeyRowOpen, c.step == Step::key && c.trailing == Trailing::none);
    }
}

TEST_F(StepRowStateTest, OnlyTheFirstOpenRowIsActiveAndADoneKeyHidesItsEntry)
{
    setMode(ServiceMode::ownKey);
    permissions->microphone = Mic::denied;
    makeModel();
    // Opens the key entry out of turn. The microphone is still the first open step, so the key row
    // must not become active as well.
    model->grant(Step::key);
    int active = 0;
    for (const Step step : model->checklistSteps())
        active += StepRowState::of(*model, step).isActive ? 1 : 0;
    EXPECT_EQ(active, 1);
    EXPECT_TRUE(StepRowState::of(*model, Step::microphone).isActive);

    grantBoth();
    storeKey();
    // The permissions and the stored key changed behind the model's back, so it has to refresh
    // before the rows are read.
    test::finish(model->refreshed());
    for (const Step step : model->checklistSteps()) {
        const StepRowState row = StepRowState::of(*model, step);
        EXPECT_FALSE(row.isActive);
        EXPECT_TRUE(row.isDone);
    }
    const StepRowState key = StepRowState::of(*model, Step::key);
    // The model still remembers the entry as opened by the grant above. The row hides it all the
    // same, because the step is done, and shows "Connected" in its place.
    EXPECT_TRUE(model->keyRowOpen());
    EXPECT_FALSE(key.isKeyRowOpen);
    EXPECT_EQ(key.trailingText, QStringLiteral("Connected"));
}

TEST_F(StepRowStateTest, TheKeyEntryFollowsTheCheck)
{
    setMode(ServiceMode::ownKey);
    grantBoth();
    makeModel();
    // Computes the row anew on each call, so each expectation sees the model as it is at that
    // moment.
    const auto row = [&] { return StepRowState::of(*model, Step::key); };
    EXPECT_EQ(row().message, QStringLiteral("It starts with sk-. Copy the whole thing."));
    EXPECT_EQ(row().messageColour, Colour::tertiary);
    // Three spaces count as no key at all, so there is nothing to check yet.
    model->setTypedKey(QStringLiteral("   "));
    EXPECT_FALSE(row().checkEnabled);
    EXPECT_EQ(row().checkTitle, QStringLiteral("Check and save"));

    // Queued before the check starts, so the request stays open and the row can be read while
    // checking.
    openAI.enqueue(test::ScriptedAnswer::stalled());
    model->setTypedKey(QStringLiteral("sk-slow"));
    EXPECT_TRUE(row().checkEnabled);
    model->checkAndSaveKey();
    EXPECT_EQ(row().checkTitle, QStringLiteral("Checking…"));
    EXPECT_FALSE(row().checkEnabled);
    EXPECT_EQ(row().message, QStringLiteral("Checking it with OpenAI…"));
    EXPECT_EQ(row().messageColour, Colour::secondary);
    EXPECT_FALSE(row().isKeyRejected);

    // The stalled request times out after 15 seconds without progress.
    ASSERT_TRUE(openAI.waitForRequests(1));
    // The request must have arrived before the fake clock jumps, or the 16 seconds would pass
    // before there is anything to time out.
    clock.advance(std::chrono::seconds(16));
    ASSERT_TRUE(test::spinUntil([&] { return model->keyCheck().state == State::failed; }));
    EXPECT_TRUE(row().isKeyRejected);
    EXPECT_EQ(row().message, QStringLiteral("The server did not respond in time. Try again."));
    EXPECT_EQ(row().messageColour, Colour::recording);
    // Typing another key does not clear the rejection by itself.
    model->setTypedKey(QStringLiteral("sk-edited"));
    EXPECT_TRUE(row().isKeyRejected);
}

} // namespace
