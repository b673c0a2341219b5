// Encoding the longest recording (600 s at 16 kHz) beside a plain copy of as many bytes as the
// encoding produces; the "ratio" counter is the encoding's time over the copy's.
#include "Audio/WAVEncoder.h"

#include <QByteArray>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int sampleRate = 16000;
constexpr size_t sampleCount = 600 * sampleRate;
constexpr qsizetype outputSize = 44 + 2 * qsizetype(sampleCount);

const std::vector<float>& speechLikeSamples()
{
    static const std::vector<float> samples = [] {
        std::vector<float> s(sampleCount);
        for (size_t i = 0; i < s.size(); ++i)
            s[i] = 0.6f * std::sin(float(i) * 0.05f) * std::sin(float(i) * 0.0007f);
        return s;
    }();
    return samples;
}

QByteArray plainCopy(const QByteArray& source)
{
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

BENCHMARK_MAIN();
