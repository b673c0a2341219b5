/*
 * Stateless arithmetic that measures the loudness of a block, smooths it over time and maps it to
 * a meter position.
 */
#include "AudioLevel.h"

#include <algorithm>
#include <cmath>

namespace quendle {

float AudioLevel::rms(std::span<const float> samples)
{
    if (samples.empty())
        return 0;
    // In double, so that loud blocks cannot overflow the sum.
    double sum = 0;
    for (const float sample : samples)
        sum += static_cast<double>(sample) * sample;
    return static_cast<float>(std::sqrt(sum / static_cast<double>(samples.size())));
}

// Moves by a fixed share of the gap: from 0 towards 1 with coefficient 0.25 it gives 0.25, then
// 0.4375.
float AudioLevel::smooth(float current, float target, float coefficient)
{
    return current + (target - current) * coefficient;
}

float AudioLevel::meterScale(float rms, float floor, float ceiling)
{
    // Written as a negation so that NaN is caught along with zero and negative values.
    if (!(rms > 0))
        return 0;
    const float decibels = 20 * std::log10(rms);
    if (std::isnan(decibels) || decibels <= floor)
        return 0;
    // With floor -60 and ceiling 0, an RMS of 0.1 is -20 dB and gives 40 / 60, about 0.67; louder
    // than the ceiling stays at 1.
    return (std::min(decibels, ceiling) - floor) / (ceiling - floor);
}

} // namespace quendle
