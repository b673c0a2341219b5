#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace quendle {

// Turns SIGTERM, SIGINT and SIGHUP into a signal on the main thread, so that the program ends
// through its normal termination step (the hotkey watch released) when the session or a user
// stops it. The handler only writes to a socket; everything else happens on the event loop.
class TerminationSignals final : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

Q_SIGNALS:
    void received(int signalNumber);

private:
    void readSignal();
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace quendle
