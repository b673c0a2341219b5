// What one microphone block costs the capture thread: consume() converts a 2048-frame 48 kHz
// stereo block to 16 kHz mono and measures it. "of_block" is that cost as a fraction of the
// block's own 42.7 ms of sound; the goal is under 0.01. Google Benchmark prints it with an SI
// prefix and a trailing "s": "458.6us" means 0.0004586.
#include "Audio/CaptureSink.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <vector>

using namespace quendle;

namespace {

constexpr int blockFrames = 2048;
constexpr double deviceRate = 48000;
constexpr double blockSeconds = blockFrames / deviceRate;
// Under the store's 60-second reserve, as in a real recording.
constexpr int blocksBetweenTakes = 1000;

template <typename Sample> std::vector<std::byte> stereoBlock(Sample (*encode)(double))
{
    std::vector<std::byte> bytes(blockFrames * 2 * sizeof(Sample));
    for (int frame = 0; frame < blockFrames; ++frame) {
        const double t = frame / deviceRate;
        const Sample left = encode(0.3 * std::sin(2 * std::numbers::pi * 220 * t));
        const Sample right = encode(0.2 * std::sin(2 * std::numbers::pi * 330 * t));
        std::memcpy(&bytes[(frame * 2) * sizeof(Sample)], &left, sizeof left);
        std::memcpy(&bytes[(frame * 2 + 1) * sizeof(Sample)], &right, sizeof right);
    }
    return bytes;
}

void consumeBlocks(
    benchmark::State& state, AudioFormat::SampleFormat format, const std::vector<std::byte>& bytes)
{
    const AudioFormat input { format, deviceRate, 2 };
    auto sink = CaptureSink::make(input, AudioFormat::speech());
    const AudioBuffer block { input, bytes };
    int blocks = 0;
    for (auto _ : state) {
        sink->consume(block);
        if (++blocks % blocksBetweenTakes == 0) {
            state.PauseTiming();
            benchmark::DoNotOptimize(sink->takeSamples());
            state.ResumeTiming();
        }
    }
    state.counters["of_block"]
        = benchmark::Counter(static_cast<double>(state.iterations()) * blockSeconds,
            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void consumeFloatStereo48k(benchmark::State& state)
{
    consumeBlocks(state, AudioFormat::SampleFormat::float32,
        stereoBlock<float>([](double v) { return static_cast<float>(v); }));
}

void consumeInt16Stereo48k(benchmark::State& state)
{
    consumeBlocks(state, AudioFormat::SampleFormat::int16, stereoBlock<std::int16_t>([](double v) {
        return static_cast<std::int16_t>(std::lround(v * 32767));
    }));
}

} // namespace

BENCHMARK(consumeFloatStereo48k);
BENCHMARK(consumeInt16Stereo48k);
BENCHMARK_MAIN();
