#pragma once

#include <QByteArray>
#include <optional>
#include <vector>

namespace quendle::test {

// A RIFF WAVE file read back by its chunks, to check what a program wrote or uploaded.
struct WavFile {
    int formatTag = 0; // 1: integer PCM
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    QByteArray data;

    // Nothing when the bytes are no RIFF WAVE with a "fmt " and a "data" chunk.
    static std::optional<WavFile> parse(const QByteArray& bytes);

    double seconds() const;
    // The samples of 16-bit files, every channel interleaved.
    std::vector<qint16> samples16() const;
    // Root mean square of the 16-bit samples, on the scale of full scale = 1.
    double rms() const;
    // The share of 16-bit samples whose magnitude is at least `level` of full scale.
    double shareAbove(double level) const;
};

} // namespace quendle::test
