#pragma once

#include "Platform/Audio/AudioBuffer.h"
#include "Platform/Audio/AudioConverter.h"

#include <memory>
#include <mutex>
#include <vector>

namespace quendle {

// The audio-thread half of one capture: converts every block to the target format, stores the
// samples and keeps the level and silence figures the recorder reads from the main thread.
// Conversion and measuring happen outside the lock, so the main thread never waits for them.
class CaptureSink {
public:
    static constexpr float smoothingCoefficient = 0.3f;
    // Linear RMS of a converted block below which the block counts as silent (about -40 dBFS).
    static constexpr float silenceThreshold = 0.01f;
    static constexpr int reserveSeconds = 60;

    // Nothing when no converter can be made between the two formats.
    static std::shared_ptr<CaptureSink> make(
        const AudioFormat& inputFormat, const AudioFormat& targetFormat);

    // Audio thread, for every block of the capture.
    void consume(const AudioBuffer& buffer);
    // Once the capture has ended and its last consume() returned: the converter's held-back
    // tail joins the store.
    void finishConversion();
    std::vector<float> takeSamples();

    float level() const;
    double recordedDuration() const;
    bool hasHeardSpeech() const;
    double silenceDuration() const;

private:
    CaptureSink(std::unique_ptr<AudioConverter> converter, double sampleRate);
    void store(const std::vector<float>& block, float rms);

    mutable std::mutex m_lock;
    std::vector<float> m_samples;
    float m_smoothedLevel = 0;
    qint64 m_consecutiveSilentFrames = 0;
    bool m_heardSpeech = false;
    const std::unique_ptr<AudioConverter> m_converter;
    const double m_sampleRate;
};

} // namespace quendle
