#pragma once

#include "Hotkeys/ModifierKey.h"
#include "Support/RawValue.h"

#include <QJsonObject>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace quendle {

// One global hotkey: a key with modifiers, modifiers held alone, or one modifier tapped twice.
struct Hotkey {
    class Trigger {
    public:
        enum Value { press, holdModifier, doubleTap };
        QUENDLE_RAW_VALUE_ENUM(Trigger, { press, u"press" }, { holdModifier, u"holdModifier" },
            { doubleTap, u"doubleTap" })
    };

    // Without `distinguishesSides`, a press hotkey ignores sides and the modifier-only
    // triggers tell them apart.
    Hotkey(std::optional<std::uint16_t> keyCode, ModifierSet modifiers, Trigger trigger,
        bool interceptsEvent, std::optional<bool> distinguishesSides = std::nullopt);

    std::optional<std::uint16_t> keyCode;
    ModifierSet modifiers;
    Trigger trigger;
    bool interceptsEvent;
    bool distinguishesSides;

    // Whether the key and the modifiers held are this hotkey; a Caps Lock left on never stands
    // in the way, unless the hotkey is made with Caps Lock.
    bool matches(std::optional<std::uint16_t> keyCode, const ModifierSet& modifiers) const;
    bool isStillHeld(const ModifierSet& held) const;
    QStringList displayCaps() const;

    QJsonObject toJson() const;
    static std::optional<Hotkey> fromJson(const QJsonObject& object);

    bool operator==(const Hotkey& other) const = default;

private:
    ModifierSet lockStateIgnored(ModifierSet given) const;
};

} // namespace quendle
