/*
 * Feeds generated signals through AudioConverter and checks the length, pitch, level and sample
 * values that come out. A converter serves one stream: blocks go to convert in order, then flush
 * gives up what the resampling filter still holds, and after that both calls return nothing.
 * convertInBlocks follows that order for the tests that compare whole signals. The remaining tests
 * pin down the tail, the pass-through case, the output buffer size and the formats for which make
 * returns no converter.
 */
#include "Platform/Audio/AudioConverter.h"

#include "Audio/AudioLevel.h"
#include "support/AudioSignals.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace quendle;
using quendle::test::sineSignal;
using SampleFormat = AudioFormat::SampleFormat;

namespace {

// Uses up the converter, because the flush at the end closes its stream. Pass a fresh one for each
// signal.
std::vector<float> convertInBlocks(
    AudioConverter& converter, const test::AudioSignal& signal, qsizetype blockFrames)
{
    std::vector<float> out;
    for (qsizetype first = 0; first < signal.frameCount(); first += blockFrames) {
        // The last block may be short: 48000 frames in blocks of 2048 give 23 full blocks and one
        // of 896.
        const qsizetype count = std::min(blockFrames, signal.frameCount() - first);
        const std::vector<float> block = converter.convert(signal.block(first, count));
        out.insert(out.end(), block.begin(), block.end());
    }
    // Without the flushed tail the result would be shorter than the signal, since the filter holds
    // back its last samples.
    const std::vector<float> tail = converter.flush();
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

// The middle of a converted second, away from the filter's run-in and run-out.
std::vector<float> middle(const std::vector<float>& samples)
{
    // Cuts 0.1 s at 16 kHz from each end, so 16000 samples leave 12800. The input must hold at
    // least 3200 samples, or the two iterators would cross.
    return { samples.begin() + 1600, samples.end() - 1600 };
}

} // namespace

TEST(AudioConverterTest, ResamplesToSixteenKilohertzMonoKeepingPitchAndLevel)
{
    struct Case {
        SampleFormat format;
        double rate;
        int channels;
    };
    // Covers downsampling by a whole ratio (48000) and a fractional one (44100), upsampling (8000)
    // and an equal rate (16000), so each path meets both float and integer input.
    const std::vector<Case> cases { { SampleFormat::float32, 48000, 1 },
        { SampleFormat::float32, 48000, 2 }, { SampleFormat::int16, 48000, 1 },
        { SampleFormat::int16, 48000, 2 }, { SampleFormat::float32, 44100, 1 },
        { SampleFormat::float32, 44100, 2 }, { SampleFormat::int16, 44100, 1 },
        { SampleFormat::int16, 44100, 2 }, { SampleFormat::float32, 8000, 1 },
        { SampleFormat::float32, 8000, 2 }, { SampleFormat::int16, 8000, 1 },
        { SampleFormat::int16, 8000, 2 }, { SampleFormat::float32, 16000, 1 },
        { SampleFormat::float32, 16000, 2 }, { SampleFormat::int16, 16000, 1 },
        { SampleFormat::int16, 16000, 2 }, { SampleFormat::int32, 48000, 2 },
        { SampleFormat::uint8, 22050, 1 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rate " << c.rate << " channels " << c.channels
                                        << " format " << static_cast<int>(c.format));
        const AudioFormat input { c.format, c.rate, c.channels };
        // Stereo channels of 0.6 and 0.2 average to the mono 0.4.
        const std::vector<double> amplitudes
            = c.channels == 1 ? std::vector<double> { 0.4 } : std::vector<double> { 0.6, 0.2 };
        const auto signal = sineSignal(input, 440, amplitudes, 1.0);
        auto converter = AudioConverter::make(input, AudioFormat::speech());
        // The converter is dereferenced below, so a refused format has to end the test here.
        ASSERT_TRUE(converter);
        const std::vector<float> out = convertInBlocks(*converter, signal, 2048);
        // One second in must give one second out, whatever the input rate. Two samples of slack
        // allow for rounding at the ends.
        EXPECT_NEAR(static_cast<double>(out.size()), 16000, 2);
        const std::vector<float> steady = middle(out);
        EXPECT_NEAR(test::zeroCrossingFrequency(steady, 16000), 440, 3);
        // Eight-bit samples lie about 1/128 apart, so their rounding error needs a wider tolerance
        // than the other formats.
        const double tolerance = c.format == SampleFormat::uint8 ? 0.01 : 0.003;
        // The RMS of a sine is its amplitude divided by the square root of two, here about 0.283.
        EXPECT_NEAR(AudioLevel::rms(steady), 0.4 / std::sqrt(2.0), tolerance);
    }
}

TEST(AudioConverterTest, BlocksConvertAsOneStreamBecauseTheFilterStateCarriesOver)
{
    const AudioFormat input { SampleFormat::float32, 44100, 2 };
    const auto signal = sineSignal(input, 1000, { 0.5, 0.5 }, 0.5);
    auto whole = AudioConverter::make(input, AudioFormat::speech());
    auto blockwise = AudioConverter::make(input, AudioFormat::speech());
    // A block size equal to the frame count makes the loop run once, which gives the reference
    // without block borders. A converter that restarted its filter for each block would differ
    // from it near every border.
    const std::vector<float> expected = convertInBlocks(*whole, signal, signal.frameCount());
    const std::vector<float> actual = convertInBlocks(*blockwise, signal, 2048);
    // The loop indexes both vectors by the size of one, so unequal sizes must stop the test first.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i)
        ASSERT_NEAR(actual[i], expected[i], 1e-5) << "sample " << i;
}

TEST(AudioConverterTest, FlushGivesTheHeldBackTailOnce)
{
    const AudioFormat input { SampleFormat::float32, 48000, 1 };
    // This duration gives exactly one block of 2048 frames, which at a third of the rate is 682.67
    // samples, or 683 rounded up.
    const auto signal = sineSignal(input, 440, { 0.5 }, 2048 / 48000.0);
    auto converter = AudioConverter::make(input, AudioFormat::speech());
    const std::size_t converted = converter->convert(signal.whole()).size();
    // Fewer than 683 samples show that the filter is still waiting for input that would follow the
    // block.
    EXPECT_LT(converted, 683u);
    const std::size_t tail = converter->flush().size();
    EXPECT_GT(tail, 0u);
    EXPECT_NEAR(static_cast<double>(converted + tail), 683, 1);
    EXPECT_TRUE(converter->flush().empty());
    // Flushing ended the stream, so further input is dropped instead of starting a new one.
    EXPECT_TRUE(converter->convert(signal.whole()).empty());
}

TEST(AudioConverterTest, SixteenKilohertzMonoFloatPassesThroughUnchanged)
{
    const std::vector<float> samples { 0.0f, 0.25f, -0.5f, 1.0f, -1.0f, 0.125f };
    const auto signal = test::floatSignal(16000, samples);
    auto converter = AudioConverter::make(signal.format, AudioFormat::speech());
    // Exact equality holds because input already in the target format is not filtered. Full-scale
    // values and the sign must survive too, and no tail is held back.
    EXPECT_EQ(converter->convert(signal.whole()), samples);
    EXPECT_TRUE(converter->flush().empty());
}

TEST(AudioConverterTest, OutputCapacityIsTheRoundedUpRatioPlusHeadroom)
{
    // 2048 frames become 682.67 samples at 48000 Hz and 743.04 at 44100 Hz, both rounded up. At
    // 8000 Hz the result is exactly 4096, so nothing is rounded. The 64 extra samples come on top
    // each time.
    EXPECT_EQ(AudioConverter::outputCapacity(48000, 16000, 2048), 683u + 64u);
    EXPECT_EQ(AudioConverter::outputCapacity(44100, 16000, 2048), 744u + 64u);
    EXPECT_EQ(AudioConverter::outputCapacity(8000, 16000, 2048), 4096u + 64u);
}

TEST(AudioConverterTest, RefusesWhatItCannotConvert)
{
    // The first four pairs have an unusable input: unknown format, no channels, one channel too
    // many, no rate. The last two have a usable input but a target that is not mono float.
    const std::vector<std::pair<AudioFormat, AudioFormat>> refused {
        { { SampleFormat::unknown, 48000, 2 }, AudioFormat::speech() },
        { { SampleFormat::int16, 48000, 0 }, AudioFormat::speech() },
        { { SampleFormat::int16, 48000, AudioConverter::maximumChannelCount + 1 },
            AudioFormat::speech() },
        { { SampleFormat::int16, 0, 2 }, AudioFormat::speech() },
        { { SampleFormat::int16, 48000, 2 }, { SampleFormat::int16, 16000, 1 } },
        { { SampleFormat::int16, 48000, 2 }, { SampleFormat::float32, 16000, 2 } },
    };
    for (const auto& [input, target] : refused)
        EXPECT_FALSE(AudioConverter::make(input, target)) << input.channelCount;
    // The maximum itself is still accepted, which fixes the limit as inclusive.
    EXPECT_TRUE(
        AudioConverter::make({ SampleFormat::int16, 48000, AudioConverter::maximumChannelCount },
            AudioFormat::speech()));
}
