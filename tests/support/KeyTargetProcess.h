#pragma once

#include "support/FinishTask.h"

#include <QProcess>
#include <QString>
#include <QStringList>

namespace quendle::test {

// The key_target window in a process of its own, focused, with the key events it received.
class KeyTargetProcess {
public:
    KeyTargetProcess();
    ~KeyTargetProcess();

    // Starts the window and gives it the input focus; false when it did not come up in time.
    bool start();
    unsigned long windowId() const { return m_windowId; }
    void focus();
    // Waits (bounded) until the window reported this line, e.g. "press 38".
    bool waitForLine(const QString& line, int timeoutMs = generousDeadlineMs);
    QStringList lines();
    // Waits (bounded) until the window's process ended, as it does when its window is closed.
    bool waitForExit(int timeoutMs = generousDeadlineMs);

private:
    void readOutput();

    QProcess m_process;
    QStringList m_lines;
    QByteArray m_partial;
    unsigned long m_windowId = 0;
};

} // namespace quendle::test
