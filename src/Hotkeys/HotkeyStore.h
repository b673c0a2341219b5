#pragma once

#include "Hotkeys/HotkeyBindings.h"

#include <QObject>
#include <QString>
#include <optional>
#include <vector>

namespace quendle {

class UserDefaults;

// The bindings from action to hotkey, kept in the user defaults under "hotkeyBindings" as data
// holding one JSON object. Read once, when the store is created; every change writes the whole
// map. Main thread only.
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

    // The stored form: nothing when the bytes are not an object of hotkeys (one bad entry
    // loses them all); keys that name no action are skipped.
    static std::optional<HotkeyBindings> decode(const QByteArray& data);
    static QByteArray encode(const HotkeyBindings& bindings);

Q_SIGNALS:
    void bindingsChanged();

private:
    static HotkeyBindings load(const UserDefaults& defaults, const QString& key);
    void save();

    HotkeyBindings m_bindings;
    UserDefaults& m_defaults;
    const QString m_storageKey = QStringLiteral("hotkeyBindings");
};

} // namespace quendle
