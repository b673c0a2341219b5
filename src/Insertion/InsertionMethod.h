#pragma once

#include "Support/RawValue.h"

#include <QString>
#include <array>
#include <optional>

namespace quendle {

// A way of putting text into the focused field; stored in "insertionOrder" by its raw value and
// named by it in the log.
class InsertionMethod {
public:
    enum Value { clipboard, accessibility };
    QUENDLE_RAW_VALUE_ENUM(
        InsertionMethod, { clipboard, u"clipboard" }, { accessibility, u"accessibility" })
};

} // namespace quendle
