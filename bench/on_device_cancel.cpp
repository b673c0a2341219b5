// How long a cancel of on-device recognition can wait. The recognizer asks whether to stop
// before each step of its work, so a cancel waits for the rest of the step under way. Over a
// minute of synthesized speech, in milliseconds of wall time: the longest tenth of a second of
// audio ("audio_step_ms", the usual wait, goal well under 100), the final pass ("final_pass_ms",
// the longest wait, which pocketsphinx cannot interrupt; it grows with the recording) and the
// hypothesis after it ("hypothesis_ms", which no cancel waits for: it is skipped). The
// iteration time is the whole recognition. Run it by hand:
//     build/bench/bench_on_device_cancel
#include "Platform/Speech/PocketsphinxRecognizer.h"
#include "Transcription/OnDeviceSpeech.h"
#include "support/SpeechFile.h"

#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <vector>

using namespace quendle;
using Clock = std::chrono::steady_clock;

namespace {

std::vector<float> minuteOfSpeech()
{
    const QTemporaryDir folder;
    const test::SpeechFile file
        = test::SpeechFile::synthesize(folder.filePath(QStringLiteral("speech.wav")),
            QStringLiteral("Yesterday I walked to the market and bought apples, bread and a little "
                           "cheese. Please send the report to the team before Friday afternoon."),
            0.2);
    const std::vector<float> once = OnDeviceSpeech::converted(file.samples, file.sampleRate);
    std::vector<float> minute;
    while (!once.empty() && minute.size() < size_t(60 * SpeechRecognizer::sampleRate))
        minute.insert(minute.end(), once.begin(), once.end());
    return minute;
}

double millisecondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

void cancelWaits(benchmark::State& state)
{
    const std::vector<float> minute = minuteOfSpeech();
    if (minute.empty()) {
        state.SkipWithError("espeak-ng made no speech");
        return;
    }
    PocketsphinxRecognizer recognizer;
    double audioStep = 0, finalPass = 0, hypothesis = 0;
    for (auto _ : state) {
        std::vector<Clock::time_point> questions;
        const auto started = Clock::now();
        const auto words = recognizer.recognize(QStringLiteral("en-US"), minute, [&] {
            questions.push_back(Clock::now());
            return false;
        });
        const auto returned = Clock::now();
        if (!words || questions.size() < 3) {
            state.SkipWithError("the recognizer did not run");
            return;
        }
        const size_t beforeFinalPass = questions.size() - 2;
        for (size_t i = 1; i <= beforeFinalPass; ++i)
            audioStep = std::max(audioStep, millisecondsBetween(questions[i - 1], questions[i]));
        finalPass += millisecondsBetween(questions[beforeFinalPass], questions.back());
        hypothesis += millisecondsBetween(questions.back(), returned);
        state.SetIterationTime(std::chrono::duration<double>(returned - started).count());
    }
    const double runs = double(state.iterations());
    state.counters["audio_step_ms"] = audioStep;
    state.counters["final_pass_ms"] = finalPass / runs;
    state.counters["hypothesis_ms"] = hypothesis / runs;
}

} // namespace

BENCHMARK(cancelWaits)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
