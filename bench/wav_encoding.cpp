// Encoding the longest recording (600 s at 16 kHz) beside a plain copy of as many bytes as the
// encoding produces; the "ratio" counter is the encoding's time over the copy's. Before timing, the
// encoder's bytes are compared with a sample-by-sample encoding written straight from the format,
// over that recording and over the values at and beyond the edges of the range.
#include "Audio/WAVEncoder.h"

#include <QByteArray>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

constexpr int sampleRate = 16000;
constexpr size_t sampleCount = 600 * sampleRate;
// A 44-byte header and two bytes a sample: 44 + 2 * 9,600,000 = 19,200,044 bytes.
constexpr qsizetype outputSize = 44 + 2 * qsizetype(sampleCount);

const std::vector<float>& speechLikeSamples()
{
    // Built once, on the first call, and handed out by reference from then on. The values stay
    // within 0.6 of zero, so this recording never reaches the clamping; edgeAndRandomSamples()
    // does.
    static const std::vector<float> samples = [] {
        std::vector<float> s(sampleCount);
        for (size_t i = 0; i < s.size(); ++i)
            s[i] = 0.6f * std::sin(float(i) * 0.05f) * std::sin(float(i) * 0.0007f);
        return s;
    }();
    return samples;
}

qint16 referenceSample(float sample)
{
    // NaN has to be caught first: std::fmin(NaN, 1.0f) returns 1.0f, which would turn it into
    // 32767.
    if (std::isnan(sample))
        return 0;
    // Also keeps the cast below in range: -3.0f would give -98301, which a qint16 cannot hold. The
    // lowest result is -32767, not -32768.
    if (sample <= -1.0f)
        return -32767;
    // The cast cuts toward zero without rounding: 0.5f gives 16383.5 and so 16383, and -0.00004f
    // gives about -1.31 and so -1.
    return static_cast<qint16>(std::fmin(sample, 1.0f) * 32767.0f);
}

// Lowest byte first: 16000 is 0x3e80, so with size 4 it is written as 80 3e 00 00. The size may be
// at most 4, the width of value.
void appendLE(QByteArray& bytes, quint32 value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.append(char((value >> (8 * i)) & 0xff));
}

QByteArray referenceEncoding(const std::vector<float>& samples, int rate)
{
    const auto dataSize = quint32(2 * samples.size());
    QByteArray bytes;
    bytes.append("RIFF");
    // Counts what follows this field: the 44 header bytes less the first 8, plus the samples.
    appendLE(bytes, 36 + dataSize, 4);
    bytes.append("WAVEfmt ");
    appendLE(bytes, 16, 4);
    appendLE(bytes, 1, 2);
    appendLE(bytes, 1, 2);
    appendLE(bytes, quint32(rate), 4);
    appendLE(bytes, quint32(2 * rate), 4);
    appendLE(bytes, 2, 2);
    appendLE(bytes, 16, 2);
    bytes.append("data");
    appendLE(bytes, dataSize, 4);
    for (const float sample : samples)
        appendLE(bytes, quint16(referenceSample(sample)), 2);
    return bytes;
}

std::vector<float> edgeAndRandomSamples()
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> samples { 2.0f, 1.0f, std::nextafter(1.0f, 0.0f), -1.0f,
        std::nextafter(-1.0f, 0.0f), -3.0f, 0.5f, -0.5f, -0.99999f, 0.0f, -0.0f, 0.00002f,
        -0.00004f, inf, -inf, nan, -nan, std::numeric_limits<float>::denorm_min() };
    std::mt19937 generator(1);
    // About a third of these fall outside -1 to 1 and must be clamped. With the 18 values above
    // the total is 100021, an odd count, so an encoder working in even-sized blocks has a
    // remainder to be compared too.
    std::uniform_real_distribution<float> spread(-1.5f, 1.5f);
    for (int i = 0; i < 100003; ++i)
        samples.push_back(spread(generator));
    return samples;
}

bool encoderBytesUnchanged()
{
    for (const auto& samples : { speechLikeSamples(), edgeAndRandomSamples() }) {
        if (quendle::WAVEncoder::encode(samples, sampleRate)
            != referenceEncoding(samples, sampleRate))
            return false;
    }
    return true;
}

QByteArray plainCopy(const QByteArray& source)
{
    // Left uninitialized so that the bytes are written once, by the memcpy; the allocation still
    // counts towards the copy's time.
    QByteArray copy(source.size(), Qt::Uninitialized);
    std::memcpy(copy.data(), source.constData(), size_t(source.size()));
    return copy;
}

double secondsOfPlainCopy(const QByteArray& source, int repetitions)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < repetitions; ++i)
        benchmark::DoNotOptimize(plainCopy(source));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()
        / repetitions;
}

void BM_EncodeTenMinutes(benchmark::State& state)
{
    const auto& samples = speechLikeSamples();
    double encodeSeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto wav = quendle::WAVEncoder::encode(samples, sampleRate);
        encodeSeconds
            += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(wav);
    }
    const QByteArray source(outputSize, '\x5a');
    const double copySeconds = secondsOfPlainCopy(source, 20);
    state.SetBytesProcessed(int64_t(state.iterations()) * outputSize);
    state.counters["copy_ms"] = copySeconds * 1000;
    // Mean encoding time over mean copy time: 0.5 s over 50 iterations is 10 ms, and beside a 5 ms
    // copy the ratio is 2.
    state.counters["ratio"] = encodeSeconds / double(state.iterations()) / copySeconds;
}
BENCHMARK(BM_EncodeTenMinutes)->Unit(benchmark::kMillisecond);

void BM_PlainCopyOfTheSameBytes(benchmark::State& state)
{
    const QByteArray source(outputSize, '\x5a');
    for (auto _ : state)
        benchmark::DoNotOptimize(plainCopy(source));
    state.SetBytesProcessed(int64_t(state.iterations()) * outputSize);
}
BENCHMARK(BM_PlainCopyOfTheSameBytes)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // A mismatch does not stop the benchmarks: they still run, and exit status 1 reports it at the
    // end.
    const bool unchanged = encoderBytesUnchanged();
    std::printf("WAV bytes %s\n",
        unchanged ? "unchanged (equal to the sample-by-sample encoding)"
                  : "CHANGED (differ from the sample-by-sample encoding)");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return unchanged ? 0 : 1;
}
