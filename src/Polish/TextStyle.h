#pragma once

#include "Support/RawValue.h"

#include <QString>
#include <array>
#include <optional>

namespace quendle {

// How a polished transcript is rewritten; stored under "textStyle" by its raw value.
class TextStyle {
public:
    enum Value { strict, plain, chat, lively };
    QUENDLE_RAW_VALUE_ENUM(TextStyle, { strict, u"strict" }, { plain, u"plain" }, { chat, u"chat" },
        { lively, u"lively" })
    QString id() const { return rawValue(); }
    QString displayName() const; // localized
    QString sample() const; // localized
};

} // namespace quendle
