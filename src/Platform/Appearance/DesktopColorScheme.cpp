#include "Platform/Appearance/DesktopColorScheme.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>

namespace quendle {

namespace {
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString schemeKey = QStringLiteral("color-scheme");
// The portal is asked once, on the main thread; a desktop without one answers at once, a slow
// one must not stall the first drawing for long.
constexpr int portalTimeoutMs = 700;

// The portal wraps the value in one variant for Read and, on some versions, in a second one.
QVariant unwrapped(QVariant value)
{
    while (value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}
} // namespace

const QString DesktopColorScheme::portalService = QStringLiteral("org.freedesktop.portal.Desktop");

DesktopColorScheme::DesktopColorScheme(QDBusConnection bus, QString service)
    : m_bus(std::move(bus))
    , m_service(std::move(service))
{
    if (!m_bus.isConnected())
        return;
    m_bus.connect(m_service, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
        SLOT(settingChanged(QDBusMessage)));
    readPortal();
}

bool DesktopColorScheme::isDark() const
{
    if (m_portalDark)
        return *m_portalDark;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

void DesktopColorScheme::readPortal()
{
    auto call = QDBusMessage::createMethodCall(
        m_service, portalPath, settingsInterface, QStringLiteral("Read"));
    call << appearanceGroup << schemeKey;
    const auto reply = m_bus.call(call, QDBus::Block, portalTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return;
    take(reply.arguments().first());
}

void DesktopColorScheme::settingChanged(const QDBusMessage& message)
{
    const auto arguments = message.arguments();
    if (arguments.size() == 3 && arguments[0].toString() == appearanceGroup
        && arguments[1].toString() == schemeKey)
        take(arguments[2]);
}

void DesktopColorScheme::take(const QVariant& value)
{
    // 1 prefers dark, 2 prefers light, 0 (or anything else) states no preference.
    bool ok = false;
    const auto scheme = unwrapped(value).toUInt(&ok);
    const auto before = m_portalDark;
    if (ok && scheme == 1)
        m_portalDark = true;
    else if (ok && scheme == 2)
        m_portalDark = false;
    else
        m_portalDark.reset();
    if (m_portalDark != before)
        notifyChanged();
}

} // namespace quendle
