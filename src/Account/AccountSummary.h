#pragma once

#include "Support/Clock.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace quendle {

struct AccountStatus;

// What the Account tab shows of a signed-in account, built afresh from the last status.
struct AccountSummary {
    explicit AccountSummary(const AccountStatus& status, const Clock& clock = Clock::system());

    std::optional<QString> stat;
    std::optional<QDateTime> offlineUntil;

    bool operator==(const AccountSummary&) const = default;

    // Hours and minutes with abbreviated unit names, zero units left out, in the user's locale.
    static QString duration(qint64 seconds);
};

} // namespace quendle
