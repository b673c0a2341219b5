/*
 * Runs a pulseaudio process on a socket in a temporary folder and points this process's
 * PULSE_SERVER at it until destruction. start() launches it, polls with pactl until it answers,
 * then makes the virtual microphone the default source; isReady() holds when all of that worked.
 * Sound played into stoppable_feed comes out of stoppable_mic, because the microphone is a remap
 * of that sink's monitor.
 */
#include "support/StoppablePulseAudio.h"

#include "support/FinishTask.h"
#include "support/PulseAudioSession.h"

#include <QDir>
#include <QFile>
#include <signal.h>

namespace quendle::test {

namespace {
constexpr auto startDeadline = std::chrono::seconds(30);
}

StoppablePulseAudio::StoppablePulseAudio()
{
    m_ready = start();
}

StoppablePulseAudio::~StoppablePulseAudio()
{
    resume();
    m_server.kill();
    m_server.waitForFinished();
}

bool StoppablePulseAudio::start()
{
    if (!m_scratch.isValid())
        return false;
    const QDir scratch(m_scratch.path());
    scratch.mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(scratch.filePath(QStringLiteral("runtime")),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString socket = scratch.filePath(QStringLiteral("native"));

    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(
        QStringLiteral("XDG_RUNTIME_DIR"), scratch.filePath(QStringLiteral("runtime")));
    environment.remove(QStringLiteral("PULSE_SERVER"));
    // The shared server holds PulseAudio's name on the session bus; a second one that asks for
    // it gives up.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    environment.remove(QStringLiteral("DISPLAY"));
    m_server.setProcessEnvironment(environment);
    m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // -n skips the default startup script, so the modules named here are the ones loaded, in this
    // order: the microphone's master must exist before it. The exit flags keep the server from
    // ending when idle or on a client's request.
    m_server.start(QStringLiteral("pulseaudio"),
        { QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
            QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--disallow-exit"),
            QStringLiteral("--use-pid-file=no"),
            QStringLiteral("--load=module-native-protocol-unix socket=") + socket,
            QStringLiteral("--load=module-null-sink sink_name=stoppable_feed"),
            QStringLiteral("--load=module-remap-source master=stoppable_feed.monitor "
                           "source_name=stoppable_mic") });
    if (!m_server.waitForStarted(int(std::chrono::milliseconds(startDeadline).count())))
        return false;

    // Must come before the polling, as pactl inherits this variable and would otherwise ask
    // another server.
    m_address.emplace("PULSE_SERVER", ("unix:" + socket).toUtf8());
    const bool answers = spinUntil(
        [&] {
            return m_server.state() != QProcess::Running
                || PulseAudioSession::run(QStringLiteral("pactl"), { QStringLiteral("info") });
        },
        startDeadline);
    // The wait also ends when the server dies, so its state is checked once more.
    return answers && m_server.state() == QProcess::Running
        && PulseAudioSession::setDefaultSource(QStringLiteral("stoppable_mic"));
}

void StoppablePulseAudio::stop()
{
    if (m_server.state() == QProcess::Running)
        ::kill(pid_t(m_server.processId()), SIGSTOP);
}

void StoppablePulseAudio::resume()
{
    if (m_server.state() == QProcess::Running)
        ::kill(pid_t(m_server.processId()), SIGCONT);
}

} // namespace quendle::test
