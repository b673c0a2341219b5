/*
 * Derives what a row displays from the model's current values, changing nothing in the model. The
 * flags are settled first, one trailing control is then chosen from them, and the key entry's
 * texts come last, from the key check. Those texts are filled in for whichever step is asked
 * about, but StepRow uses them only where it has a key entry.
 */
#include "Onboarding/StepRowState.h"

#include "Support/Localized.h"
#include "Support/Text.h"

namespace quendle {

namespace {

QString statusText(OnboardingStep step)
{
    if (step == OnboardingStep::signIn)
        return localized("Signed in");
    if (step == OnboardingStep::key)
        return localized("Connected");
    return localized("Granted");
}

} // namespace

StepRowState StepRowState::of(const OnboardingModel& model, OnboardingStep step)
{
    using State = OnboardingModel::KeyCheck::State;
    StepRowState row;
    row.isDone = model.isDone(step);
    row.isActive = model.active() == step;
    row.isWaiting = model.waitingOn() == step;
    // The entry is open while the key is the active step, or when the model has it opened out of
    // turn; once the key step is done it closes in either case.
    row.isKeyRowOpen = step == OnboardingStep::key && !row.isDone
        && (model.active() == OnboardingStep::key || model.keyRowOpen());
    const OnboardingModel::KeyCheck& check = model.keyCheck();
    row.isKeyRejected = check.state == State::failed;

    // The order decides: a step that is both done and waited on shows its status, without the
    // waiting note.
    if (row.isDone) {
        row.trailing = Trailing::status;
        row.trailingText = statusText(step);
    } else if (row.isWaiting) {
        row.trailing = Trailing::waiting;
        row.trailingText = step.waitingLabel();
        row.note = step.waitingNote();
    } else if (row.isKeyRowOpen) {
        row.trailing = Trailing::none;
    } else {
        row.trailing = Trailing::button;
        row.trailingText
            = step == OnboardingStep::key ? localized("Enter the key") : localized("Grant…");
        row.filledButton = row.isActive;
    }

    const bool checking = check.state == State::checking;
    row.checkTitle = checking ? localized("Checking…") : localized("Check and save");
    // A key of nothing but spaces trims to empty and leaves the button disabled, as does a check
    // still running.
    row.checkEnabled = !checking && !text::trimmed(model.typedKey()).isEmpty();
    switch (check.state) {
    case State::idle:
        row.message = localized("It starts with %1. Copy the whole thing.").arg(keyPrefix());
        row.messageColour = Colour::tertiary;
        break;
    case State::checking:
        row.message = localized("Checking it with OpenAI…");
        row.messageColour = Colour::secondary;
        break;
    case State::ok:
        row.messageColour = Colour::secondary;
        break;
    case State::failed:
        row.message = check.message;
        row.messageColour = Colour::recording;
        break;
    }
    return row;
}

} // namespace quendle
