#pragma once

#include <QString>
#include <array>
#include <optional>

namespace quendle {

// The OpenAI model that polishes; stored under "polishModel" by its raw value.
class PolishModel {
public:
    enum Value { gpt5Mini, gpt5Nano, gpt4oMini };
    constexpr PolishModel(Value value)
        : m_value(value)
    {
    }
    constexpr operator Value() const { return m_value; }

    static const std::array<PolishModel, 3>& allCases();
    static std::optional<PolishModel> fromRaw(const QString& raw);
    QString rawValue() const;
    QString id() const { return rawValue(); }
    QString displayName() const; // plain text, not localized
    // "minimal" for the GPT-5 models, nothing for gpt-4o-mini.
    std::optional<QString> reasoningEffort() const;
    QString summary() const; // localized

private:
    Value m_value;
};

} // namespace quendle
