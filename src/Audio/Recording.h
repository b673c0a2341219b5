#pragma once

#include <QByteArray>
#include <vector>

namespace quendle {

// One finished recording: mono 32-bit float samples at 16 kHz.
struct Recording {
    std::vector<float> samples;
    double sampleRate = 16000;

    bool isEmpty() const { return samples.empty(); }
    double duration() const;
    QByteArray wavData() const;
};

} // namespace quendle
