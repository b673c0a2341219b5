#pragma once

#include "support/ScopedEnvironment.h"

#include <QProcess>
#include <QTemporaryDir>
#include <optional>

namespace quendle::test {

// A PulseAudio server of its own with a virtual microphone, which this process's libpulse
// clients reach from construction on (PULSE_SERVER). It can be stopped as a hung sound server
// would be, without touching the server that the other tests of the session share.
class StoppablePulseAudio {
public:
    StoppablePulseAudio();
    ~StoppablePulseAudio();
    StoppablePulseAudio(const StoppablePulseAudio&) = delete;
    StoppablePulseAudio& operator=(const StoppablePulseAudio&) = delete;

    // The server answers and offers its microphone.
    bool isReady() const { return m_ready; }
    void stop(); // SIGSTOP: requests queue unanswered
    void resume(); // SIGCONT: the queue is answered

private:
    bool start();

    QTemporaryDir m_scratch;
    QProcess m_server;
    std::optional<ScopedEnvironment> m_address;
    bool m_ready = false;
};

} // namespace quendle::test
