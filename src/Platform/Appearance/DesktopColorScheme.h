#pragma once

#include "Platform/Appearance/ColorScheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <optional>

namespace quendle {

// The colour scheme of the desktop: the "color-scheme" setting of the XDG desktop portal when
// the portal answers (read once, then kept current by its change signal), otherwise the
// lightness of the application palette's window colour.
class DesktopColorScheme final : public QObject, public ColorScheme {
    Q_OBJECT
public:
    static const QString portalService;

    // Tests pass a bus and a service name of their own.
    explicit DesktopColorScheme(
        QDBusConnection bus = QDBusConnection::sessionBus(), QString service = portalService);

    bool isDark() const override;
    // The portal's preference: dark or light; none when it gave no preference or did not answer.
    std::optional<bool> portalPrefersDark() const { return m_portalDark; }

private Q_SLOTS:
    void settingChanged(const QDBusMessage& message);

private:
    void readPortal();
    void take(const QVariant& value);

    QDBusConnection m_bus;
    QString m_service;
    std::optional<bool> m_portalDark;
};

} // namespace quendle
