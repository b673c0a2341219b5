#pragma once

#include <QString>
#include <array>
#include <optional>

namespace quendle {

// Where the recording overlay is placed; stored under "hudPosition" by its raw value.
class HUDPosition {
public:
    enum Value { aboveDock, atCursor, off };
    constexpr HUDPosition(Value value)
        : m_value(value)
    {
    }
    constexpr operator Value() const { return m_value; }

    static const std::array<HUDPosition, 3>& allCases();
    // Exactly "aboveDock", "atCursor" or "off".
    static std::optional<HUDPosition> fromRaw(const QString& raw);
    QString rawValue() const;
    QString id() const { return rawValue(); }
    // Localized.
    QString title() const;

private:
    Value m_value;
};

} // namespace quendle
