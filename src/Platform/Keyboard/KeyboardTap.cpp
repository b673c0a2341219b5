#include "KeyboardTap.h"

namespace quendle {

KeyboardTap::~KeyboardTap() = default;

} // namespace quendle
