#pragma once

#include <QObject>

namespace quendle {

// Says when the program becomes the active application. This base never does; tests emit
// didBecomeActive.
class ApplicationActivation : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

Q_SIGNALS:
    void didBecomeActive();
};

} // namespace quendle
