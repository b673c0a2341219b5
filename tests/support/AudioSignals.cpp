/*
 * Builds audio in memory for tests and measures the pitch of samples. The generators encode their
 * values one after another into a signal's byte vector, channel by channel within a frame, and the
 * signal then hands out ranges of whole frames as buffers. The frequency estimate works on plain
 * float samples, so it can check audio after processing.
 */
#include "AudioSignals.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

namespace quendle::test {

namespace {

template <typename T> void append(std::vector<std::byte>& bytes, T value)
{
    // Copying the bytes avoids any alignment demand on the vector and keeps the machine's own byte
    // order.
    const auto at = bytes.size();
    bytes.resize(at + sizeof value);
    std::memcpy(bytes.data() + at, &value, sizeof value);
}

void appendSample(std::vector<std::byte>& bytes, AudioFormat::SampleFormat format, double v)
{
    // Expects v within -1...1. Unsigned 8-bit is centred on 128, so -1, 0 and 1 become 1, 128 and
    // 255; the signed formats are symmetric, with -1 giving -32767 in 16 bits. An unknown format
    // is written as float.
    switch (format) {
    case AudioFormat::SampleFormat::uint8:
        append(bytes, static_cast<std::uint8_t>(std::lround(v * 127 + 128)));
        break;
    case AudioFormat::SampleFormat::int16:
        append(bytes, static_cast<std::int16_t>(std::lround(v * 32767)));
        break;
    case AudioFormat::SampleFormat::int32:
        append(bytes, static_cast<std::int32_t>(std::llround(v * 2147483647.0)));
        break;
    case AudioFormat::SampleFormat::float32:
    case AudioFormat::SampleFormat::unknown:
        append(bytes, static_cast<float>(v));
        break;
    }
}

} // namespace

qsizetype AudioSignal::frameCount() const
{
    // Integer division leaves out an incomplete frame at the end.
    return static_cast<qsizetype>(bytes.size()) / format.bytesPerFrame();
}

AudioBuffer AudioSignal::block(qsizetype first, qsizetype count) const
{
    // The span points into this signal's bytes and its range is not checked, so first + count must
    // not exceed frameCount().
    const auto frameBytes = static_cast<std::size_t>(format.bytesPerFrame());
    return { format,
        std::span<const std::byte>(bytes).subspan(static_cast<std::size_t>(first) * frameBytes,
            static_cast<std::size_t>(count) * frameBytes) };
}

AudioSignal sineSignal(const AudioFormat& format, double frequency,
    const std::vector<double>& amplitudes, double seconds)
{
    AudioSignal signal { format, {} };
    // Half a second at 16000 Hz gives 8000 frames.
    const auto frames = static_cast<qsizetype>(std::lround(seconds * format.sampleRate));
    for (qsizetype frame = 0; frame < frames; ++frame) {
        const double phase
            = 2 * std::numbers::pi * frequency * static_cast<double>(frame) / format.sampleRate;
        // Channels share the phase and differ only in amplitude, so amplitudes needs an entry for
        // each channel.
        for (int channel = 0; channel < format.channelCount; ++channel)
            appendSample(signal.bytes, format.sampleFormat,
                amplitudes[static_cast<std::size_t>(channel)] * std::sin(phase));
    }
    return signal;
}

AudioSignal floatSignal(double sampleRate, const std::vector<float>& samples)
{
    AudioSignal signal { { AudioFormat::SampleFormat::float32, sampleRate, 1 }, {} };
    for (const float sample : samples)
        append(signal.bytes, sample);
    return signal;
}

double zeroCrossingFrequency(const std::vector<float>& samples, double sampleRate)
{
    int crossings = 0;
    // Zero counts as positive, so passing through an exact 0 is one crossing, not two.
    for (std::size_t i = 1; i < samples.size(); ++i)
        if ((samples[i - 1] < 0) != (samples[i] < 0))
            ++crossings;
    // A sine crosses zero twice per cycle: 880 crossings in 16000 samples at 16000 Hz give 880 / 2
    // / 1 s = 440 Hz.
    return samples.empty() ? 0
                           : crossings / 2.0 / (static_cast<double>(samples.size()) / sampleRate);
}

} // namespace quendle::test
