/*
 * Makes test speech by running espeak-ng, reading its WAV file into floats, putting silence in
 * front and writing the result over the same file, so that the file and the returned samples stand
 * for the same sound. A failure at any of these steps leaves the samples empty, which is the
 * caller's sign. loudSpan() then measures samples between their first and last loud moment.
 */
#include "SpeechFile.h"

#include "PulseAudioSession.h"

#include <QFile>
#include <QtEndian>
#include <cmath>

namespace quendle::test {

namespace {

// The 16-bit mono PCM of a RIFF file: the "fmt " chunk's rate and the "data" chunk.
bool readPcm16(const QByteArray& file, double& rate, std::vector<float>& samples)
{
    if (file.size() < 12 || !file.startsWith("RIFF"))
        return false;
    qsizetype at = 12;
    while (at + 8 <= file.size()) {
        const QByteArray id = file.mid(at, 4);
        const auto size = qFromLittleEndian<quint32>(file.constData() + at + 4);
        const qsizetype body = at + 8;
        // Cut to what the file still holds, as a chunk's stated size may be larger.
        const qsizetype length = std::min<qsizetype>(size, file.size() - body);
        if (id == "fmt " && length >= 16)
            rate = qFromLittleEndian<quint32>(file.constData() + body + 4);
        if (id == "data") {
            for (qsizetype i = 0; i + 1 < length; i += 2)
                samples.push_back(
                    qFromLittleEndian<qint16>(file.constData() + body + i) / 32768.0f);
            // The "fmt " chunk must come before the data, or the rate is still 0 and the read
            // fails.
            return rate > 0;
        }
        // Chunks start on even offsets: a 5-byte body is followed by one padding byte.
        at = body + length + (length % 2);
    }
    return false;
}

template <typename T> void appendLittleEndian(QByteArray& bytes, T value)
{
    char raw[sizeof(T)];
    qToLittleEndian(value, raw);
    bytes.append(raw, sizeof raw);
}

bool writePcm16(const QString& path, double rate, const std::vector<float>& samples)
{
    const auto dataBytes = static_cast<quint32>(samples.size() * 2);
    QByteArray file("RIFF");
    // 36 is the 4 bytes of "WAVE", the 24 of the format chunk and the 8 of the data chunk's
    // header.
    appendLittleEndian<quint32>(file, 36 + dataBytes);
    file.append("WAVEfmt ");
    appendLittleEndian<quint32>(file, 16);
    appendLittleEndian<quint16>(file, 1);
    appendLittleEndian<quint16>(file, 1);
    appendLittleEndian<quint32>(file, static_cast<quint32>(rate));
    appendLittleEndian<quint32>(file, static_cast<quint32>(rate) * 2);
    appendLittleEndian<quint16>(file, 2);
    appendLittleEndian<quint16>(file, 16);
    file.append("data");
    appendLittleEndian<quint32>(file, dataBytes);
    for (const float sample : samples)
        appendLittleEndian<qint16>(file, static_cast<qint16>(std::lround(sample * 32767)));
    QFile out(path);
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(file) == file.size();
}

} // namespace

SpeechFile SpeechFile::synthesize(const QString& path, const QString& text, double leadingSilence)
{
    SpeechFile speech { path, 0, {} };
    if (!PulseAudioSession::run(QStringLiteral("espeak-ng"), { QStringLiteral("-w"), path, text }))
        return speech;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)
        || !readPcm16(file.readAll(), speech.sampleRate, speech.samples)) {
        speech.samples.clear();
        return speech;
    }
    // For example, 0.5 s at 22050 Hz puts 11025 zeros in front.
    speech.samples.insert(
        speech.samples.begin(), static_cast<std::size_t>(leadingSilence * speech.sampleRate), 0.0f);
    if (!writePcm16(path, speech.sampleRate, speech.samples))
        speech.samples.clear();
    return speech;
}

double loudSpan(const std::vector<float>& samples, double sampleRate, float threshold)
{
    const auto loud = [threshold](float sample) { return std::fabs(sample) > threshold; };
    const auto first = std::find_if(samples.begin(), samples.end(), loud);
    if (first == samples.end())
        return 0;
    const auto last = std::find_if(samples.rbegin(), samples.rend(), loud);
    // last.base() points one past the last loud sample, so 1 comes off: loud samples at 2 and 6
    // give 7 - 2 - 1 = 4 sample steps. A single loud sample gives 0.
    return static_cast<double>(std::distance(first, last.base()) - 1) / sampleRate;
}

} // namespace quendle::test
