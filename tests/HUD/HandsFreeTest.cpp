/*
 * Checks the values worked out from a hands-free recording's elapsed time and silence: clock text,
 * countdown, last-minute flag, hint and menu line. The helper fixes the limits at 600 seconds of
 * recording and 120 of silence, so the thresholds in the tests follow from those two numbers.
 */
#include "HUD/HandsFree.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace quendle;

namespace {
HandsFree status(double elapsed, double silence = 0)
{
    return HandsFree(std::nullopt, elapsed, silence, 600, 120);
}
} // namespace

TEST(HandsFreeTest, ClockRoundsDownAndNeverGoesBelowZero)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Minutes do not roll over into hours: 3725 seconds are 62 * 60 + 5, shown as 62:05.
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        { 0, "0:00" },
        { 59.99, "0:59" },
        { 61, "1:01" },
        { 600, "10:00" },
        { 3725, "62:05" },
        { -4, "0:00" },
        // Times that are not numbers must not reach the formatting as garbage.
        { std::nan(""), "0:00" },
        { inf, "0:00" },
        { -inf, "0:00" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(HandsFree::clock(c.seconds), QString::fromUtf8(c.text)) << c.seconds;
    // This is finite but far beyond any integer type, so only the presence of some text is
    // required.
    EXPECT_FALSE(HandsFree::clock(1e300).isEmpty());
}

TEST(HandsFreeTest, CountdownStartsAfterAMinuteOfSilenceAndStopsAtZero)
{
    EXPECT_FALSE(status(10, 59.9).stopsIn.has_value());
    EXPECT_EQ(status(10, 60).stopsIn, 60.0);
    // 120 - 130 would be -10; the countdown is held at 0.
    EXPECT_EQ(status(10, 130).stopsIn, 0.0);
    EXPECT_FALSE(status(10, std::nan("")).stopsIn.has_value());
}

TEST(HandsFreeTest, LastMinuteAndHintFollowTheElapsedTime)
{
    EXPECT_FALSE(status(539.9).lastMinute);
    // The last minute begins at exactly 600 - 60 = 540 seconds.
    EXPECT_TRUE(status(540).lastMinute);
    EXPECT_TRUE(status(2.99).showsHint);
    EXPECT_FALSE(status(3.0).showsHint);
    const auto broken = status(std::numeric_limits<double>::infinity());
    EXPECT_EQ(broken.elapsed, 0);
}

TEST(HandsFreeTest, MenuLineShowsTheClockOrTheFixedLimit)
{
    const auto running = status(75).menuLine();
    EXPECT_EQ(running.text, QStringLiteral("Hands-free recording · 1:15"));
    EXPECT_FALSE(running.warning);
    const auto ending = status(551).menuLine();
    EXPECT_EQ(ending.text, QStringLiteral("One minute left · stops at 10:00"));
    EXPECT_TRUE(ending.warning);
}

TEST(HandsFreeTest, ValuesDifferingOnlyInCountdownPresenceAreNotEqual)
{
    auto a = status(10);
    auto b = a;
    // A countdown of 0 means stopping now, while an empty one means no countdown.
    b.stopsIn = 0.0;
    EXPECT_NE(a, b);
    EXPECT_EQ(a, status(10));
}
