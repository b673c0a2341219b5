/*
 * Defines the virtual destructor through which an owner of the base pointer destroys the monitor.
 */
#include "LocalKeyMonitor.h"

namespace quendle {

LocalKeyMonitor::~LocalKeyMonitor() = default;

} // namespace quendle
