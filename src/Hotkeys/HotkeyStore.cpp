#include "HotkeyStore.h"

#include "Platform/Defaults/UserDefaults.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace quendle {

HotkeyStore::HotkeyStore(UserDefaults& defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
{
    m_bindings = load(m_defaults, m_storageKey);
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
    const HotkeyBindings before = m_bindings;
    if (hotkey)
        m_bindings.insert_or_assign(action, *hotkey);
    else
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
        if (binding.trigger == candidate.trigger
            && binding.matches(candidate.keyCode, candidate.modifiers))
            conflicting.push_back(action);
    }
    return conflicting;
}

std::optional<HotkeyBindings> HotkeyStore::decode(const QByteArray& data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    HotkeyBindings bindings;
    for (auto entry = object.begin(); entry != object.end(); ++entry) {
        if (!entry.value().isObject())
            return std::nullopt;
        const auto hotkey = Hotkey::fromJson(entry.value().toObject());
        if (!hotkey)
            return std::nullopt;
        if (const auto action = HotkeyAction::fromRaw(entry.key()))
            bindings.insert_or_assign(*action, *hotkey);
    }
    return bindings;
}

QByteArray HotkeyStore::encode(const HotkeyBindings& bindings)
{
    QJsonObject object;
    for (const auto& [action, hotkey] : bindings)
        object.insert(action.rawValue(), hotkey.toJson());
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

HotkeyBindings HotkeyStore::load(const UserDefaults& defaults, const QString& key)
{
    const auto data = defaults.data(key);
    if (!data)
        return {};
    return decode(*data).value_or(HotkeyBindings {});
}

void HotkeyStore::save()
{
    m_defaults.setData(m_storageKey, encode(m_bindings));
}

} // namespace quendle
