#pragma once

#include "Insertion/InsertionMethod.h"

#include <QtGlobal>
#include <vector>

namespace quendle {

class UserDefaults;

// How one insertion goes about it, read from the user defaults when the insertion starts. The
// program only reads these keys; a user sets them by hand.
struct InsertionConfiguration {
    // Tried in this order; a method may appear more than once.
    std::vector<InsertionMethod> order;
    // Seconds the pasted text stays on the clipboard before the user's items come back.
    double clipboardRestoreDelay = 0.3;
    double clipboardRestoreDelayPerCharacter = 0.002;
    // Seconds any one accessibility call may take.
    double accessibilityTimeout = 1.0;

    static InsertionConfiguration fallback();
    // Reads the standard user defaults every time.
    static InsertionConfiguration current();
    static InsertionConfiguration read(const UserDefaults& defaults);

    // Long texts take the target longer to paste, but never keep the user's clipboard away for
    // more than three seconds.
    double restoreDelay(qsizetype characters) const;

    static constexpr double maximumRestoreDelay = 3.0;

    bool operator==(const InsertionConfiguration&) const = default;
};

} // namespace quendle
