#include "Pasteboard.h"

namespace quendle {

Pasteboard::~Pasteboard() = default;

} // namespace quendle
