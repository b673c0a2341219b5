#pragma once

#include <QString>
#include <array>
#include <optional>

namespace quendle {

// How a polished transcript is rewritten; stored under "textStyle" by its raw value.
class TextStyle {
public:
    enum Value { strict, plain, chat, lively };
    constexpr TextStyle(Value value)
        : m_value(value)
    {
    }
    constexpr operator Value() const { return m_value; }

    static const std::array<TextStyle, 4>& allCases();
    static std::optional<TextStyle> fromRaw(const QString& raw);
    QString rawValue() const;
    QString id() const { return rawValue(); }
    QString displayName() const; // localized
    QString sample() const; // localized

private:
    Value m_value;
};

} // namespace quendle
