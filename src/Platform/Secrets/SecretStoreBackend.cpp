#include "Platform/Secrets/SecretStoreBackend.h"

namespace quendle {

SecretStoreBackend::~SecretStoreBackend() = default;

} // namespace quendle
