/*
 * Holds the out-of-line virtual destructor that anchors the interface's vtable.
 */
#include "KeyboardLayout.h"

namespace quendle {

KeyboardLayout::~KeyboardLayout() = default;

} // namespace quendle
