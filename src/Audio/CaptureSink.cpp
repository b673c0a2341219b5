/*
 * Converts incoming audio blocks to the target format and collects them, along with a smoothed
 * level and the length of the current silence. One lock guards the samples and these figures, so
 * they can be read while blocks still arrive. The converter is outside the lock: it must be
 * flushed only after the last block was consumed.
 */
#include "CaptureSink.h"

#include "Audio/AudioLevel.h"

#include <cmath>

namespace quendle {

std::shared_ptr<CaptureSink> CaptureSink::make(
    const AudioFormat& inputFormat, const AudioFormat& targetFormat)
{
    auto converter = AudioConverter::make(inputFormat, targetFormat);
    if (!converter)
        return nullptr;
    // The constructor is private, out of reach of std::make_shared, hence the plain new.
    return std::shared_ptr<CaptureSink>(
        new CaptureSink(std::move(converter), targetFormat.sampleRate));
}

CaptureSink::CaptureSink(std::unique_ptr<AudioConverter> converter, double sampleRate)
    : m_converter(std::move(converter))
    , m_sampleRate(sampleRate)
{
    // Space is reserved ahead so that appending need not reallocate until that much audio has come
    // in.
    m_samples.reserve(static_cast<std::size_t>(sampleRate * reserveSeconds));
}

void CaptureSink::consume(const AudioBuffer& buffer)
{
    const std::vector<float> block = m_converter->convert(buffer);
    // A converter may give no output for a block; storing it would pull the level towards 0 as if
    // it were silence.
    if (block.empty())
        return;
    // Conversion and level are worked out before store() takes the lock, which keeps readers
    // waiting only for the append.
    store(block, AudioLevel::rms(block));
}

void CaptureSink::store(const std::vector<float>& block, float rms)
{
    const std::lock_guard guard(m_lock);
    m_samples.insert(m_samples.end(), block.begin(), block.end());
    // A level that is not a number would stay so through every later smoothing step.
    if (std::isfinite(rms))
        m_smoothedLevel = AudioLevel::smooth(m_smoothedLevel, rms, smoothingCoefficient);
    // Counts quiet samples in a row: at 16000 Hz, two quiet blocks of 1600 make 0.2 seconds, and
    // one louder block sets the count back to 0.
    if (rms < silenceThreshold) {
        m_consecutiveSilentFrames += static_cast<qint64>(block.size());
    } else {
        m_consecutiveSilentFrames = 0;
        m_heardSpeech = true;
    }
}

void CaptureSink::finishConversion()
{
    const std::vector<float> tail = m_converter->flush();
    const std::lock_guard guard(m_lock);
    // The tail adds to the samples but leaves level, silence and heard speech as they were.
    m_samples.insert(m_samples.end(), tail.begin(), tail.end());
}

// Copying and resetting happen under one lock, so no block can fall between them and be lost.
// Afterwards the sink counts as if new.
std::vector<float> CaptureSink::takeSamples()
{
    const std::lock_guard guard(m_lock);
    std::vector<float> taken(m_samples.begin(), m_samples.end());
    m_samples.clear();
    m_consecutiveSilentFrames = 0;
    m_smoothedLevel = 0;
    m_heardSpeech = false;
    return taken;
}

float CaptureSink::level() const
{
    const std::lock_guard guard(m_lock);
    return m_smoothedLevel;
}

double CaptureSink::recordedDuration() const
{
    const std::lock_guard guard(m_lock);
    return static_cast<double>(m_samples.size()) / m_sampleRate;
}

bool CaptureSink::hasHeardSpeech() const
{
    const std::lock_guard guard(m_lock);
    return m_heardSpeech;
}

double CaptureSink::silenceDuration() const
{
    const std::lock_guard guard(m_lock);
    return static_cast<double>(m_consecutiveSilentFrames) / m_sampleRate;
}

} // namespace quendle
