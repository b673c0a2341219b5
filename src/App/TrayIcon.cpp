#include "App/TrayIcon.h"

namespace quendle {

TrayIcon::~TrayIcon() = default;

} // namespace quendle
