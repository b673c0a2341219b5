#pragma once

#include "Platform/Permissions/PermissionsBackend.h"

#include <QDBusConnection>
#include <QString>

namespace quendle {

// The Linux desktop's answers. Accessibility: the X server of $DISPLAY offers XInput2 (2.0 or
// later) and XTest, which the keyboard watch and the synthetic paste need; a Wayland session is
// never trusted, even with XWayland, since no program there may watch the keyboard or post keys
// to other windows. Microphone: Linux has no per-program microphone permission, so it is
// authorized unless the program runs in a Flatpak sandbox, where the desktop portal's permission
// store holds the user's decision. Every check asks again; nothing is cached.
class DesktopPermissions final : public PermissionsBackend {
public:
    static const QString flatpakInfoPath; // "/.flatpak-info", present only inside a sandbox
    static const QString permissionStoreService;

    explicit DesktopPermissions(QString sandboxInfoPath = flatpakInfoPath,
        QDBusConnection bus = QDBusConnection::sessionBus(),
        QString storeService = permissionStoreService);

    bool isAccessibilityTrusted() override;
    MicrophoneAuthorization microphoneAuthorization() override;
    // GNOME's settings panel when that program is installed; elsewhere it logs and says so.
    bool openSettingsPage(SettingsPage page) override;

private:
    MicrophoneAuthorization sandboxMicrophoneAuthorization(const QString& applicationId);

    QString m_sandboxInfoPath;
    QDBusConnection m_bus;
    QString m_storeService;
};

} // namespace quendle
