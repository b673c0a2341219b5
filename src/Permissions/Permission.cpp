#include "Permissions/Permission.h"

#include <QCoreApplication>

namespace quendle {

const std::array<Permission, 2>& Permission::allCases()
{
    static const std::array<Permission, 2> cases { accessibility, microphone };
    return cases;
}

QString Permission::rawValue() const
{
    return m_value == accessibility ? QStringLiteral("accessibility")
                                    : QStringLiteral("microphone");
}

QString Permission::title() const
{
    return m_value == accessibility ? QCoreApplication::translate("Quendle", "Accessibility")
                                    : QCoreApplication::translate("Quendle", "Microphone");
}

QString Permission::rationale() const
{
    return m_value == accessibility
        ? QCoreApplication::translate("Quendle",
            "Lets Quendle paste text into the field you were typing in. Without it, "
            "transcriptions can only be copied to the clipboard.")
        : QCoreApplication::translate(
            "Quendle", "Lets Quendle record what you say. Without it, recording produces silence.");
}

QUrl Permission::settingsURL() const
{
    return QUrl(m_value == accessibility
            ? QStringLiteral(
                "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility")
            : QStringLiteral(
                "x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone"));
}

QString PermissionState::name() const
{
    switch (m_value) {
    case granted:
        return QStringLiteral("granted");
    case denied:
        return QStringLiteral("denied");
    case notDetermined:
        return QStringLiteral("notDetermined");
    }
    return {};
}

} // namespace quendle
