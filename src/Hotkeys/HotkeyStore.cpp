/*
 * Keeps a map from action to hotkey in memory and mirrors it to the user defaults as compact JSON.
 * The constructor loads the map, sorting stored entries into usable bindings and entries to be
 * kept untouched. A change updates the map, signals if the map differs, then saves, and saving
 * merges both groups back into one object.
 */
#include "HotkeyStore.h"

#include "Platform/Defaults/UserDefaults.h"
#include "Support/Log.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace quendle {

HotkeyStore::HotkeyStore(UserDefaults& defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
{
    load();
}

std::optional<Hotkey> HotkeyStore::hotkey(HotkeyAction action) const
{
    const auto found = m_bindings.find(action);
    if (found == m_bindings.end())
        return std::nullopt;
    return found->second;
}

void HotkeyStore::set(const std::optional<Hotkey>& hotkey, HotkeyAction action)
{
    // The copy lets the signal fire only on a real difference: setting the hotkey an action
    // already has saves again but emits nothing. Slots connected directly run before the save, so
    // they see the new map while the defaults still hold the old one.
    const HotkeyBindings before = m_bindings;
    if (hotkey) {
        m_bindings.insert_or_assign(action, *hotkey);
        // The new hotkey supersedes the kept entry, which would otherwise linger under the same
        // key.
        m_unreadable.remove(action.rawValue());
    } else
        m_bindings.erase(action);
    if (m_bindings != before)
        Q_EMIT bindingsChanged();
    save();
}

std::vector<HotkeyAction> HotkeyStore::actionsConflicting(
    const Hotkey& candidate, HotkeyAction excluding) const
{
    std::vector<HotkeyAction> conflicting;
    for (const auto& [action, binding] : m_bindings) {
        if (action == excluding)
            continue;
        // Hotkeys with different triggers never conflict, even on the same keys. The stored
        // binding does the matching, so swapping it with the candidate could change the result.
        if (binding.trigger == candidate.trigger
            && binding.matches(candidate.keyCode, candidate.modifiers))
            conflicting.push_back(action);
    }
    return conflicting;
}

QByteArray HotkeyStore::encode(const HotkeyBindings& bindings, QJsonObject keptEntries)
{
    // Inserting overwrites a kept entry with the same key, so a live binding wins over the stored
    // leftover.
    for (const auto& [action, hotkey] : bindings)
        keptEntries.insert(action.rawValue(), hotkey.toJson());
    return QJsonDocument(keptEntries).toJson(QJsonDocument::Compact);
}

void HotkeyStore::load()
{
    const auto data = m_defaults.data(m_storageKey);
    if (!data)
        return;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        appLog().error(QStringLiteral("the stored hotkey bindings cannot be read; the next change "
                                      "of a hotkey replaces them"));
        return;
    }
    const QJsonObject object = document.object();
    for (auto entry = object.begin(); entry != object.end(); ++entry) {
        const auto action = HotkeyAction::fromRaw(entry.key());
        const auto hotkey
            = entry.value().isObject() ? Hotkey::fromJson(entry.value().toObject()) : std::nullopt;
        if (action && hotkey) {
            m_bindings.insert_or_assign(*action, *hotkey);
            continue;
        }
        if (action)
            appLog().error(QStringLiteral("the stored hotkey for %1 cannot be read; it stays "
                                          "stored as it is")
                               .arg(entry.key()));
        // Reached by a known action with a malformed hotkey and by a key that names no action;
        // only the first is logged.
        m_unreadable.insert(entry.key(), entry.value());
    }
}

void HotkeyStore::save()
{
    m_defaults.setData(m_storageKey, encode(m_bindings, m_unreadable));
}

} // namespace quendle
