#pragma once

#include <QIcon>
#include <QRect>
#include <QString>
#include <functional>

class QMenu;

namespace quendle {

// The program's icon in the desktop's tray: the status item. Small, so that the status menu is
// tested against a fake.
class TrayIcon {
public:
    virtual ~TrayIcon();

    // Whether the desktop has a tray to show the icon in.
    virtual bool isAvailable() const = 0;
    virtual void setIcon(const QIcon& icon) = 0;
    virtual void setToolTip(const QString& text) = 0;
    // The menu a click opens; it stays owned by the caller.
    virtual void setMenu(QMenu* menu) = 0;
    virtual void show() = 0;
    virtual bool isVisible() const = 0;
    // Where the icon stands on the screen; empty when the tray does not tell.
    virtual QRect geometry() const = 0;
};

} // namespace quendle
