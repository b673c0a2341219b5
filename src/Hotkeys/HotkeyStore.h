#pragma once

#include "Hotkeys/HotkeyBindings.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <optional>
#include <vector>

namespace quendle {

class UserDefaults;

// The bindings from action to hotkey, kept in the user defaults under "hotkeyBindings" as data
// holding one JSON object. Read once, when the store is created; every change writes the whole
// map. An entry it cannot take over (a malformed hotkey, logged with its action, or a key that
// names no action) is written back as it was stored until a hotkey is set for its action, so
// that no save loses it. Main thread only.
class HotkeyStore : public QObject {
    Q_OBJECT

public:
    explicit HotkeyStore(UserDefaults& defaults, QObject* parent = nullptr);

    const HotkeyBindings& bindings() const { return m_bindings; }
    std::optional<Hotkey> hotkey(HotkeyAction action) const;
    // A hotkey replaces the action's binding, none removes it; the map is saved either way.
    void set(const std::optional<Hotkey>& hotkey, HotkeyAction action);
    // The other actions whose binding the candidate collides with; sides count as the stored
    // binding says.
    std::vector<HotkeyAction> actionsConflicting(
        const Hotkey& candidate, HotkeyAction excluding) const;

    // The stored form, with the entries it keeps as they were stored.
    static QByteArray encode(const HotkeyBindings& bindings, QJsonObject keptEntries = {});

Q_SIGNALS:
    void bindingsChanged();

private:
    void load();
    void save();

    HotkeyBindings m_bindings;
    // The stored entries that could not be read, by their key.
    QJsonObject m_unreadable;
    UserDefaults& m_defaults;
    const QString m_storageKey = QStringLiteral("hotkeyBindings");
};

} // namespace quendle
