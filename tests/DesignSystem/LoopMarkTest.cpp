/*
 * Checks how a mark made of a loop and a cursor line is fitted into a target rectangle, and how it
 * is painted. The expected points are worked out from coordinates in the mark's design, scaled
 * about its centre (30, 30). Later tests stroke the paths or render the view and sample pixels
 * where the ink should or should not be.
 */
#include "DesignSystem/LoopMark.h"

#include "DesignSystem/LoopMarkView.h"
#include "DesignSystem/Palette.h"
#include "fakes/FixedColorScheme.h"
#include "support/Pixels.h"

#include <QPainter>
#include <gtest/gtest.h>

using namespace quendle;
using quendle::test::colourNear;
using quendle::test::pixelAt;

namespace {
void expectPoint(const QPointF& actual, const QPointF& expected)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9);
}
} // namespace

TEST(LoopMarkTest, InkBoxTargetAtTheOriginMovesEveryPointByTheInkCorner)
{
    // The design's ink spans 48 by 36 from the corner (6, 12), so this target gives scale 1 and a
    // pure shift: the loop's start (6, 44) becomes (0, 32).
    const auto paths = LoopMark::paths(QRectF(0, 0, 48, 36), 0, true);
    expectPoint(paths.loop.elementAt(0), QPointF(0, 32));
    expectPoint(paths.cursor.elementAt(0), QPointF(48, 22));
    expectPoint(paths.cursor.elementAt(1), QPointF(48, 36));
    EXPECT_EQ(paths.lineWidth, 0);
}

TEST(LoopMarkTest, TheTighterDimensionSetsTheScale)
{
    const auto paths = LoopMark::paths(QRectF(0, 0, 60, 60), 2, true);
    const double scale = std::min(60.0 / 50, 60.0 / 38);
    EXPECT_DOUBLE_EQ(paths.lineWidth, 2 * scale);
    const auto box = LoopMark::paths(QRectF(0, 0, 60, 60), 0, true);
    // The cursor runs from design y 34 to 48; at scale 1.25 around the centre (30, 30).
    expectPoint(box.cursor.elementAt(0), QPointF(30 + 1.25 * 24, 30 + 1.25 * 4));
    expectPoint(box.cursor.elementAt(1), QPointF(30 + 1.25 * 24, 30 + 1.25 * 18));
}

TEST(LoopMarkTest, AnUpwardTargetMirrorsTheDesignVertically)
{
    // 48 + 7.5 by 36 + 7.5, chosen so that the scale is 1 and only the mirroring shows. The start
    // lies 14 above the centre here and 14 below it in the other direction.
    const QRectF target(10, 20, 55.5, 43.5);
    const auto paths = LoopMark::paths(target, 7.5, false);
    const double s = 1;
    const auto start = paths.loop.elementAt(0);
    expectPoint(
        start, QPointF(target.center().x() + s * (6 - 30), target.center().y() - s * (44 - 30)));
    const auto down = LoopMark::paths(target, 7.5, true);
    EXPECT_NEAR(
        down.loop.elementAt(0).y - target.center().y(), -(start.y - target.center().y()), 1e-9);
}

TEST(LoopMarkTest, AZeroSizedTargetCollapsesAndDrawsNothing)
{
    // Scale 0 puts the points on the target's corner (5, 5) and makes the line width 0.
    const auto paths = LoopMark::paths(QRectF(5, 5, 0, 0), 5.5, true);
    EXPECT_EQ(paths.lineWidth, 0);
    expectPoint(paths.loop.elementAt(2), QPointF(5, 5));
    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    LoopMark::stroke(painter, paths, Qt::black, Qt::red);
    painter.end();
    // A zero-width pen would have left a hairline pixel at the centre.
    EXPECT_EQ(pixelAt(image, 5, 5).alpha(), 0);
}

TEST(LoopMarkTest, ViewDrawsTheLoopInMarkInkAndTheCursorInRed)
{
    for (const bool dark : { false, true }) {
        quendle::test::ScopedColorScheme scheme(dark);
        LoopMarkView view;
        view.resize(120, 120);
        const auto image = view.grab().toImage();
        // At 120 by 120 the scale is 120 / 53.5; the cursor stands at x = 60 + s * 24 and its
        // middle at y = 60 + s * 11; the loop's crossing lies near design (30, 30.5).
        const double s = 120 / 53.5;
        EXPECT_TRUE(colourNear(pixelAt(image, 60 + s * 24, 60 + s * 11), Palette::recording(), 4))
            << dark;
        EXPECT_TRUE(colourNear(pixelAt(image, 60, 60 + s * 0.5), Palette::markInk(), 4)) << dark;
        // The corner stays transparent, so the view paints no background of its own.
        EXPECT_EQ(pixelAt(image, 5, 5).alpha(), 0);
    }
}
