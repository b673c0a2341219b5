/*
 * Runs a program and gathers its output in m_output as it arrives; the waits poll that buffer or
 * the process state while the event loop runs.
 */
#include "ChildProcess.h"

#include <QTest>

namespace quendle::test {

ChildProcess::ChildProcess(
    const QString& program, const QStringList& arguments, const QProcessEnvironment& environment)
{
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // Connected before the start, so no output goes unnoticed.
    QObject::connect(&m_process, &QProcess::readyRead, [this] { m_output += m_process.readAll(); });
    m_process.start(program, arguments);
}

ChildProcess::~ChildProcess()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    // Gives the killed process time to end before m_process is destroyed.
    m_process.waitForFinished(5000);
}

bool ChildProcess::waitForOutput(const QByteArray& text, int timeoutMs, qsizetype from)
{
    return QTest::qWaitFor([&] { return m_output.indexOf(text, from) >= 0; }, timeoutMs);
}

QByteArray ChildProcess::waitForLine(qsizetype& from, int timeoutMs)
{
    if (!QTest::qWaitFor([&] { return m_output.indexOf('\n', from) >= 0; }, timeoutMs))
        return {};
    const qsizetype end = m_output.indexOf('\n', from);
    const QByteArray line = m_output.mid(from, end - from).trimmed();
    // Steps past the newline: "a\nb\n" from 0 gives "a" and leaves 2. After a timeout `from` is
    // unchanged.
    from = end + 1;
    return line;
}

bool ChildProcess::waitForExit(int timeoutMs)
{
    return QTest::qWaitFor([&] { return m_process.state() == QProcess::NotRunning; }, timeoutMs);
}

bool ChildProcess::terminate(int timeoutMs)
{
    m_process.terminate();
    return waitForExit(timeoutMs);
}

bool ChildProcess::exitedNormally() const
{
    // A program that never started is also not running, so that case is excluded separately.
    return m_process.state() == QProcess::NotRunning && m_process.error() != QProcess::FailedToStart
        && m_process.exitStatus() == QProcess::NormalExit;
}

} // namespace quendle::test
