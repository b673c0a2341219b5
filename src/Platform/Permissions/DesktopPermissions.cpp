#include "Platform/Permissions/DesktopPermissions.h"

#include "Support/Log.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

namespace quendle {

namespace {

const QString storePath = QStringLiteral("/org/freedesktop/impl/portal/PermissionStore");
const QString storeInterface = QStringLiteral("org.freedesktop.impl.portal.PermissionStore");
const QString notFoundError = QStringLiteral("org.freedesktop.portal.Error.NotFound");
// The checks run on the main thread; a store that does not answer must not stall it for long.
constexpr int storeTimeoutMs = 1000;

bool isWaylandSession()
{
    // Either sign is enough: a session type of "x11" with WAYLAND_DISPLAY set still counts as
    // Wayland.
    return qEnvironmentVariable("XDG_SESSION_TYPE")
               .compare(QLatin1String("wayland"), Qt::CaseInsensitive)
        == 0
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

bool offersXInput2(Display* display)
{
    int opcode = 0, firstEvent = 0, firstError = 0;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &firstEvent, &firstError))
        return false;
    // The call takes the version we ask for in these variables and overwrites them with the one
    // the server supports, so the comparison below tests the server's answer.
    int major = 2, minor = 0;
    return XIQueryVersion(display, &major, &minor) == Success && major >= 2;
}

bool offersXTest(Display* display)
{
    // XTest's event, error and version numbers are filled in because the call needs somewhere to
    // put them; only its presence matters.
    int firstEvent = 0, firstError = 0, major = 0, minor = 0;
    return XTestQueryExtension(display, &firstEvent, &firstError, &major, &minor);
}

} // namespace

const QString DesktopPermissions::flatpakInfoPath = QStringLiteral("/.flatpak-info");
const QString DesktopPermissions::permissionStoreService
    = QStringLiteral("org.freedesktop.impl.portal.PermissionStore");

DesktopPermissions::DesktopPermissions(
    QString sandboxInfoPath, QDBusConnection bus, QString storeService)
    : m_sandboxInfoPath(std::move(sandboxInfoPath))
    , m_bus(std::move(bus))
    , m_storeService(std::move(storeService))
{
}

bool DesktopPermissions::isAccessibilityTrusted()
{
    // Has to come before the X probe, because XWayland may offer both extensions and would then
    // pass it.
    if (isWaylandSession())
        return false;
    // The null name means $DISPLAY. The connection belongs to this one check and is closed before
    // returning.
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const bool trusted = offersXInput2(display) && offersXTest(display);
    XCloseDisplay(display);
    return trusted;
}

PermissionsBackend::MicrophoneAuthorization DesktopPermissions::microphoneAuthorization()
{
    // Outside a sandbox the answer is given here, without any D-Bus call.
    if (!QFileInfo::exists(m_sandboxInfoPath))
        return MicrophoneAuthorization::authorized;
    const QSettings sandboxInfo(m_sandboxInfoPath, QSettings::IniFormat);
    const auto applicationId = sandboxInfo.value(QStringLiteral("Application/name")).toString();
    // Without an application id there is no key to look up in the store, so nothing can confirm
    // the permission.
    if (applicationId.isEmpty())
        return MicrophoneAuthorization::denied;
    return sandboxMicrophoneAuthorization(applicationId);
}

// The portal keeps one entry per device, holding for each application "yes", "no" or "ask".
// No entry, or none for this application, means the user was never asked. A store that cannot
// be asked confirms nothing, which counts as denied.
PermissionsBackend::MicrophoneAuthorization DesktopPermissions::sandboxMicrophoneAuthorization(
    const QString& applicationId)
{
    auto lookup = QDBusMessage::createMethodCall(
        m_storeService, storePath, storeInterface, QStringLiteral("Lookup"));
    lookup << QStringLiteral("devices") << QStringLiteral("microphone");
    const auto reply = m_bus.call(lookup, QDBus::Block, storeTimeoutMs);
    // This one error must be picked out before the general test below, which turns the other
    // errors, a timeout among them, into denied.
    if (reply.type() == QDBusMessage::ErrorMessage && reply.errorName() == notFoundError)
        return MicrophoneAuthorization::notDetermined;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return MicrophoneAuthorization::denied;
    const auto permissions = qdbus_cast<QMap<QString, QStringList>>(reply.arguments().constFirst());
    // Both lookups fall back to empty values, so an unlisted application or an empty list yields
    // an empty string. That matches neither "yes" nor "no" and ends as notDetermined, just as
    // "ask" does.
    const auto decision = permissions.value(applicationId).value(0);
    if (decision == QLatin1String("yes"))
        return MicrophoneAuthorization::authorized;
    if (decision == QLatin1String("no"))
        return MicrophoneAuthorization::denied;
    return MicrophoneAuthorization::notDetermined;
}

bool DesktopPermissions::openSettingsPage(SettingsPage page)
{
    const auto panel = page == SettingsPage::accessibility ? QStringLiteral("universal-access")
                                                           : QStringLiteral("sound");
    const auto program = QStandardPaths::findExecutable(QStringLiteral("gnome-control-center"));
    if (!program.isEmpty() && QProcess::startDetached(program, { panel }))
        return true;
    appLog().log(QStringLiteral("no settings page to open for %1").arg(panel));
    return false;
}

} // namespace quendle
