#pragma once

#include "App/TrayIcon.h"

#include <QPointer>
#include <QSystemTrayIcon>

namespace quendle {

// The tray of the desktop (StatusNotifierItem or the XEmbed tray) through QSystemTrayIcon. A
// left click opens the menu as a right click does, as a menu-bar item would.
class SystemTrayIcon final : public TrayIcon {
public:
    SystemTrayIcon();

    bool isAvailable() const override;
    void setIcon(const QIcon& icon) override;
    void setToolTip(const QString& text) override;
    void setMenu(QMenu* menu) override;
    void show() override;
    bool isVisible() const override;
    QRect geometry() const override;

private:
    QSystemTrayIcon m_icon;
    QPointer<QMenu> m_menu;
};

} // namespace quendle
