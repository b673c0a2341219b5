/*
 * Stores what is pushed through the tray interface in public fields: the latest icon, tooltip,
 * menu and visibility, plus a push count and a tooltip history. A test sets availability and
 * geometry itself.
 */
#pragma once

#include "App/TrayIcon.h"

#include <QMenu>
#include <QPointer>
#include <QStringList>

namespace quendle::test {

// A tray that records what the status menu pushes into it.
class FakeTrayIcon final : public TrayIcon {
public:
    bool available = true;
    QIcon icon;
    int iconPushes = 0;
    QString toolTip;
    QStringList toolTips;
    // Becomes null by itself once the menu is destroyed.
    QPointer<QMenu> menu;
    bool visible = false;
    QRect where;

    bool isAvailable() const override { return available; }
    void setIcon(const QIcon& value) override
    {
        icon = value;
        ++iconPushes;
    }
    void setToolTip(const QString& text) override
    {
        toolTip = text;
        toolTips.append(text);
    }
    void setMenu(QMenu* value) override { menu = value; }
    // An unavailable tray stays hidden even after show().
    void show() override { visible = available; }
    bool isVisible() const override { return visible; }
    QRect geometry() const override { return where; }
};

} // namespace quendle::test
