#pragma once

#include "Permissions/Permission.h"

#include <QObject>
#include <functional>
#include <map>
#include <set>

namespace quendle {

// The Permissions tab's state: the last state read of each permission. It reads them when told
// (the tab appearing, the program becoming active again, a request ending) and never polls.
class PermissionsModel final : public QObject {
    Q_OBJECT

public:
    using States = std::map<Permission::Value, PermissionState::Value>;

    // Null: bring the program's first ordinary visible window back to the front.
    explicit PermissionsModel(
        std::function<void()> returnToSettings = {}, QObject* parent = nullptr);

    const States& states() const { return m_states; }
    // A permission never read counts as not determined.
    PermissionState state(Permission permission) const;

    void refresh();
    // Asks the desktop in a task of its own and returns at once; refreshes and brings the
    // settings back when the request ends.
    void request(Permission permission);
    void openSettings(Permission permission);
    // Whether the desktop had no settings page to open for the permission when asked.
    bool lacksSettingsPage(Permission permission) const;

    // The program's first visible window that is not the recording overlay, in front.
    static void bringSettingsToFront();

Q_SIGNALS:
    void statesChanged();

private:
    std::function<void()> m_returnToSettings;
    States m_states;
    std::set<Permission::Value> m_withoutSettingsPage;
};

} // namespace quendle
