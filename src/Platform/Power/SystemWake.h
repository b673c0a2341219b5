#pragma once

#include <QObject>

namespace quendle {

// Says when the computer has woken from sleep. This base never does; tests emit didWake.
class SystemWake : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

Q_SIGNALS:
    void didWake();
};

} // namespace quendle
