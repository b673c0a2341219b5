#pragma once

#include <QString>
#include <vector>

namespace quendle::test {

// Speech synthesized by espeak-ng into a WAV file, and its samples read back.
struct SpeechFile {
    QString path;
    double sampleRate = 0;
    std::vector<float> samples; // mono, -1...1

    // Nothing usable (empty samples) when espeak-ng failed. The file starts with
    // `leadingSilence` seconds of silence: a null sink renders nothing while nobody plays into
    // it and loses the first moments of a new stream, so the silence is what gets lost.
    static SpeechFile synthesize(const QString& path, const QString& text, double leadingSilence);
    double duration() const { return sampleRate > 0 ? samples.size() / sampleRate : 0; }
};

// Seconds from the first to the last sample louder than `threshold`; 0 when none is.
double loudSpan(const std::vector<float>& samples, double sampleRate, float threshold);

} // namespace quendle::test
