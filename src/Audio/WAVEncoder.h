#pragma once

#include <QByteArray>
#include <span>

namespace quendle {

// 16-bit signed little-endian PCM, one channel, with the 44-byte RIFF header.
class WAVEncoder {
public:
    WAVEncoder() = delete;
    static QByteArray encode(std::span<const float> samples, int sampleRate);
};

} // namespace quendle
