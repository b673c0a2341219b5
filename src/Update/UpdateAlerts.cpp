#include "UpdateAlerts.h"

namespace quendle {

UpdateAlerts::~UpdateAlerts() = default;

} // namespace quendle
