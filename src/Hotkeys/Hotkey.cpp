#include "Hotkey.h"

#include "Hotkeys/KeyCodeNames.h"
#include "Support/JsonReader.h"

#include <QJsonArray>
#include <algorithm>
#include <vector>

namespace quendle {

// Without an explicit choice, sides are ignored for the `press` trigger and count for the others.
Hotkey::Hotkey(std::optional<std::uint16_t> keyCode, ModifierSet modifiers, Trigger trigger,
    bool interceptsEvent, std::optional<bool> distinguishesSides)
    : keyCode(keyCode)
    , modifiers(std::move(modifiers))
    , trigger(trigger)
    , interceptsEvent(interceptsEvent)
    , distinguishesSides(distinguishesSides.value_or(trigger != Trigger::press))
{
}

// Caps Lock reaches the flags as a lock state, not as a key held: left on, it would keep every
// other hotkey from ever matching. It counts only for a hotkey made with it.
ModifierSet Hotkey::lockStateIgnored(ModifierSet given) const
{
    const ModifierKey capsLock { ModifierKey::Kind::capsLock, ModifierKey::Side::only };
    if (!modifiers.count(capsLock))
        given.erase(capsLock);
    return given;
}

bool Hotkey::matches(std::optional<std::uint16_t> givenKeyCode, const ModifierSet& givenFlags) const
{
    if (keyCode != givenKeyCode)
        return false;
    const ModifierSet given = lockStateIgnored(givenFlags);
    if (distinguishesSides)
        return modifiers == given;
    return kindsOf(modifiers) == kindsOf(given);
}

bool Hotkey::isStillHeld(const ModifierSet& heldFlags) const
{
    if (keyCode || modifiers.empty())
        return false;
    const ModifierSet held = lockStateIgnored(heldFlags);
    if (distinguishesSides)
        return std::includes(held.begin(), held.end(), modifiers.begin(), modifiers.end(),
            ModifierKeyStorageOrder());
    const ModifierKindSet heldKinds = kindsOf(held);
    const ModifierKindSet ownKinds = kindsOf(modifiers);
    return std::includes(heldKinds.begin(), heldKinds.end(), ownKinds.begin(), ownKinds.end());
}

QStringList Hotkey::displayCaps() const
{
    std::vector<ModifierKey> sorted(modifiers.begin(), modifiers.end());
    // The set iterates in storage order, which serves comparison, so the caps are sorted
    // separately for display.
    std::stable_sort(sorted.begin(), sorted.end(), ModifierKey::displaysBefore);
    QStringList caps;
    for (const ModifierKey& key : sorted) {
        QString cap = key.symbol();
        if (distinguishesSides && key.side != ModifierKey::Side::only)
            cap.prepend(key.side == ModifierKey::Side::left ? QStringLiteral("Left ")
                                                            : QStringLiteral("Right "));
        caps.append(cap);
    }
    if (keyCode)
        caps.append(KeyCodeNames::name(*keyCode));
    // A double tap of a single key shows its cap twice; longer combinations stay as they are.
    if (trigger == Trigger::doubleTap && caps.size() == 1)
        caps.append(caps.first());
    return caps;
}

QJsonObject Hotkey::toJson() const
{
    QJsonArray modifierArray;
    for (const ModifierKey& key : modifiers)
        modifierArray.append(key.toJson());
    QJsonObject object {
        { QStringLiteral("modifiers"), modifierArray },
        { QStringLiteral("trigger"), trigger.rawValue() },
        { QStringLiteral("interceptsEvent"), interceptsEvent },
        { QStringLiteral("distinguishesSides"), distinguishesSides },
    };
    if (keyCode)
        object.insert(QStringLiteral("keyCode"), int(*keyCode));
    return object;
}

std::optional<Hotkey> Hotkey::fromJson(const QJsonObject& object)
{
    const JsonReader reader(object);
    const auto keyCodeField = reader.integer(QStringLiteral("keyCode"));
    if (!keyCodeField.isValidOptional())
        return std::nullopt;
    std::optional<std::uint16_t> keyCode;
    if (const auto code = keyCodeField.optional()) {
        // Checked before the narrowing below, where 65536 would wrap to key code 0.
        if (*code < 0 || *code > 0xFFFF)
            return std::nullopt;
        keyCode = std::uint16_t(*code);
    }
    const auto modifierArray = reader.array(QStringLiteral("modifiers")).required();
    const auto triggerText = reader.string(QStringLiteral("trigger")).required();
    const auto interceptsEvent = reader.boolean(QStringLiteral("interceptsEvent")).required();
    const auto distinguishesSides = reader.boolean(QStringLiteral("distinguishesSides")).required();
    if (!modifierArray || !triggerText || !interceptsEvent || !distinguishesSides)
        return std::nullopt;
    const auto trigger = Trigger::fromRaw(*triggerText);
    if (!trigger)
        return std::nullopt;
    ModifierSet modifiers;
    for (const QJsonValue& element : *modifierArray) {
        if (!element.isObject())
            return std::nullopt;
        const auto key = ModifierKey::fromJson(element.toObject());
        // One unreadable modifier rejects the whole hotkey, since dropping it would leave a
        // different combination that fires on fewer keys.
        if (!key)
            return std::nullopt;
        modifiers.insert(*key);
    }
    return Hotkey(keyCode, std::move(modifiers), *trigger, *interceptsEvent, *distinguishesSides);
}

} // namespace quendle
