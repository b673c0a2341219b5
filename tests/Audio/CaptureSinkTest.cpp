/*
 * Feeds blocks straight into a CaptureSink and checks what it stores and measures. consume
 * converts each block, appends the result and updates level, speech and silence; at the end
 * finishConversion adds the resampler's tail and takeSamples empties the sink. That order matters,
 * because samples taken before finishing lack the tail.
 */
#include "Audio/CaptureSink.h"

#include "support/AudioSignals.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace quendle;
using quendle::test::floatSignal;

namespace {

std::shared_ptr<CaptureSink> speechSink(const AudioFormat& input = AudioFormat::speech())
{
    return CaptureSink::make(input, AudioFormat::speech());
}

// The block is marked as 16 kHz mono float, so it suits only a sink made with the default input.
void consumeConstant(CaptureSink& sink, float value, int frames)
{
    sink.consume(
        floatSignal(16000, std::vector<float>(static_cast<std::size_t>(frames), value)).whole());
}

} // namespace

TEST(CaptureSinkTest, StoresBlocksInOrderAndSmoothsTheLevel)
{
    auto sink = speechSink();
    sink->consume(floatSignal(16000, { 0.5f, -0.5f, 0.5f, -0.5f }).whole());
    // The block's RMS is 0.5, and the level moves 0.3 of the way from 0 to it.
    EXPECT_FLOAT_EQ(sink->level(), 0.15f);
    sink->consume(floatSignal(16000, { 0.5f, 0.5f }).whole());
    // 0.15 + 0.3 * (0.5 - 0.15) = 0.255.
    EXPECT_FLOAT_EQ(sink->level(), 0.255f);
    EXPECT_DOUBLE_EQ(sink->recordedDuration(), 6 / 16000.0);
    const std::vector<float> expected { 0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f };
    EXPECT_EQ(sink->takeSamples(), expected);
}

TEST(CaptureSinkTest, CountsSilenceUntilABlockAtTheThresholdCountsAsSpeech)
{
    auto sink = speechSink();
    consumeConstant(*sink, 0.001f, 1600);
    EXPECT_FALSE(sink->hasHeardSpeech());
    // The sink counts silence from the start, even before speech: 1600 samples are 0.1 s.
    EXPECT_DOUBLE_EQ(sink->silenceDuration(), 0.1);
    // Exactly at the threshold already counts as speech and sets the silence back to zero.
    consumeConstant(*sink, 0.01f, 160);
    EXPECT_TRUE(sink->hasHeardSpeech());
    EXPECT_DOUBLE_EQ(sink->silenceDuration(), 0);
    consumeConstant(*sink, 0.0f, 3200);
    consumeConstant(*sink, 0.0099f, 3200);
    // Both quiet blocks add up: 6400 / 16000 = 0.4 s. The fact that speech was heard stays set.
    EXPECT_DOUBLE_EQ(sink->silenceDuration(), 0.4);
    EXPECT_TRUE(sink->hasHeardSpeech());
}

TEST(CaptureSinkTest, TakingTwiceGivesTheSamplesThenNothingAndResetsTheFigures)
{
    auto sink = speechSink();
    consumeConstant(*sink, 0.5f, 100);
    consumeConstant(*sink, 0.0f, 100);
    EXPECT_EQ(sink->takeSamples().size(), 200u);
    EXPECT_TRUE(sink->takeSamples().empty());
    EXPECT_EQ(sink->level(), 0.0f);
    EXPECT_FALSE(sink->hasHeardSpeech());
    EXPECT_EQ(sink->silenceDuration(), 0.0);
    EXPECT_EQ(sink->recordedDuration(), 0.0);
}

TEST(CaptureSinkTest, NonFiniteInputEntersAsSilenceAndTheResamplerGoesOn)
{
    const AudioFormat input { AudioFormat::SampleFormat::float32, 48000, 1 };
    auto sink = speechSink(input);
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> poisoned(2048, 0.2f);
    // Passed on to the resampler, a single NaN or infinity could spread through its filter state
    // into later samples.
    poisoned[10] = std::numeric_limits<float>::quiet_NaN();
    poisoned[20] = inf;
    poisoned[30] = -inf;
    sink->consume(floatSignal(48000, poisoned).whole());
    EXPECT_TRUE(std::isfinite(sink->level()));
    const auto clean = test::sineSignal(input, 440, { 0.5 }, 0.5);
    for (qsizetype first = 0; first + 2048 <= clean.frameCount(); first += 2048)
        sink->consume(clean.block(first, 2048));
    // A sine of amplitude 0.5 has an RMS of about 0.354, and eleven blocks are enough for the
    // smoothed level to come close to it.
    EXPECT_GT(sink->level(), 0.3f);
    sink->finishConversion();
    const std::vector<float> samples = sink->takeSamples();
    EXPECT_TRUE(
        std::all_of(samples.begin(), samples.end(), [](float s) { return std::isfinite(s); }));
}

TEST(CaptureSinkTest, ABlockThatOverflowsTheFilterLeavesTheLevelFinite)
{
    const AudioFormat input { AudioFormat::SampleFormat::float32, 48000, 1 };
    auto sink = speechSink(input);
    std::vector<float> huge(2048);
    // Every input sample is finite, so this gets past a check on the input, but filtering values
    // this large can overflow.
    for (std::size_t i = 0; i < huge.size(); ++i)
        huge[i] = (i % 2 ? -1 : 1) * std::numeric_limits<float>::max();
    sink->consume(floatSignal(48000, huge).whole());
    // An ordinary block follows because smoothing builds on the previous level, so a non-finite
    // one would persist.
    sink->consume(floatSignal(48000, std::vector<float>(2048, 0.1f)).whole());
    EXPECT_TRUE(std::isfinite(sink->level()));
}

TEST(CaptureSinkTest, FinishingTheConversionStoresTheResamplersTail)
{
    const AudioFormat input { AudioFormat::SampleFormat::int16, 48000, 2 };
    auto sink = speechSink(input);
    const auto signal = test::sineSignal(input, 440, { 0.3, 0.3 }, 0.75);
    // The template argument is needed since the literal is an int and the frame count is not.
    for (qsizetype first = 0; first < signal.frameCount(); first += 2048)
        sink->consume(signal.block(first, std::min<qsizetype>(2048, signal.frameCount() - first)));
    const double beforeFinish = sink->recordedDuration();
    EXPECT_LT(beforeFinish, 0.75);
    sink->finishConversion();
    // After the tail is stored, at most one sample may be missing or extra.
    EXPECT_NEAR(sink->recordedDuration(), 0.75, 1 / 16000.0);
}

TEST(CaptureSinkTest, NoSinkForAFormatTheConverterCannotTake)
{
    EXPECT_FALSE(
        CaptureSink::make({ AudioFormat::SampleFormat::unknown, 48000, 2 }, AudioFormat::speech()));
    EXPECT_FALSE(
        CaptureSink::make({ AudioFormat::SampleFormat::int16, 48000, 0 }, AudioFormat::speech()));
}
