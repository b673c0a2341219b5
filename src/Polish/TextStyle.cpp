#include "TextStyle.h"

#include "Support/RawValue.h"

#include <QCoreApplication>

namespace quendle {

const std::array<TextStyle, 4>& TextStyle::allCases()
{
    static const std::array<TextStyle, 4> cases { strict, plain, chat, lively };
    return cases;
}

std::optional<TextStyle> TextStyle::fromRaw(const QString& raw)
{
    return caseWithRawValue<TextStyle>(raw);
}

QString TextStyle::rawValue() const
{
    switch (m_value) {
    case strict:
        return QStringLiteral("strict");
    case plain:
        return QStringLiteral("plain");
    case chat:
        return QStringLiteral("chat");
    case lively:
        return QStringLiteral("lively");
    }
    return {};
}

QString TextStyle::displayName() const
{
    switch (m_value) {
    case strict:
        return QCoreApplication::translate("Quendle", "Strict");
    case plain:
        return QCoreApplication::translate("Quendle", "Regular");
    case chat:
        return QCoreApplication::translate("Quendle", "Like in a chat");
    case lively:
        return QCoreApplication::translate("Quendle", "Lively");
    }
    return {};
}

QString TextStyle::sample() const
{
    switch (m_value) {
    case strict:
        return QCoreApplication::translate(
            "Quendle", "Hey, are you free for lunch tomorrow? Let’s do 12 if that works.");
    case plain:
        return QCoreApplication::translate(
            "Quendle", "Hey, are you free for lunch tomorrow? Let’s do 12 if that works");
    case chat:
        return QCoreApplication::translate(
            "Quendle", "hey are you free for lunch tomorrow? let’s do 12 if that works");
    case lively:
        return QCoreApplication::translate(
            "Quendle", "Hey! Are you free for lunch tomorrow? Let’s do 12 if that works!");
    }
    return {};
}

} // namespace quendle
