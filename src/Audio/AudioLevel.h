#pragma once

#include <span>

namespace quendle {

// The level arithmetic of capture and of the overlay's meter.
class AudioLevel {
public:
    AudioLevel() = delete;

    // Square root of the mean of the squares; 0 for an empty block.
    static float rms(std::span<const float> samples);
    static float smooth(float current, float target, float coefficient);
    // A linear RMS on a decibel scale from `floor` (0) to `ceiling` (1).
    static float meterScale(float rms, float floor, float ceiling);
};

} // namespace quendle
