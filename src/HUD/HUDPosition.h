#pragma once

#include "Support/RawValue.h"

#include <QString>
#include <array>
#include <optional>

namespace quendle {

// Where the recording overlay is placed; stored under "hudPosition" by its raw value.
class HUDPosition {
public:
    enum Value { aboveDock, atCursor, off };
    QUENDLE_RAW_VALUE_ENUM(
        HUDPosition, { aboveDock, u"aboveDock" }, { atCursor, u"atCursor" }, { off, u"off" })
    QString id() const { return rawValue(); }
    // Localized.
    QString title() const;
};

} // namespace quendle
