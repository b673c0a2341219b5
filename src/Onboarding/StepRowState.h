#pragma once

#include "Onboarding/OnboardingModel.h"

#include <QString>
#include <optional>

namespace quendle {

// What one checklist row shows for its step, derived from the onboarding model at each
// rendering: the marker, the trailing control, the note under it and the key entry.
struct StepRowState {
    enum class Trailing { status, waiting, none, button };
    enum class Colour { tertiary, secondary, recording };

    bool isDone = false;
    bool isActive = false;
    bool isWaiting = false;
    bool isKeyRowOpen = false;
    bool isKeyRejected = false;
    Trailing trailing = Trailing::button;
    // The status, the waiting label or the button's title.
    QString trailingText;
    bool filledButton = false;
    std::optional<QString> note;
    // The key entry's button and the line under its field.
    QString checkTitle;
    bool checkEnabled = false;
    QString message;
    Colour messageColour = Colour::tertiary;

    static StepRowState of(const OnboardingModel& model, OnboardingStep step);

    // The prefix of an OpenAI secret key, shown in the field's placeholder and the hint.
    static QString keyPrefix() { return QStringLiteral("sk-"); }
};

} // namespace quendle
