#pragma once

#include "Permissions/Permission.h"

#include <memory>
#include <qcoro/qcorotask.h>

namespace quendle {

class PermissionsBackend;

// Checks and requests the two permissions; nothing is cached.
class PermissionsService {
public:
    PermissionsService() = delete;

    static PermissionState state(Permission permission);
    static bool allGranted();
    static QCoro::Task<PermissionState> request(Permission permission);
    // False when the desktop has no page to open.
    static bool openSystemSettings(Permission permission);

    // The desktop's answers come from this backend; tests install a fake. Null restores the
    // desktop's.
    static void setBackend(std::shared_ptr<PermissionsBackend> backend);
};

} // namespace quendle
