#pragma once

#include "Platform/Audio/AudioBuffer.h"
#include "Platform/Audio/AudioFormat.h"

#include <cstdint>
#include <memory>
#include <vector>

struct soxr;

namespace quendle {

// Turns captured blocks into mono float samples at the target rate. Several channels are
// averaged into one. The resampler keeps its filter state from one block to the next, so a
// stream cut into blocks converts as if it were whole; what the filter still holds back comes
// out of flush() when the stream ends. Used by one thread at a time.
class AudioConverter {
public:
    static constexpr int maximumChannelCount = 8;
    static constexpr std::uint32_t headroomFrames = 64;

    // Nothing when the pair cannot be converted: an unknown sample format, no channels or more
    // than maximumChannelCount, a rate not above zero, or a target that is not mono float.
    static std::unique_ptr<AudioConverter> make(
        const AudioFormat& input, const AudioFormat& target);
    ~AudioConverter();

    // Frames an output buffer needs for `frames` input frames: ceil(target / input × frames)
    // plus the head-room.
    static std::uint32_t outputCapacity(double inputRate, double targetRate, qsizetype frames);

    // The block's samples at the target rate; empty when the block gave none. A sample that is
    // not a finite number enters as silence, so it cannot poison the filter.
    std::vector<float> convert(const AudioBuffer& buffer);
    // The resampler's held-back tail; the converter takes no more input afterwards.
    std::vector<float> flush();

private:
    AudioConverter(AudioFormat input, AudioFormat target, soxr* resampler);
    std::vector<float> mixToMono(const AudioBuffer& buffer) const;
    std::vector<float> resample(const float* input, qsizetype frames);

    AudioFormat m_input;
    AudioFormat m_target;
    soxr* m_resampler = nullptr; // null when the rates are equal
    bool m_flushed = false;
};

} // namespace quendle
