#pragma once

#include "Platform/Audio/AudioBuffer.h"

#include <cstddef>
#include <vector>

namespace quendle::test {

// Captured audio made up by a test: the bytes of interleaved frames in a given format.
struct AudioSignal {
    AudioFormat format;
    std::vector<std::byte> bytes;

    qsizetype frameCount() const;
    // Frames [first, first + count) as one captured block.
    AudioBuffer block(qsizetype first, qsizetype count) const;
    AudioBuffer whole() const { return block(0, frameCount()); }
};

// `seconds` of a sine per channel (amplitudes[c] at `frequency` Hz), encoded in `format`.
AudioSignal sineSignal(const AudioFormat& format, double frequency,
    const std::vector<double>& amplitudes, double seconds);
// Mono float frames holding exactly these values.
AudioSignal floatSignal(double sampleRate, const std::vector<float>& samples);

// The dominant frequency of mono samples, estimated from their zero crossings.
double zeroCrossingFrequency(const std::vector<float>& samples, double sampleRate);

} // namespace quendle::test
