/*
 * Checks the pure level calculations: RMS of a block, smoothing between two values, and mapping an
 * RMS to a 0 to 1 meter scale in decibels.
 */
#include "Audio/AudioLevel.h"

#include <gtest/gtest.h>
#include <limits>
#include <vector>

using namespace quendle;

TEST(AudioLevelTest, RmsOfEmptyAndConstantBlocks)
{
    EXPECT_EQ(AudioLevel::rms({}), 0.0f);
    const std::vector<float> constant(512, 0.5f);
    EXPECT_FLOAT_EQ(AudioLevel::rms(constant), 0.5f);
    const std::vector<float> alternating { 1, -1, 1, -1 };
    EXPECT_FLOAT_EQ(AudioLevel::rms(alternating), 1.0f);
}

TEST(AudioLevelTest, RmsOfHugeSamplesStaysFinite)
{
    // Squaring the largest float overflows a float, so the sum of squares needs a wider type.
    const std::vector<float> huge(64, std::numeric_limits<float>::max());
    EXPECT_FLOAT_EQ(AudioLevel::rms(huge), std::numeric_limits<float>::max());
}

TEST(AudioLevelTest, SmoothingStepsTowardsTheTarget)
{
    const float first = AudioLevel::smooth(0, 1, 0.3f);
    EXPECT_FLOAT_EQ(first, 0.3f);
    // The step covers 0.3 of the remaining distance: 0.3 + 0.3 * 0.7 = 0.51.
    EXPECT_FLOAT_EQ(AudioLevel::smooth(first, 1, 0.3f), 0.51f);
}

TEST(AudioLevelTest, MeterScaleFromMinus55ToMinus12Decibels)
{
    struct Case {
        float rms;
        float expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 0.01 is -40 dB, 15 dB above the bottom of a 43 dB range. Values outside the range are
    // clamped, and NaN reads as 0.
    const std::vector<Case> cases { { 0, 0 }, { -0.5f, 0 }, { nan, 0 }, { 0.001f, 0 },
        { 0.01f, 15.0f / 43 }, { 0.5f, 1 }, { 1, 1 },
        { std::numeric_limits<float>::infinity(), 1 } };
    for (const Case& c : cases)
        EXPECT_NEAR(AudioLevel::meterScale(c.rms, -55, -12), c.expected, 1e-4) << "rms " << c.rms;
    // -12 dB itself is the top of the scale.
    EXPECT_FLOAT_EQ(AudioLevel::meterScale(0.2511886f, -55, -12), 1.0f);
}
