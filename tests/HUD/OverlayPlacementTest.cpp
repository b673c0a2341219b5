#include "HUD/OverlayPlacement.h"

#include <gtest/gtest.h>

using namespace quendle;
using Screen = OverlayPlacement::Screen;

namespace {
// A 1440 by 900 screen with a 25-high top bar and an 80-high dock at the bottom, and a second
// screen to its right.
const Screen laptop { QRectF(0, 0, 1440, 900), QRectF(0, 25, 1440, 795) };
const Screen external { QRectF(1440, 0, 1920, 1080), QRectF(1440, 0, 1920, 1080) };
const QSizeF compact(112, 30);
} // namespace

TEST(OverlayPlacementTest, PlacesThePanelOnThePointersScreenByPosition)
{
    const struct {
        const char* name;
        HUDPosition position;
        QPointF pointer;
        QSizeF size;
        QPointF expected;
    } cases[] = {
        // Centred, 24 above the dock: the bottom edge at 820 - 24.
        { "above the dock", HUDPosition::aboveDock, { 300, 300 }, compact, { 664, 766 } },
        { "above the dock, other screen", HUDPosition::aboveDock, { 2000, 10 }, compact,
            { 2344, 1026 } },
        // Centred under the pointer, the top edge 28 below it.
        { "at the pointer", HUDPosition::atCursor, { 700, 400 }, compact, { 644, 428 } },
        { "pointer near the bottom", HUDPosition::atCursor, { 700, 890 }, compact,
            { 644, 820 - 30 - 8 } },
        { "pointer at the left edge", HUDPosition::atCursor, { 2, 400 }, compact, { 8, 428 } },
        { "pointer at the right edge", HUDPosition::atCursor, { 1439, 400 }, compact,
            { 1440 - 112 - 8, 428 } },
        // Off every screen: the first screen is used.
        { "pointer off every screen", HUDPosition::aboveDock, { -500, -500 }, compact,
            { 664, 766 } },
        // Wider than the screen: the right margin wins; taller: the top stays on screen.
        { "wider than the screen", HUDPosition::aboveDock, { 10, 10 }, { 1500, 30 },
            { 1440 - 1500 - 8, 766 } },
        { "taller than the screen", HUDPosition::atCursor, { 700, 100 }, { 100, 900 },
            { 650, 25 + 8 } },
    };
    for (const auto& c : cases) {
        const auto origin
            = OverlayPlacement::origin(c.position, c.pointer, { laptop, external }, c.size);
        ASSERT_TRUE(origin.has_value()) << c.name;
        EXPECT_EQ(*origin, c.expected) << c.name;
    }
}

TEST(OverlayPlacementTest, OffOrNoScreenLeavesThePanelWhereItIs)
{
    EXPECT_FALSE(OverlayPlacement::origin(HUDPosition::off, { 1, 1 }, { laptop }, compact));
    EXPECT_FALSE(OverlayPlacement::origin(HUDPosition::aboveDock, { 1, 1 }, {}, compact));
}

TEST(OverlayPlacementTest, AResizeKeepsTheCentreAndTheBottomEdge)
{
    const QRectF frame(664, 766, 112, 30);
    const auto grown = OverlayPlacement::resized(frame, { 300, 96 }, laptop.available);
    EXPECT_EQ(grown, QRectF(570, 700, 300, 96));
    // Off every screen the new frame is not clamped.
    const auto loose
        = OverlayPlacement::resized(QRectF(-400, 5, 112, 30), { 300, 96 }, std::nullopt);
    EXPECT_EQ(loose, QRectF(-494, -61, 300, 96));
    // Clamping moves it when it would leave the visible area.
    const auto nearEdge
        = OverlayPlacement::resized(QRectF(1320, 766, 112, 30), { 300, 96 }, laptop.available);
    EXPECT_EQ(nearEdge.topLeft(), QPointF(1440 - 300 - 8, 700));
}
