/*
 * Gives the interface's virtual destructor its one out-of-line definition.
 */
#include "FocusedElement.h"

namespace quendle {

FocusedElement::~FocusedElement() = default;

} // namespace quendle
