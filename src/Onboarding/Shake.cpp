/*
 * Turns a shake's progress into a sine offset: 0.125 gives 6, a whole number about 0.
 */
#include "Onboarding/Shake.h"

#include <cmath>
#include <numbers>

namespace quendle {

double Shake::offset() const
{
    return amplitude * std::sin(4 * std::numbers::pi * times);
}

} // namespace quendle
