#pragma once

#include "support/ScopedEnvironment.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <optional>

namespace quendle::test {

// A gnome-keyring of its own (unlocked, with an empty login collection) on a D-Bus session bus
// of its own, which this process uses as its session bus from construction on: build it before
// anything in the process has reached the session bus. It can be stopped as a hung or busy
// keyring would be, without touching the keyring that the other tests of the session share.
class StoppableKeyring {
public:
    StoppableKeyring();
    ~StoppableKeyring();
    StoppableKeyring(const StoppableKeyring&) = delete;
    StoppableKeyring& operator=(const StoppableKeyring&) = delete;

    // The keyring owns the Secret Service's name on the bus and answers.
    bool isReady() const { return m_ready; }
    void stop(); // SIGSTOP: messages queue unanswered
    void resume(); // SIGCONT: the queue is answered

private:
    bool start();

    QTemporaryDir m_scratch;
    QProcess m_bus;
    QProcess m_keyring;
    std::optional<ScopedEnvironment> m_address;
    bool m_ready = false;
};

} // namespace quendle::test
