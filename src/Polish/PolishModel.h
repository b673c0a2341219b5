#pragma once

#include "Support/RawValue.h"

#include <QString>
#include <array>
#include <optional>

namespace quendle {

// The OpenAI model that polishes; stored under "polishModel" by its raw value.
class PolishModel {
public:
    enum Value { gpt5Mini, gpt5Nano, gpt4oMini };
    QUENDLE_RAW_VALUE_ENUM(PolishModel, { gpt5Mini, u"gpt-5-mini" }, { gpt5Nano, u"gpt-5-nano" },
        { gpt4oMini, u"gpt-4o-mini" })
    QString id() const { return rawValue(); }
    QString displayName() const; // plain text, not localized
    // "minimal" for the GPT-5 models, nothing for gpt-4o-mini.
    std::optional<QString> reasoningEffort() const;
    QString summary() const; // localized
};

} // namespace quendle
