#include "LoginItem.h"

namespace quendle {

LoginItem::~LoginItem() = default;

} // namespace quendle
