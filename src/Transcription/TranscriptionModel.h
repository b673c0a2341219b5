#pragma once

#include "Support/RawValue.h"

#include <QString>
#include <array>
#include <optional>

namespace quendle {

// The OpenAI model that transcribes; stored under "transcriptionModel" by its raw value.
class TranscriptionModel {
public:
    enum Value { gptTranscribe };
    QUENDLE_RAW_VALUE_ENUM(TranscriptionModel, { gptTranscribe, u"gpt-transcribe" })
    QString id() const { return rawValue(); }
    QString displayName() const; // plain text
    QString summary() const; // localized
    double pricePerMinuteUSD() const;
    double pricePerHourUSD() const;
    // The hourly price as US-dollar currency in the user's locale (ICU's default) with two fraction
    // digits, one space and the localized "per hour".
    QString pricePerHourText() const;
};

} // namespace quendle
