#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <memory>

namespace quendle::test {

// openbox, the window manager a desktop user has, started on an X display for as long as the
// object lives. Focus, activation, stacking and the window manager's own keyboard grabs
// (Alt+Tab, Alt+F4) then behave as on a desktop.
class WindowManager {
public:
    // On the display the test session runs on, or on the one named; openbox, or another window
    // manager named by its program ("icewm").
    explicit WindowManager(const QString& display = qEnvironmentVariable("DISPLAY"),
        const QString& program = QStringLiteral("openbox"));
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // True once the window manager manages the display's screen.
    bool isRunning() const { return m_running; }
    // Asks the window manager to make the window active, as a click on it would.
    bool activate(unsigned long window) const;
    // Waits (bounded) until the window manager names the window as the active one.
    bool becomesActive(unsigned long window) const;

private:
    QString m_display;
    QProcess m_process;
    bool m_running = false;
};

// An X server of the test's own (Xvfb) with a screen of the given size, managed by openbox:
// a laptop's desktop, for a program started as a child process.
class PrivateDesktop {
public:
    explicit PrivateDesktop(QSize screen = QSize(1280, 800), bool withWindowManager = true);
    ~PrivateDesktop();
    PrivateDesktop(const PrivateDesktop&) = delete;
    PrivateDesktop& operator=(const PrivateDesktop&) = delete;

    bool isReady() const;
    // ":N", for DISPLAY.
    QString display() const { return m_display; }
    // The environment given, with DISPLAY naming this desktop.
    QProcessEnvironment environment(
        QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const;

private:
    QProcess m_server;
    QString m_display;
    std::unique_ptr<WindowManager> m_windowManager;
};

} // namespace quendle::test
