/*
 * Makes one shared fake the permissions backend for the scope, and sets a null backend at its end.
 */
#include "fakes/FakePermissionsBackend.h"

#include "Permissions/PermissionsService.h"

namespace quendle::test {

ScopedFakePermissions::ScopedFakePermissions()
    : m_backend(std::make_shared<FakePermissionsBackend>())
{
    PermissionsService::setBackend(m_backend);
}

ScopedFakePermissions::~ScopedFakePermissions()
{
    PermissionsService::setBackend(nullptr);
}

} // namespace quendle::test
