#include "DesignSystem/Palette.h"

#include "fakes/FixedColorScheme.h"
#include "support/Pixels.h"

#include <gtest/gtest.h>

using namespace quendle;
using quendle::test::colourNear;
using quendle::test::ScopedColorScheme;

namespace {
QColor hex(const char* rgb)
{
    return QColor(QString::fromLatin1(rgb));
}
QColor rgbF(double r, double g, double b, double a = 1)
{
    return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}
} // namespace

TEST(PaletteTest, ResolvesEachReadFromTheSchemeOfThatMoment)
{
    ScopedColorScheme scheme(false);
    EXPECT_TRUE(colourNear(Palette::ink(), hex("#1E1D1B"), 0));
    scheme.setDark(true);
    EXPECT_TRUE(Palette::isDark());
    EXPECT_TRUE(colourNear(Palette::ink(), hex("#EDEBE7"), 0));
    scheme.setDark(false);
    EXPECT_TRUE(colourNear(Palette::ink(), hex("#1E1D1B"), 0));
}

TEST(PaletteTest, MarkColoursKeepTheirLightLookOnADarkDesktop)
{
    ScopedColorScheme scheme(true);
    EXPECT_TRUE(colourNear(Palette::markInk(), hex("#1E1D1B"), 0));
    EXPECT_TRUE(colourNear(Palette::markTile(), hex("#F7F1E6"), 0));
}

TEST(PaletteTest, LightControlsArePureWhiteNotTheWarmWhite)
{
    ScopedColorScheme scheme(false);
    EXPECT_EQ(Palette::control(), QColor::fromRgbF(1, 1, 1, 1));
    EXPECT_EQ(Palette::group(), QColor::fromRgbF(1, 1, 1, 1));
}

TEST(PaletteTest, WarmBlackAndWhiteCarryTheirOpacity)
{
    ScopedColorScheme scheme(false);
    // The expected opacity is rounded to a whole byte: 0.22 * 255 is 56.1 and gives 56, and for
    // the dark scheme 0.14 * 255 is 35.7 and gives 36. The tolerance of 1 absorbs a palette that
    // rounds differently.
    EXPECT_TRUE(colourNear(Palette::controlBorder(), QColor(40, 30, 20, qRound(0.22 * 255)), 1));
    EXPECT_TRUE(colourNear(Palette::dockChrome(), rgbF(1, 1, 1, 0.55), 1));
    scheme.setDark(true);
    EXPECT_TRUE(colourNear(Palette::controlBorder(), QColor(255, 250, 240, qRound(0.14 * 255)), 1));
    EXPECT_TRUE(colourNear(Palette::dockChrome(), rgbF(1, 1, 1, 0.14), 1));
}

TEST(PaletteTest, DecimalColoursKeepTheirExactComponents)
{
    ScopedColorScheme scheme(false);
    EXPECT_EQ(Palette::warningInk().blueF(), 0.0F);
    EXPECT_NEAR(Palette::success().redF(), 0.1584, 1e-4);
    EXPECT_NEAR(Palette::hud().alphaF(), 0.95, 1e-4);
    scheme.setDark(true);
    EXPECT_NEAR(Palette::warningDot().greenF(), 0.6441, 1e-4);
    EXPECT_NEAR(Palette::hud().alphaF(), 0.93, 1e-4);
}
