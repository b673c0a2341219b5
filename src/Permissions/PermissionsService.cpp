#include "Permissions/PermissionsService.h"

#include "Platform/Permissions/DesktopPermissions.h"

namespace quendle {

namespace {

// Returns the pointer by reference so that setBackend() can replace it.
std::shared_ptr<PermissionsBackend>& installedBackend()
{
    static std::shared_ptr<PermissionsBackend> backend;
    return backend;
}

// The pointer is tested at each call and not just once, which is how a null given to setBackend()
// brings the desktop's backend back.
PermissionsBackend& backend()
{
    auto& installed = installedBackend();
    if (!installed)
        installed = std::make_shared<DesktopPermissions>();
    return *installed;
}

PermissionState stateOf(PermissionsBackend::MicrophoneAuthorization authorization)
{
    using Authorization = PermissionsBackend::MicrophoneAuthorization;
    switch (authorization) {
    case Authorization::authorized:
        return PermissionState::granted;
    case Authorization::notDetermined:
        return PermissionState::notDetermined;
    // A restricted microphone counts as denied: both leave the switch for the return below.
    case Authorization::denied:
    case Authorization::restricted:
        break;
    }
    return PermissionState::denied;
}

} // namespace

PermissionState PermissionsService::state(Permission permission)
{
    if (permission == Permission::accessibility)
        return backend().isAccessibilityTrusted() ? PermissionState::granted
                                                  : PermissionState::denied;
    return stateOf(backend().microphoneAuthorization());
}

bool PermissionsService::allGranted()
{
    for (const auto permission : Permission::allCases()) {
        if (state(permission) != PermissionState::granted)
            return false;
    }
    return true;
}

// The desktop has no dialog that grants either permission, so asking is checking.
QCoro::Task<PermissionState> PermissionsService::request(Permission permission)
{
    // Nothing is awaited, so the task completes without suspending.
    co_return state(permission);
}

bool PermissionsService::openSystemSettings(Permission permission)
{
    return backend().openSettingsPage(permission == Permission::accessibility
            ? PermissionsBackend::SettingsPage::accessibility
            : PermissionsBackend::SettingsPage::microphone);
}

void PermissionsService::setBackend(std::shared_ptr<PermissionsBackend> backend)
{
    installedBackend() = std::move(backend);
}

} // namespace quendle
