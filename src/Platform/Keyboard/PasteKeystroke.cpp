/*
 * Gives the interface its virtual destructor, defined once, outside the header.
 */
#include "PasteKeystroke.h"

namespace quendle {

PasteKeystroke::~PasteKeystroke() = default;

} // namespace quendle
