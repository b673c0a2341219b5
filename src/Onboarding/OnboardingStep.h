#pragma once

#include "Permissions/Permission.h"
#include "Support/RawValue.h"

#include <QString>
#include <array>
#include <optional>

namespace quendle {

class AccountSession;

// One setup step of the first-run checklist; identified by its raw value, the case name.
class OnboardingStep {
public:
    enum Value { signIn, microphone, accessibility, key, hotkey };
    QUENDLE_RAW_VALUE_ENUM(OnboardingStep, { signIn, u"signIn" }, { microphone, u"microphone" },
        { accessibility, u"accessibility" }, { key, u"key" }, { hotkey, u"hotkey" })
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
};

} // namespace quendle
