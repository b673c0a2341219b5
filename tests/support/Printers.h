#pragma once

// How a failed expectation shows Qt's texts and the program's enumerations: as text, where the
// test framework would print their bytes. Every test file sees these (the build includes this
// header first), so a printer is never missing from one comparison and present in another.

#include <QByteArray>
#include <QMetaEnum>
#include <QString>
#include <QStringView>
#include <array>
#include <ostream>
#include <string_view>
#include <type_traits>
#include <utility>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(QStringView text, std::ostream* out)
{
    PrintTo(text.toString(), out);
}

inline void PrintTo(const QByteArray& bytes, std::ostream* out)
{
    *out << "QByteArray(\"" << bytes.toStdString() << "\")";
}

namespace quendle::test::printing {

// The compiler spells a constant of an enumeration in a template's signature: the case's
// qualified name for a declared case, a cast of a number otherwise.
template <auto value> constexpr std::string_view spelled()
{
    constexpr std::string_view signature = __PRETTY_FUNCTION__;
    constexpr std::string_view opening = "value = ";
    const auto start = signature.find(opening) + opening.size();
    return signature.substr(start, signature.find_first_of(";]", start) - start);
}

template <typename Enumeration, int... index>
std::string_view caseName(Enumeration value, std::integer_sequence<int, index...>)
{
    static constexpr std::array names { spelled<static_cast<Enumeration>(index)>()... };
    const auto number = static_cast<long long>(value);
    if (number < 0 || number >= static_cast<long long>(names.size()))
        return {};
    const std::string_view name = names[std::size_t(number)];
    return name.starts_with('(') ? std::string_view() : name;
}

// Enumerations with at most this many cases from 0 up are printed by name.
inline constexpr int namedCases = 48;

} // namespace quendle::test::printing

namespace quendle {

// A case of any of the program's enumerations: the name Qt's meta-object system knows for it,
// else the name the compiler spells, else its number.
template <typename Enumeration>
requires std::is_enum_v<Enumeration>
void PrintTo(const Enumeration& value, std::ostream* out)
{
    if constexpr (QtPrivate::IsQEnumHelper<Enumeration>::Value) {
        const QMetaEnum meta = QMetaEnum::fromType<Enumeration>();
        if (const char* key = meta.valueToKey(int(value))) {
            *out << meta.scope() << "::" << meta.enumName() << "::" << key;
            return;
        }
    } else {
        const std::string_view name = test::printing::caseName(
            value, std::make_integer_sequence<int, test::printing::namedCases>());
        if (!name.empty()) {
            *out << name;
            return;
        }
    }
    *out << "enumeration case " << static_cast<long long>(value);
}

// A value of the program's stored enumerations by its raw value, as the defaults file has it.
template <typename Value>
requires requires(const Value& value)
{
    {
        value.rawValue()
        } -> std::convertible_to<QString>;
}
void PrintTo(const Value& value, std::ostream* out)
{
    *out << value.rawValue().toStdString();
}

} // namespace quendle
