#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

namespace quendle {

// One case of an enumeration and the text it is known by: its stored raw value, or its name as
// the log writes it.
template <typename Value> struct EnumCase {
    Value value;
    const char16_t* text;
};

namespace enum_cases {

// The table must list every case once, in declaration order, so that a case indexes its row.
template <typename Value, std::size_t count>
constexpr bool inDeclarationOrder(const EnumCase<Value> (&table)[count])
{
    for (std::size_t index = 0; index < count; ++index) {
        if (static_cast<std::size_t>(table[index].value) != index)
            return false;
    }
    return true;
}

template <typename Enumeration, typename Value, std::size_t count, std::size_t... index>
constexpr std::array<Enumeration, count> all(
    const EnumCase<Value> (&table)[count], std::index_sequence<index...>)
{
    return { { Enumeration(table[index].value)... } };
}

template <typename Value, std::size_t count>
QString text(const EnumCase<Value> (&table)[count], Value value)
{
    // Like a string literal, the text is never copied or freed.
    const char16_t* const text = table[static_cast<std::size_t>(value)].text;
    return QString::fromRawData(
        reinterpret_cast<const QChar*>(text), qsizetype(std::char_traits<char16_t>::length(text)));
}

// Case-sensitive, no trimming.
template <typename Enumeration, typename Value, std::size_t count>
std::optional<Enumeration> withText(const EnumCase<Value> (&table)[count], const QString& text)
{
    for (const EnumCase<Value>& row : table) {
        if (text == QStringView(row.text))
            return Enumeration(row.value);
    }
    return std::nullopt;
}

} // namespace enum_cases

// The case of a stored enumeration whose raw value is exactly `raw` (case-sensitive, no
// trimming), looked up in declaration order.
template <typename Enumeration> std::optional<Enumeration> caseWithRawValue(const QString& raw)
{
    for (const Enumeration candidate : Enumeration::allCases()) {
        if (candidate.rawValue() == raw)
            return candidate;
    }
    return std::nullopt;
}

} // namespace quendle

// The members every enumeration of the program shares, placed in its class right after its
// `enum Value { … };` with one { case, u"text" } row per case in declaration order: the
// conversions to and from `Value` and `allCases()` in declaration order. Leaves the class in its
// public section.
#define QUENDLE_ENUM_CASES(Type, ...)                                                              \
public:                                                                                            \
    static constexpr ::quendle::EnumCase<Value> caseTable[] = { __VA_ARGS__ };                     \
    static_assert(::quendle::enum_cases::inDeclarationOrder(caseTable),                            \
        "one row per case, in declaration order");                                                 \
    constexpr Type(Value value)                                                                    \
        : m_value(value)                                                                           \
    {                                                                                              \
    }                                                                                              \
    constexpr operator Value() const                                                               \
    {                                                                                              \
        return m_value;                                                                            \
    }                                                                                              \
    static constexpr std::array<Type, std::size(caseTable)> allCases()                             \
    {                                                                                              \
        return ::quendle::enum_cases::all<Type>(                                                   \
            caseTable, std::make_index_sequence<std::size(caseTable)>());                          \
    }                                                                                              \
                                                                                                   \
private:                                                                                           \
    Value m_value {}; /* the first case, for a type that declares a default constructor */         \
                                                                                                   \
public:

// An enumeration stored by its raw value: the shared members, `rawValue()` and `fromRaw()`.
#define QUENDLE_RAW_VALUE_ENUM(Type, ...)                                                          \
    QUENDLE_ENUM_CASES(Type, __VA_ARGS__)                                                          \
    QString rawValue() const                                                                       \
    {                                                                                              \
        return ::quendle::enum_cases::text(caseTable, m_value);                                    \
    }                                                                                              \
    static std::optional<Type> fromRaw(const QString& raw)                                         \
    {                                                                                              \
        return ::quendle::enum_cases::withText<Type>(caseTable, raw);                              \
    }

// An enumeration the log names by its cases: the shared members and `name()`.
#define QUENDLE_NAMED_ENUM(Type, ...)                                                              \
    QUENDLE_ENUM_CASES(Type, __VA_ARGS__)                                                          \
    QString name() const                                                                           \
    {                                                                                              \
        return ::quendle::enum_cases::text(caseTable, m_value);                                    \
    }
