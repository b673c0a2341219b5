/*
 * Derives the length from sample count and rate (48000 samples at 16 kHz give 3 seconds; a zero
 * rate gives 0) and leaves the WAV bytes to WAVEncoder.
 */
#include "Recording.h"

#include "Audio/WAVEncoder.h"

namespace quendle {

double Recording::duration() const
{
    return sampleRate > 0 ? static_cast<double>(samples.size()) / sampleRate : 0;
}

QByteArray Recording::wavData() const
{
    return WAVEncoder::encode(samples, static_cast<int>(sampleRate));
}

} // namespace quendle
