#pragma once

#include <QString>
#include <array>
#include <optional>

namespace quendle {

// The OpenAI model that transcribes; stored under "transcriptionModel" by its raw value.
class TranscriptionModel {
public:
    enum Value { gptTranscribe };
    constexpr TranscriptionModel(Value value)
        : m_value(value)
    {
    }
    constexpr operator Value() const { return m_value; }

    static const std::array<TranscriptionModel, 1>& allCases();
    static std::optional<TranscriptionModel> fromRaw(const QString& raw);
    QString rawValue() const; // also the model name sent to OpenAI
    QString id() const { return rawValue(); }
    QString displayName() const; // plain text
    QString summary() const; // localized
    double pricePerMinuteUSD() const;
    double pricePerHourUSD() const;
    // The hourly price as US-dollar currency in the user's locale (ICU's default) with two fraction
    // digits, one space and the localized "per hour".
    QString pricePerHourText() const;

private:
    Value m_value;
};

} // namespace quendle
