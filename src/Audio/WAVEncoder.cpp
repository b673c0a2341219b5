#include "Audio/WAVEncoder.h"

#include <QtEndian>
#include <cmath>

namespace quendle {

namespace {

constexpr qsizetype headerSize = 44;

void appendUInt32LE(QByteArray& bytes, quint32 value)
{
    char le[4];
    qToLittleEndian(value, le);
    bytes.append(le, sizeof le);
}

void appendUInt16LE(QByteArray& bytes, quint16 value)
{
    char le[2];
    qToLittleEndian(value, le);
    bytes.append(le, sizeof le);
}

// -1 and below give -32767, so -32768 never occurs. A sample that is not a number has no
// defined integer value; it becomes silence.
qint16 toInt16(float sample)
{
    if (std::isnan(sample))
        return 0;
    if (sample <= -1.0f)
        return -32767;
    return static_cast<qint16>(std::fmin(sample, 1.0f) * 32767.0f);
}

} // namespace

QByteArray WAVEncoder::encode(std::span<const float> samples, int sampleRate)
{
    const auto dataSize = static_cast<quint32>(2 * samples.size());
    QByteArray bytes;
    bytes.reserve(headerSize + dataSize);
    bytes.append("RIFF", 4);
    appendUInt32LE(bytes, 36 + dataSize);
    bytes.append("WAVE", 4);
    bytes.append("fmt ", 4);
    appendUInt32LE(bytes, 16);
    appendUInt16LE(bytes, 1);
    appendUInt16LE(bytes, 1);
    appendUInt32LE(bytes, static_cast<quint32>(sampleRate));
    appendUInt32LE(bytes, static_cast<quint32>(2 * sampleRate));
    appendUInt16LE(bytes, 2);
    appendUInt16LE(bytes, 16);
    bytes.append("data", 4);
    appendUInt32LE(bytes, dataSize);

    bytes.resize(headerSize + dataSize);
    auto* out = reinterpret_cast<uchar*>(bytes.data()) + headerSize;
    for (const float sample : samples) {
        qToLittleEndian(toInt16(sample), out);
        out += 2;
    }
    return bytes;
}

} // namespace quendle
