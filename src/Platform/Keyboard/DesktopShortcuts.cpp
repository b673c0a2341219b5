/*
 * Defines the interface's virtual destructor out of line, which anchors its vtable here.
 */
#include "DesktopShortcuts.h"

namespace quendle {

DesktopShortcuts::~DesktopShortcuts() = default;

} // namespace quendle
