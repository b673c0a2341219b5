/*
 * Keeps the interface's virtual destructor defined out of line, in one place.
 */
#include "Platform/Permissions/PermissionsBackend.h"

namespace quendle {

PermissionsBackend::~PermissionsBackend() = default;

} // namespace quendle
