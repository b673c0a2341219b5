#include "PermissionsModel.h"

#include "HUD/NonActivatingPanel.h"
#include "Permissions/PermissionsService.h"
#include "Platform/Application/WindowActivation.h"
#include "Support/TaskHandle.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace quendle {

// An empty callback is replaced here, so request() can call m_returnToSettings without a check.
PermissionsModel::PermissionsModel(std::function<void()> returnToSettings, QObject* parent)
    : QObject(parent)
    , m_returnToSettings(returnToSettings ? std::move(returnToSettings) : &bringSettingsToFront)
{
}

PermissionState PermissionsModel::state(Permission permission) const
{
    const auto found = m_states.find(permission);
    return found == m_states.end() ? PermissionState::notDetermined : found->second;
}

void PermissionsModel::refresh()
{
    States states;
    for (const Permission permission : Permission::allCases())
        states.emplace(permission, PermissionsService::state(permission));
    // Each signal makes PermissionsTab rebuild its card, so an equal reading must end here.
    if (states == m_states)
        return;
    m_states = std::move(states);
    Q_EMIT statesChanged();
}

void PermissionsModel::request(Permission permission)
{
    // The model can be destroyed while the request is pending, so the coroutine holds a guarded
    // pointer and tests it after the wait.
    QPointer<PermissionsModel> self(this);
    TaskHandle::start([self, permission](CancelToken) -> QCoro::Task<> {
        co_await PermissionsService::request(permission);
        if (!self)
            co_return;
        self->refresh();
        self->m_returnToSettings();
    });
}

void PermissionsModel::openSettings(Permission permission)
{
    if (PermissionsService::openSystemSettings(permission)
        || !m_withoutSettingsPage.insert(Permission::Value(permission)).second)
        return;
    Q_EMIT statesChanged();
}

bool PermissionsModel::lacksSettingsPage(Permission permission) const
{
    return m_withoutSettingsPage.count(Permission::Value(permission)) > 0;
}

void PermissionsModel::bringSettingsToFront()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || qobject_cast<NonActivatingPanel*>(window))
            continue;
        // A widget without a native window yet has no handle; the search then goes on, and does
        // nothing if no window fits.
        if (QWindow* handle = window->windowHandle()) {
            WindowActivation::bringToFront(*handle);
            return;
        }
    }
}

} // namespace quendle
