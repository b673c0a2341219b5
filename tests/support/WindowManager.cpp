#include "support/WindowManager.h"

#include "support/FinishTask.h"

#include <QElapsedTimer>
#include <QThread>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <xcb/xcb.h>

namespace quendle::test {

namespace {

QProcessEnvironment withDisplay(QProcessEnvironment environment, const QString& display)
{
    environment.insert(QStringLiteral("DISPLAY"), display);
    return environment;
}

QByteArray xprop(const QString& display, const QStringList& arguments)
{
    QProcess query;
    query.setProcessEnvironment(withDisplay(QProcessEnvironment::systemEnvironment(), display));
    query.start(QStringLiteral("xprop"), arguments);
    if (!query.waitForFinished(generousDeadlineMs) || query.exitCode() != 0)
        return {};
    return query.readAllStandardOutput();
}

// A window manager names a window of its own in the root window's _NET_SUPPORTING_WM_CHECK
// once it manages the screen. The property outlives a manager that ended, so the window it
// names must still exist.
bool windowManagerAnnounced(const QString& display)
{
    const QByteArray root
        = xprop(display, { QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK") });
    const qsizetype at = root.indexOf("# ");
    if (at < 0)
        return false;
    const QString window = QString::fromLatin1(root.mid(at + 2).trimmed());
    return !xprop(display, { QStringLiteral("-id"), window, QStringLiteral("_NET_WM_NAME") })
                .isEmpty();
}

// A window manager announces itself before it grabs its shortcuts (icewm does, by some
// milliseconds on a busy machine), and tests that meet those grabs must not start in between.
// Every window manager the tests run holds Alt+Tab; the server refuses a second grab of it.
bool windowManagerHoldsAltTab(const QString& display)
{
    const QByteArray name = display.toLocal8Bit();
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
        xcb_connect(name.constData(), nullptr), &xcb_disconnect);
    if (xcb_connection_has_error(connection.get()))
        return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection.get())).data->root;
    constexpr xcb_keycode_t tab = 23; // the X server's default keymap, which the tests keep
    const xcb_void_cookie_t grab = xcb_grab_key_checked(
        connection.get(), 0, root, XCB_MOD_MASK_1, tab, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    const std::unique_ptr<xcb_generic_error_t, decltype(&free)> error(
        xcb_request_check(connection.get(), grab), &free);
    return error && error->error_code == XCB_ACCESS;
}

bool waitUntil(const std::function<bool()>& condition)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!condition()) {
        if (elapsed.elapsed() > generousDeadlineMs)
            return false;
        QThread::msleep(50);
    }
    return true;
}

void stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

} // namespace

WindowManager::WindowManager(const QString& display, const QString& program)
    : m_display(display)
{
    m_process.setProcessEnvironment(withDisplay(QProcessEnvironment::systemEnvironment(), display));
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.setStandardOutputFile(QProcess::nullDevice());
    const bool openbox = program == QLatin1String("openbox");
    m_process.start(
        program, openbox ? QStringList { QStringLiteral("--sm-disable") } : QStringList());
    m_running = m_process.waitForStarted(generousDeadlineMs) && waitUntil([&] {
        return m_process.state() == QProcess::Running && windowManagerAnnounced(display)
            && windowManagerHoldsAltTab(display);
    });
}

WindowManager::~WindowManager()
{
    stop(m_process);
}

bool WindowManager::activate(unsigned long window) const
{
    QProcess activation;
    activation.setProcessEnvironment(
        withDisplay(QProcessEnvironment::systemEnvironment(), m_display));
    activation.start(QStringLiteral("xdotool"),
        { QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(window) });
    return activation.waitForFinished(generousDeadlineMs) && activation.exitCode() == 0;
}

bool WindowManager::becomesActive(unsigned long window) const
{
    const QByteArray expected = "# 0x" + QByteArray::number(qulonglong(window), 16);
    return waitUntil([&] {
        return xprop(m_display, { QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW") })
            .trimmed()
            .endsWith(expected);
    });
}

PrivateDesktop::PrivateDesktop(QSize screen, bool withWindowManager)
{
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return;
    // The server names the display it found free on the descriptor it is given.
    m_server.setChildProcessModifier([write = pipeFds[1]] { dup2(write, 3); });
    m_server.setStandardOutputFile(QProcess::nullDevice());
    m_server.setStandardErrorFile(QProcess::nullDevice());
    m_server.start(QStringLiteral("Xvfb"),
        { QStringLiteral("-displayfd"), QStringLiteral("3"), QStringLiteral("-screen"),
            QStringLiteral("0"),
            QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()),
            QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-ac"),
            // Otherwise the server resets each time its last client leaves, as a probe of the
            // window manager's start does: the window manager, connecting meanwhile, fails.
            QStringLiteral("-noreset") });
    close(pipeFds[1]);
    QByteArray number;
    char c = 0;
    if (m_server.waitForStarted(generousDeadlineMs)) {
        while (read(pipeFds[0], &c, 1) == 1 && c != '\n')
            number.append(c);
    }
    close(pipeFds[0]);
    if (number.isEmpty())
        return;
    m_display = QStringLiteral(":") + QString::fromLatin1(number);
    if (withWindowManager)
        m_windowManager = std::make_unique<WindowManager>(m_display);
}

PrivateDesktop::~PrivateDesktop()
{
    m_windowManager.reset();
    stop(m_server);
}

bool PrivateDesktop::isReady() const
{
    return !m_display.isEmpty() && (!m_windowManager || m_windowManager->isRunning());
}

QProcessEnvironment PrivateDesktop::environment(QProcessEnvironment base) const
{
    return withDisplay(std::move(base), m_display);
}

} // namespace quendle::test
