#pragma once

namespace quendle {

// The layout of captured audio: interleaved frames of `channelCount` samples in the machine's
// byte order.
struct AudioFormat {
    enum class SampleFormat { unknown, uint8, int16, int32, float32 };

    SampleFormat sampleFormat = SampleFormat::unknown;
    double sampleRate = 0;
    int channelCount = 0;

    // 16 kHz mono float, what recordings are made of.
    static AudioFormat speech();

    int bytesPerSample() const;
    int bytesPerFrame() const { return bytesPerSample() * channelCount; }
    bool operator==(const AudioFormat&) const = default;
};

} // namespace quendle
