#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace quendle {

// One running program per user session. The first start owns a local socket in the user's
// runtime folder (reachable by that user alone); a later start asks it to come forward and then
// gives up its own launch.
class SingleInstance final : public QObject {
    Q_OBJECT

public:
    explicit SingleInstance(QString socketPath = defaultSocketPath(), QObject* parent = nullptr);

    // True when this process is now the one instance; false when another answered, which has
    // then been asked to show itself.
    bool claim();
    // Claims the socket without asking whoever holds it: the copy an update replaces, which
    // may still be on its way out (or stopped) and must not keep its successor from starting.
    void takeOver();

    static QString defaultSocketPath();

Q_SIGNALS:
    // Another start asked the running program to show its settings window.
    void activationRequested();

private:
    bool askRunningInstance();
    void acceptConnection();

    QString m_socketPath;
    QLocalServer m_server;
};

} // namespace quendle
