#include "KeyTargetProcess.h"

#include "TestSupport.h"

#include <QDeadlineTimer>
#include <X11/Xlib.h>

namespace quendle::test {

KeyTargetProcess::KeyTargetProcess() = default;

KeyTargetProcess::~KeyTargetProcess()
{
    // Waiting after the kill reaps the child before the QProcess member is destroyed.
    m_process.kill();
    m_process.waitForFinished(5000);
}

bool KeyTargetProcess::start()
{
    m_process.start(binaryPath(QStringLiteral("tests/key_target")), {});
    if (!m_process.waitForStarted(generousDeadlineMs))
        return false;
    const QDeadlineTimer deadline(generousDeadline);
    while (!deadline.hasExpired()) {
        readOutput();
        for (const QString& line : std::as_const(m_lines)) {
            if (line.startsWith(QLatin1String("ready "))) {
                // Skips the six characters of "ready ", so "ready 4194305" gives 4194305.
                m_windowId = line.mid(6).toULong();
                focus();
                return true;
            }
        }
        m_process.waitForReadyRead(50);
    }
    return false;
}

void KeyTargetProcess::focus()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return;
    XSetInputFocus(display, m_windowId, RevertToParent, CurrentTime);
    // Waits until the X server has handled the focus request.
    XSync(display, False);
    XCloseDisplay(display);
}

bool KeyTargetProcess::waitForLine(const QString& line, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (true) {
        // Reading comes before the deadline check, so even a timeout of 0 sees output that has
        // already arrived. A line from before the call also matches.
        readOutput();
        if (m_lines.contains(line))
            return true;
        if (deadline.hasExpired())
            return false;
        m_process.waitForReadyRead(20);
    }
}

QStringList KeyTargetProcess::lines()
{
    readOutput();
    return m_lines;
}

bool KeyTargetProcess::waitForExit(int timeoutMs)
{
    return m_process.state() == QProcess::NotRunning || m_process.waitForFinished(timeoutMs);
}

void KeyTargetProcess::readOutput()
{
    m_partial += m_process.readAllStandardOutput();
    int end;
    // An unfinished line stays in m_partial until its newline arrives, so a UTF-8 character split
    // between two reads is decoded whole.
    while ((end = m_partial.indexOf('\n')) >= 0) {
        m_lines.append(QString::fromUtf8(m_partial.left(end)));
        m_partial.remove(0, end + 1);
    }
}

} // namespace quendle::test
