/*
 * Puts QSystemTrayIcon behind the tray interface, mostly by passing calls on. What it adds is the
 * left click, which opens at the pointer the same menu that the icon has as its context menu.
 */
#include "App/SystemTrayIcon.h"

#include <QCursor>
#include <QMenu>

namespace quendle {

SystemTrayIcon::SystemTrayIcon()
{
    QObject::connect(&m_icon, &QSystemTrayIcon::activated, &m_icon,
        [this](QSystemTrayIcon::ActivationReason reason) {
            // The guarded pointer is null before setMenu() and after the menu was deleted, and a
            // click then does nothing.
            if (reason == QSystemTrayIcon::Trigger && m_menu)
                m_menu->popup(QCursor::pos());
        });
}

bool SystemTrayIcon::isAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void SystemTrayIcon::setIcon(const QIcon& icon)
{
    m_icon.setIcon(icon);
}

void SystemTrayIcon::setToolTip(const QString& text)
{
    m_icon.setToolTip(text);
}

void SystemTrayIcon::setMenu(QMenu* menu)
{
    m_menu = menu;
    m_icon.setContextMenu(menu);
}

void SystemTrayIcon::show()
{
    m_icon.show();
}

bool SystemTrayIcon::isVisible() const
{
    return m_icon.isVisible();
}

QRect SystemTrayIcon::geometry() const
{
    return m_icon.geometry();
}

} // namespace quendle
