#include "Audio/WAVEncoder.h"

#include <QtEndian>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// A ten-minute recording is encoded on the main actor, so the samples are converted eight at a
// time. Clamping to -1 before scaling gives toInt16's -32767 (−1 × 32767 is exact), and every
// scaled value fits 16 bits, so the saturating pack changes none.
#if defined(__SSE2__)
size_t convertEightAtATime(const float* in, size_t count, char* out)
{
    const __m128 minusOne = _mm_set1_ps(-1.0f);
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 fullScale = _mm_set1_ps(32767.0f);
    const auto fourSamples = [&](const float* at) {
        const __m128 sample = _mm_loadu_ps(at);
        const __m128 number = _mm_and_ps(sample, _mm_cmpord_ps(sample, sample));
        const __m128 clamped = _mm_min_ps(_mm_max_ps(number, minusOne), one);
        return _mm_cvttps_epi32(_mm_mul_ps(clamped, fullScale));
    };
    size_t done = 0;
    for (; done + 8 <= count; done += 8) {
        const __m128i packed = _mm_packs_epi32(fourSamples(in + done), fourSamples(in + done + 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * done), packed);
    }
    return done;
}
#else
size_t convertEightAtATime(const float*, size_t, char*)
{
    return 0;
}
#endif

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
    auto* out = bytes.data() + headerSize;
    size_t i = convertEightAtATime(samples.data(), samples.size(), out);
    for (; i < samples.size(); ++i)
        qToLittleEndian(toInt16(samples[i]), out + 2 * i);
    return bytes;
}

} // namespace quendle
