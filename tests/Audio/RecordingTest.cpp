/*
 * Checks that a recording without samples is empty and lasts 0 s, and that 24000 samples at 16000
 * per second last 1.5 s.
 */
#include "Audio/Recording.h"

#include <gtest/gtest.h>

using namespace quendle;

TEST(RecordingTest, DurationIsTheSampleCountOverTheRateAndEmptyMeansNoSamples)
{
    const Recording empty;
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.duration(), 0.0);
    const Recording recording { std::vector<float>(24000, 0.1f), 16000 };
    EXPECT_FALSE(recording.isEmpty());
    EXPECT_DOUBLE_EQ(recording.duration(), 1.5);
}
