#pragma once

#include <QString>
#include <array>
#include <optional>

namespace quendle {

// A way of putting text into the focused field; stored in "insertionOrder" by its raw value and
// named by it in the log.
class InsertionMethod {
public:
    enum Value { clipboard, accessibility };
    constexpr InsertionMethod(Value value)
        : m_value(value)
    {
    }
    constexpr operator Value() const { return m_value; }

    static const std::array<InsertionMethod, 2>& allCases();
    static std::optional<InsertionMethod> fromRaw(const QString& raw);
    QString rawValue() const;

private:
    Value m_value;
};

} // namespace quendle
