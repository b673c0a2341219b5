/*
 * Decodes interleaved samples to floats, averages the channels of each frame, and sends the mono
 * result through a soxr stream when the two rates differ. make() is the gate: it checks both
 * formats and creates the resampler, so the later steps can rely on a known sample size, at least
 * one channel and positive rates. Blocks go to convert() in stream order, because the resampler
 * carries its state from one to the next. flush() ends the stream, and after it both calls give
 * nothing.
 */
#include "AudioConverter.h"

#include <cmath>
#include <cstring>
#include <soxr.h>

namespace quendle {

namespace {

using SampleFormat = AudioFormat::SampleFormat;

template <typename T> T read(const std::byte* at)
{
    // Copied rather than cast, since a sample may sit at an address that is not aligned for T.
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

float sampleAt(const std::byte* at, SampleFormat format)
{
    switch (format) {
    case SampleFormat::uint8:
        // Unsigned samples have their silence at 128: 0 becomes -1.0, 128 becomes 0.0 and 255
        // becomes 0.9921875.
        return (static_cast<float>(read<std::uint8_t>(at)) - 128.0f) / 128.0f;
    case SampleFormat::int16:
        return static_cast<float>(read<std::int16_t>(at)) / 32768.0f;
    case SampleFormat::int32:
        // A double holds each 32-bit integer exactly, so the only rounding is the last one, to
        // float.
        return static_cast<float>(static_cast<double>(read<std::int32_t>(at)) / 2147483648.0);
    case SampleFormat::float32: {
        const float value = read<float>(at);
        return std::isfinite(value) ? value : 0.0f;
    }
    case SampleFormat::unknown:
        break;
    }
    return 0.0f;
}

bool isConvertible(const AudioFormat& input, const AudioFormat& target)
{
    // bytesPerSample() is 0 for an unknown sample format, so the first test refuses that too.
    return input.bytesPerSample() > 0 && input.channelCount > 0
        && input.channelCount <= AudioConverter::maximumChannelCount && input.sampleRate > 0
        && target.sampleFormat == SampleFormat::float32 && target.channelCount == 1
        && target.sampleRate > 0;
}

} // namespace

std::unique_ptr<AudioConverter> AudioConverter::make(
    const AudioFormat& input, const AudioFormat& target)
{
    if (!isConvertible(input, target))
        return nullptr;
    soxr_t resampler = nullptr;
    // With equal rates the pointer stays null, which convert() and flush() read as "pass the
    // samples through".
    if (input.sampleRate != target.sampleRate) {
        soxr_error_t error = nullptr;
        const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
        const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
        resampler
            = soxr_create(input.sampleRate, target.sampleRate, 1, &error, &io, &quality, nullptr);
        if (error) {
            soxr_delete(resampler);
            return nullptr;
        }
    }
    return std::unique_ptr<AudioConverter>(new AudioConverter(input, target, resampler));
}

AudioConverter::AudioConverter(AudioFormat input, AudioFormat target, soxr* resampler)
    : m_input(input)
    , m_target(target)
    , m_resampler(resampler)
{
}

AudioConverter::~AudioConverter()
{
    soxr_delete(m_resampler);
}

std::uint32_t AudioConverter::outputCapacity(double inputRate, double targetRate, qsizetype frames)
{
    const double exact = targetRate / inputRate * static_cast<double>(frames);
    // From 48000 to 16000 Hz, 480 frames give 160, and 224 with the head-room; a flush with 0
    // frames still gets 64.
    return static_cast<std::uint32_t>(std::ceil(exact)) + headroomFrames;
}

std::vector<float> AudioConverter::convert(const AudioBuffer& buffer)
{
    // A block in another format would be read with the wrong sample size, so it is dropped.
    if (m_flushed || !(buffer.format == m_input))
        return {};
    std::vector<float> mono = mixToMono(buffer);
    if (!m_resampler)
        return mono;
    return resample(mono.data(), static_cast<qsizetype>(mono.size()));
}

std::vector<float> AudioConverter::flush()
{
    if (m_flushed || !m_resampler) {
        m_flushed = true;
        return {};
    }
    m_flushed = true;
    return resample(nullptr, 0);
}

std::vector<float> AudioConverter::mixToMono(const AudioBuffer& buffer) const
{
    // Counts whole frames only, so a cut-off frame at the end is never read.
    const qsizetype frames = buffer.frameCount();
    const int channels = m_input.channelCount;
    const int sampleBytes = m_input.bytesPerSample();
    std::vector<float> mono(static_cast<std::size_t>(frames));
    const std::byte* at = buffer.data.data();
    for (qsizetype frame = 0; frame < frames; ++frame) {
        float sum = 0;
        for (int channel = 0; channel < channels; ++channel, at += sampleBytes)
            sum += sampleAt(at, m_input.sampleFormat);
        mono[static_cast<std::size_t>(frame)] = sum / static_cast<float>(channels);
    }
    return mono;
}

// A null input asks the resampler for its tail.
std::vector<float> AudioConverter::resample(const float* input, qsizetype frames)
{
    std::vector<float> output(outputCapacity(m_input.sampleRate, m_target.sampleRate, frames));
    std::size_t produced = 0;
    std::size_t consumed = 0;
    for (;;) {
        std::size_t used = 0;
        std::size_t done = 0;
        const std::size_t remaining = static_cast<std::size_t>(frames) - consumed;
        const soxr_error_t error = soxr_process(m_resampler, input ? input + consumed : nullptr,
            remaining, &used, output.data() + produced, output.size() - produced, &done);
        if (error)
            return {};
        // No progress although there was room: another round would do the same, for ever.
        if (used == 0 && done == 0 && produced < output.size())
            break;
        consumed += used;
        produced += done;
        const bool inputLeft = input && consumed < static_cast<std::size_t>(frames);
        const bool outputFull = produced == output.size();
        // A full output may mean that more is waiting, so the loop goes on; a flush also goes on
        // until a call yields nothing.
        if (!inputLeft && !(outputFull || (!input && done > 0)))
            break;
        if (outputFull)
            output.resize(output.size() + headroomFrames * 16);
    }
    output.resize(produced);
    return output;
}

} // namespace quendle
