#include "DesignSystem/MenuBarIcon.h"

#include "DesignSystem/Palette.h"
#include "fakes/FixedColorScheme.h"
#include "support/Pixels.h"

#include <gtest/gtest.h>

using namespace quendle;
using quendle::test::colourNear;
using quendle::test::pixelAt;
using State = MenuBarIcon::State;

namespace {
// The mark is fitted into 17 by 16 at scale 17 / 55.5 around (8.5, 8) of the y-up image; in the
// image's own rows y grows downward. The cursor bar's middle is at design (54, 41).
constexpr double scale = 17 / 55.5;
const QPointF cursorMiddle(8.5 + scale * 24, 16 - (8 - scale * 11));

QColor withAlpha(QColor colour, double alpha)
{
    colour.setAlphaF(float(alpha));
    return colour;
}
} // namespace

TEST(MenuBarIconTest, EachStateDrawsItsMarkInItsColourInBothSchemes)
{
    for (const bool dark : { false, true }) {
        quendle::test::ScopedColorScheme scheme(dark);
        const struct {
            State state;
            QColor colour;
        } cases[] = {
            { State::idle, Palette::ink() },
            { State::offline, Palette::ink() },
            { State::recording, Palette::recording() },
            { State::needsAttention, withAlpha(Palette::ink(), 0.4) },
        };
        for (const auto& c : cases) {
            const auto image = MenuBarIcon::image(c.state);
            EXPECT_EQ(image.size(), QSize(22, 16));
            EXPECT_TRUE(colourNear(pixelAt(image, cursorMiddle.x(), cursorMiddle.y()), c.colour))
                << int(c.state) << " dark " << dark;
            // The badge corner stays empty unless the state has a badge.
            if (c.state == State::idle || c.state == State::recording) {
                EXPECT_EQ(pixelAt(image, 19.5, 2.5).alpha(), 0) << int(c.state);
            }
        }
    }
}

TEST(MenuBarIconTest, MissingPermissionAddsTheAmberDotAtTopRight)
{
    for (const bool dark : { false, true }) {
        quendle::test::ScopedColorScheme scheme(dark);
        const auto image = MenuBarIcon::image(State::needsAttention, 2);
        EXPECT_EQ(image.size(), QSize(44, 32));
        // The dot fills (17, 11, 5, 5) of the y-up image: columns 17-22, rows 0-5.
        EXPECT_TRUE(colourNear(pixelAt(image, 19.5, 2.5), Palette::warningDot()));
        EXPECT_EQ(pixelAt(image, 19.5, 7).alpha(), 0);
    }
}

TEST(MenuBarIconTest, OfflineAddsAnInkRingWithAnEmptyCentre)
{
    quendle::test::ScopedColorScheme scheme(true);
    const auto image = MenuBarIcon::image(State::offline, 4);
    // The ring is the circle in (15.5, 8.5, 6, 6) of the y-up image: centre (18.5, 4.5) in rows.
    EXPECT_TRUE(colourNear(pixelAt(image, 18.5, 1.6), Palette::ink(), 8));
    EXPECT_TRUE(colourNear(pixelAt(image, 21.4, 4.5), Palette::ink(), 8));
    EXPECT_EQ(pixelAt(image, 18.5, 4.5).alpha(), 0);
}

TEST(MenuBarIconTest, TemplateStatesAndTheSquareTrayIcon)
{
    EXPECT_TRUE(MenuBarIcon::isTemplate(State::idle));
    EXPECT_TRUE(MenuBarIcon::isTemplate(State::offline));
    EXPECT_FALSE(MenuBarIcon::isTemplate(State::recording));
    EXPECT_FALSE(MenuBarIcon::isTemplate(State::needsAttention));

    quendle::test::ScopedColorScheme scheme(false);
    const auto icon = MenuBarIcon::trayIcon(State::recording);
    const auto square = icon.pixmap(QSize(22, 22)).toImage();
    ASSERT_EQ(square.size(), QSize(22, 22));
    // Padded by 3 above and below: the drawing's rows move down by 3.
    EXPECT_TRUE(
        colourNear(pixelAt(square, cursorMiddle.x(), cursorMiddle.y() + 3), Palette::recording()));
    EXPECT_EQ(pixelAt(square, 11, 1).alpha(), 0);
    EXPECT_EQ(pixelAt(square, 11, 20.5).alpha(), 0);
}
