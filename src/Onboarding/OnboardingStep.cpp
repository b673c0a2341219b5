/*
 * Maps a step to its texts and to the permission behind it, if there is one. The step holds only
 * its value; the sign-in detail also depends on the session passed in, so it has to be asked for
 * again when the account changes.
 */
#include "Onboarding/OnboardingStep.h"

#include "Account/AccountSession.h"
#include "Support/Localized.h"

namespace quendle {

QString OnboardingStep::title() const
{
    switch (m_value) {
    case signIn:
        return localized("Sign-in");
    case microphone:
        return localized("Microphone");
    case accessibility:
        return localized("Accessibility");
    case key:
        return localized("OpenAI key");
    case hotkey:
        return localized("Hotkey");
    }
    return {};
}

QString OnboardingStep::detail(const AccountSession& session) const
{
    switch (m_value) {
    case signIn:
        // The address appears only once the session has a status; until then the general sentence
        // stands in.
        if (session.status())
            return session.status()->email;
        return localized("With your email, no password.");
    case microphone:
        return localized("So it can hear you. Linux asks only inside a sandbox.");
    case accessibility:
        return localized("So it can type into any application's text field.");
    case key:
        return localized("Transcription runs through your own account. The key is kept in the "
                         "keyring.");
    // The hotkey step has no detail and falls through to the empty string.
    case hotkey:
        break;
    }
    return {};
}

// Empty for the sign-in, key and hotkey steps, which OnboardingModel::grant() takes as nothing to
// request.
std::optional<Permission> OnboardingStep::permission() const
{
    if (m_value == microphone)
        return Permission::microphone;
    if (m_value == accessibility)
        return Permission::accessibility;
    return std::nullopt;
}

// Only accessibility has a note, because waiting alone does not help there: the user must log in
// to another kind of session.
std::optional<QString> OnboardingStep::waitingNote() const
{
    if (m_value != accessibility)
        return std::nullopt;
    return localized("Quendle types into other applications through X11. Log in to an X11 "
                     "session (Xorg, not Wayland) and start Quendle there.");
}

QString OnboardingStep::waitingLabel() const
{
    if (m_value == accessibility)
        return localized("Needs an X11 session");
    return localized("Waiting for confirmation…");
}

} // namespace quendle
