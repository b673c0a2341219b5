/*
 * Reads a RIFF WAVE file out of a byte array and measures its sound. Parsing walks the chunks
 * once, checks the stated sizes against each other, and keeps the format fields and the raw sample
 * bytes. The measurements work from those alone; the two loudness figures go through the 16-bit
 * decoding, so they are 0 for other sample widths.
 */
#include "WavFile.h"

#include <QtEndian>
#include <cmath>
#include <cstdlib>

namespace quendle::test {

namespace {

quint32 le32(const QByteArray& bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

quint16 le16(const QByteArray& bytes, qsizetype at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

} // namespace

std::optional<WavFile> WavFile::parse(const QByteArray& bytes)
{
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return std::nullopt;
    // The size field leaves out the first 8 bytes: a file of 144 bytes must state 136. Cut-off
    // files and trailing bytes are both refused.
    if (le32(bytes, 4) != quint32(bytes.size() - 8))
        return std::nullopt;
    WavFile file;
    bool haveFormat = false;
    bool haveData = false;
    qsizetype at = 12;
    while (at + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(at, 4);
        const qsizetype size = le32(bytes, at + 4);
        const qsizetype body = at + 8;
        // This bound lets the field reads below go unchecked.
        if (body + size > bytes.size())
            return std::nullopt;
        if (id == "fmt " && size >= 16) {
            file.formatTag = le16(bytes, body);
            file.channels = le16(bytes, body + 2);
            file.sampleRate = int(le32(bytes, body + 4));
            file.bitsPerSample = le16(bytes, body + 14);
            // For example, 2 channels of 16 bits make frames of 4 bytes, so 48000 Hz needs a
            // stated byte rate of 192000.
            const int frameBytes = file.channels * file.bitsPerSample / 8;
            if (le16(bytes, body + 12) != frameBytes
                || le32(bytes, body + 8) != quint32(file.sampleRate * frameBytes))
                return std::nullopt;
            haveFormat = true;
        } else if (id == "data") {
            file.data = bytes.mid(body, size);
            haveData = true;
        }
        // Chunks start at even offsets, so a 5-byte body is followed by one padding byte.
        at = body + size + (size % 2);
    }
    if (!haveFormat || !haveData || file.channels <= 0 || file.bitsPerSample <= 0)
        return std::nullopt;
    return file;
}

double WavFile::seconds() const
{
    const int frameBytes = channels * bitsPerSample / 8;
    return sampleRate > 0 && frameBytes > 0 ? double(data.size()) / frameBytes / sampleRate : 0;
}

std::vector<qint16> WavFile::samples16() const
{
    std::vector<qint16> samples;
    if (bitsPerSample != 16)
        return samples;
    // An odd last byte is left out.
    samples.resize(data.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = qFromLittleEndian<qint16>(data.constData() + 2 * i);
    return samples;
}

double WavFile::rms() const
{
    const std::vector<qint16> samples = samples16();
    if (samples.empty())
        return 0;
    double sum = 0;
    for (const qint16 sample : samples)
        sum += double(sample) * sample;
    return std::sqrt(sum / double(samples.size())) / 32768.0;
}

double WavFile::shareAbove(double level) const
{
    const std::vector<qint16> samples = samples16();
    if (samples.empty())
        return 0;
    const int threshold = int(level * 32768);
    qsizetype loud = 0;
    // Widening to int first lets -32768 have a magnitude, which qint16 cannot hold.
    for (const qint16 sample : samples)
        loud += std::abs(int(sample)) >= threshold;
    return double(loud) / double(samples.size());
}

} // namespace quendle::test
