#include "InsertionMethod.h"

namespace quendle {

} // namespace quendle
