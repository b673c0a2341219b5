#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace quendle::test {

// A program the test starts beside itself. What it prints (both channels together) is kept, so
// the test can wait for a line while its own event loop keeps its servers answering.
class ChildProcess {
public:
    ChildProcess(const QString& program, const QStringList& arguments,
        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    QByteArray output() const { return m_output; }
    // Waits until the output holds `text` somewhere after its first `from` bytes.
    bool waitForOutput(const QByteArray& text, int timeoutMs, qsizetype from = 0);
    // The output's next line after `from` that is complete, or an empty one when none came in time.
    QByteArray waitForLine(qsizetype& from, int timeoutMs);
    bool waitForExit(int timeoutMs);
    // SIGTERM, then waits for the exit.
    bool terminate(int timeoutMs);

    bool exitedNormally() const;
    int exitCode() const { return m_process.exitCode(); }
    qint64 processId() const { return m_process.processId(); }

private:
    QProcess m_process;
    QByteArray m_output;
};

} // namespace quendle::test
