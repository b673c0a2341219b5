#pragma once

#include "Platform/Power/SystemWake.h"

namespace quendle {

// logind's PrepareForSleep(false) on the system bus. Without a system bus or logind it never
// reports a wake.
class LogindSystemWake final : public SystemWake {
    Q_OBJECT

public:
    explicit LogindSystemWake(QObject* parent = nullptr);

private Q_SLOTS:
    void prepareForSleep(bool sleeping);
};

} // namespace quendle
