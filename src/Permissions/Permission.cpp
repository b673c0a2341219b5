/*
 * Gives each permission its localized texts and the address of its settings page. Each method
 * tests for accessibility and treats any other value as the microphone, so a further permission
 * would need its own branch in all of them.
 */
#include "Permissions/Permission.h"

#include "Support/Localized.h"

namespace quendle {

QString Permission::title() const
{
    return m_value == accessibility ? localized("Accessibility") : localized("Microphone");
}

QString Permission::rationale() const
{
    return m_value == accessibility
        ? localized("Lets Quendle paste text into the field you were typing in. Without it, "
                    "transcriptions can only be copied to the clipboard.")
        : localized("Lets Quendle record what you say. Without it, recording produces silence.");
}

QUrl Permission::settingsURL() const
{
    // Both addresses open the privacy settings of macOS; the part after the question mark selects
    // the page.
    return QUrl(m_value == accessibility
            ? QStringLiteral(
                "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility")
            : QStringLiteral(
                "x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone"));
}

} // namespace quendle
