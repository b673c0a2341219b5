#pragma once

#include "Permissions/Permission.h"

#include <QString>
#include <array>
#include <optional>

namespace quendle {

class AccountSession;

// One setup step of the first-run checklist; identified by its raw value, the case name.
class OnboardingStep {
public:
    enum Value { signIn, microphone, accessibility, key, hotkey };
    constexpr OnboardingStep(Value value)
        : m_value(value)
    {
    }
    constexpr operator Value() const { return m_value; }

    static const std::array<OnboardingStep, 5>& allCases();
    static std::optional<OnboardingStep> fromRaw(const QString& raw);
    QString rawValue() const;
    QString id() const { return rawValue(); }

    QString title() const; // localized
    // The sign-in step shows the e-mail of the session's last account status once one is held.
    QString detail(const AccountSession& session) const;
    std::optional<Permission> permission() const;
    // What the row says under the step while the program waits on it. Accessibility is not
    // granted in a dialog here: it is missing only outside an X11 session, so its note says
    // what is needed.
    std::optional<QString> waitingNote() const;
    // The row's label while it waits on the step.
    QString waitingLabel() const;

private:
    Value m_value;
};

} // namespace quendle
