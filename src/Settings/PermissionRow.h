#pragma once

#include "Permissions/Permission.h"

#include <QWidget>
#include <functional>

namespace quendle {

class BrenButton;

// One permission: its title and why the program needs it, whether it is granted, a button that
// asks for it and one that opens its page in the system settings.
class PermissionRow final : public QWidget {
    Q_OBJECT

public:
    PermissionRow(Permission permission, PermissionState state, std::function<void()> onRequest,
        std::function<void()> onOpenSettings, QWidget* parent = nullptr);

    BrenButton* grantButton() const { return m_grant; }
    BrenButton* settingsButton() const { return m_settings; }
    // Where the user finds the permission when the desktop had no settings page to open.
    static QString whereToLook(Permission permission);
    void showWhereToLook();

private:
    Permission m_permission;
    BrenButton* m_grant;
    BrenButton* m_settings;
};

} // namespace quendle
