/*
 * Gives modifier keys their labels and display ranks, converts them to and from JSON, and reduces
 * a set of keys to the kinds it contains.
 */
#include "ModifierKey.h"

#include "Support/JsonReader.h"

namespace quendle {

// The names Linux desktops print on their shortcuts.
QString ModifierKey::Kind::symbol() const
{
    switch (m_value) {
    case control:
        return QStringLiteral("Ctrl");
    case option:
        return QStringLiteral("Alt");
    case shift:
        return QStringLiteral("Shift");
    case command:
        return QStringLiteral("Super");
    case fn:
        return QStringLiteral("Fn");
    case capsLock:
        return QStringLiteral("Caps Lock");
    }
    // Reached only if the value is none of the enumerators; the switch has no default, so
    // compilers can warn when a new kind is left out.
    return {};
}

int ModifierKey::Kind::displayRank() const
{
    // Lower ranks come first, giving capsLock, fn, control, option, shift, command.
    switch (m_value) {
    case control:
        return 2;
    case option:
        return 3;
    case shift:
        return 4;
    case command:
        return 5;
    case fn:
        return 1;
    case capsLock:
        return 0;
    }
    return 0;
}

QJsonObject ModifierKey::toJson() const
{
    return { { QStringLiteral("kind"), kind.rawValue() },
        { QStringLiteral("side"), side.rawValue() } };
}

std::optional<ModifierKey> ModifierKey::fromJson(const QJsonObject& object)
{
    const JsonReader reader(object);
    const auto kindText = reader.string(QStringLiteral("kind")).required();
    const auto sideText = reader.string(QStringLiteral("side")).required();
    // A missing key and an unknown raw value both end in nullopt, so no half-read modifier gets
    // out.
    if (!kindText || !sideText)
        return std::nullopt;
    const auto kind = Kind::fromRaw(*kindText);
    const auto side = Side::fromRaw(*sideText);
    if (!kind || !side)
        return std::nullopt;
    return ModifierKey { *kind, *side };
}

ModifierKindSet kindsOf(const ModifierSet& modifiers)
{
    // The set drops the side: left shift and right shift together give a single shift.
    ModifierKindSet kinds;
    for (const ModifierKey& key : modifiers)
        kinds.insert(key.kind);
    return kinds;
}

} // namespace quendle
