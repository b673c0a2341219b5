#include "HUD/HUDContentView.h"

#include "DesignSystem/DesignFont.h"
#include "DesignSystem/Palette.h"
#include "fakes/FixedColorScheme.h"
#include "fakes/VirtualClock.h"
#include "support/Pixels.h"

#include <QFontMetricsF>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace quendle;
using namespace std::chrono_literals;
using quendle::test::colourNear;
using quendle::test::pixelAt;
using quendle::test::ScopedColorScheme;
using quendle::test::VirtualClock;

namespace {
// Turns decibels into a linear amplitude, the form updateLevel takes: -20 dB gives 0.1 and 0 dB
// gives 1.
float decibels(double db)
{
    return float(std::pow(10.0, db / 20));
}

// The limits are fixed at 600 seconds of recording and 120 seconds of silence, so a silence of 70
// leaves a countdown of 50.
HandsFree status(double elapsed, std::optional<QString> keys = std::nullopt, double silence = 0)
{
    return HandsFree(std::move(keys), elapsed, silence, 600, 120);
}

// Runs each test once per value of the bool, which selects the colour scheme. Member order
// matters: the scheme is in place before the view is built, and the clock that the view is given
// is built before it and destroyed after it.
class HUDContentViewTest : public ::testing::TestWithParam<bool> {
protected:
    HUDContentViewTest()
        : scheme(GetParam())
    {
    }
    QImage render(const QSize& size)
    {
        view.resize(size);
        return view.grab().toImage();
    }
    ScopedColorScheme scheme;
    VirtualClock clock;
    HUDContentView view { clock };
};
} // namespace

TEST(HUDContentViewMeterTest, LevelsMapOntoTheMeterBetweenItsFloorAndCeiling)
{
    const float inf = std::numeric_limits<float>::infinity();
    // The scale is linear in decibels from -55 to -12. For -33.5 that is 21.5 of 43 dB, hence 0.5.
    const struct {
        float level;
        double expected;
    } cases[] = {
        { 0, 0 },
        { -0.3F, 0 },
        { decibels(-55), 0 },
        { decibels(-70), 0 },
        { decibels(-12), 1 },
        { decibels(-3), 1 },
        { decibels(-33.5), 0.5 },
        // Broken readings never reach the drawing.
        { std::nanf(""), 0 },
        { inf, 0 },
        { -inf, 0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR(HUDContentView::meterScale(c.level), c.expected, 1e-6) << c.level;
}

TEST_P(HUDContentViewTest, RecordingBarsStandAtTheirPlacesWithTheirHeights)
{
    view.apply(OverlayState::recording());
    view.updateLevel(decibels(-33.5));
    const auto image = render({ 112, 30 });
    // The newest level is the last bar (x 95 to 98): 10 high around the middle line.
    EXPECT_TRUE(colourNear(pixelAt(image, 96.5, 11.5), Palette::ink()));
    EXPECT_TRUE(colourNear(pixelAt(image, 96.5, 18.5), Palette::ink()));
    EXPECT_FALSE(colourNear(pixelAt(image, 96.5, 8.5), Palette::ink(), 40));
    // A silent bar is still 3 high (y 13.5 to 16.5); the gap after it is empty.
    EXPECT_TRUE(colourNear(pixelAt(image, 31.5, 15), Palette::ink()));
    EXPECT_FALSE(colourNear(pixelAt(image, 31.5, 12.5), Palette::ink(), 40));
    EXPECT_FALSE(colourNear(pixelAt(image, 34.5, 15), Palette::ink(), 40));
    // The dot at (17, 15) is recording red; the panel's fill surrounds the marks.
    EXPECT_TRUE(colourNear(pixelAt(image, 17, 15), Palette::recording()));
    EXPECT_TRUE(colourNear(pixelAt(image, 104, 15), Palette::hud(), 4));
}

TEST_P(HUDContentViewTest, ANewRecordingStartsWithFlatBars)
{
    view.apply(OverlayState::recording());
    // Levels at the ceiling drive the envelope to 1, so any height left over in the next recording
    // would be easy to see.
    for (int i = 0; i < 20; ++i)
        view.updateLevel(decibels(-12));
    EXPECT_NEAR(view.envelope(), 1, 1e-6);
    // Leaving for the processing state keeps the old levels; it is the next recording state that
    // clears them.
    view.apply(OverlayState::processing());
    EXPECT_NEAR(view.history().back(), 1, 1e-6);
    view.apply(OverlayState::recording());
    for (const auto level : view.history())
        EXPECT_EQ(level, 0);
    // A flat bar is 3 high and ends at y 13.5, so ink at 12.5 would mean that an old level is
    // still drawn.
    const auto image = render({ 112, 30 });
    EXPECT_FALSE(colourNear(pixelAt(image, 96.5, 12.5), Palette::ink(), 40));
}

TEST_P(HUDContentViewTest, ProcessingWaveLiftsTheDotUnderItsCrest)
{
    view.apply(OverlayState::processing());
    // After 20 ticks the crest stands at 20 * 0.45 - 4 = 5: the sixth dot is fully lifted.
    clock.advance(20 * 40ms);
    // The phase counts 40 ms ticks, so 800 ms make 20.
    EXPECT_EQ(view.phase(), 20);
    const auto image = render({ 112, 30 });
    // Lifted by 5: its 3 by 3 circle spans y 9.5 to 12.5 at x 55 to 58, in full ink.
    EXPECT_TRUE(colourNear(pixelAt(image, 56.5, 11), Palette::ink(), 12));
    // The dot has left its resting place: its centre moved from y 16 up to 11.
    EXPECT_FALSE(colourNear(pixelAt(image, 56.5, 16), Palette::ink(), 40));
    // A resting dot sits 1 below the middle line, faint.
    const auto resting = pixelAt(image, 31.5, 16);
    // The drawn pixel is already blended with the panel, so the expected colour is ink at a
    // quarter opacity laid over the panel's fill. The dot at x 31.5 is the first one, five places
    // of 5 pixels before the crest at 56.5, and so is not lifted.
    const auto faint = quendle::test::over(
        [] {
            auto c = Palette::ink();
            c.setAlphaF(0.25F);
            return c;
        }(),
        Palette::hud());
    EXPECT_TRUE(colourNear(resting, faint, 12));
}

TEST_P(HUDContentViewTest, FailureBarDrainsInTwoSeconds)
{
    view.apply(OverlayState::failed(QStringLiteral("No speech was heard")));
    // 25 ticks of 40 ms are one second, half of the bar's two. Of 260 pixels 130 remain, so x 125
    // is still filled and x 135 is not.
    clock.advance(25 * 40ms);
    auto image = render({ 260, 44 });
    EXPECT_TRUE(colourNear(pixelAt(image, 125, 43), Palette::tertiary(), 4));
    EXPECT_FALSE(colourNear(pixelAt(image, 135, 43), Palette::tertiary(), 4));
    // The disc at (14, 13, 18, 18) is red.
    EXPECT_TRUE(colourNear(pixelAt(image, 17, 22), Palette::recording()));
    // The second half of the time empties the bar, even near its left end at x 3.
    clock.advance(25 * 40ms);
    image = render({ 260, 44 });
    EXPECT_FALSE(colourNear(pixelAt(image, 3, 43), Palette::tertiary(), 4));
}

// A sentence that stays up longer to be read drains its bar in that time: 3.85 s here.
TEST_P(HUDContentViewTest, FailureBarDrainsWhileTheSentenceStaysUp)
{
    view.apply(OverlayState::failed(
        QStringLiteral("The API key was rejected. Check it in Settings → Model.")));
    clock.advance(48 * 40ms); // 1.92 s, about half of it
    const auto image = render({ 500, 44 });
    EXPECT_TRUE(colourNear(pixelAt(image, 240, 43), Palette::tertiary(), 4));
    EXPECT_FALSE(colourNear(pixelAt(image, 260, 43), Palette::tertiary(), 4));
}

TEST_P(HUDContentViewTest, NoticeBadgeTakesTheColourOfItsTone)
{
    DictationNotice notice { QStringLiteral("Can’t reach the server"), std::nullopt,
        DictationNotice::Action::retry, DictationNotice::Tone::alert };
    view.apply(OverlayState::notice(notice));
    auto image = render({ 380, 48 });
    // The badge fills (14, 14, 20, 20); its left part holds no glyph.
    EXPECT_TRUE(colourNear(pixelAt(image, 17.5, 24), Palette::recording()));
    // Only the tone changes between the two renderings, so a different badge colour can come from
    // nothing else.
    notice.tone = DictationNotice::Tone::info;
    view.apply(OverlayState::notice(notice));
    image = render({ 380, 48 });
    // The selection colour is compared after blending it over the panel, as it appears in the
    // image.
    EXPECT_TRUE(colourNear(
        pixelAt(image, 17.5, 24), quendle::test::over(Palette::selection(), Palette::hud()), 4));
    // The button's right edge stands 12 from the view's; its fill is the control colour.
    EXPECT_TRUE(colourNear(pixelAt(image, 366, 24), Palette::control(), 4));
    EXPECT_FALSE(colourNear(pixelAt(image, 370, 24), Palette::control(), 4));
}

TEST_P(HUDContentViewTest, HandsFreeStopControlAndItsHitArea)
{
    view.apply(OverlayState::recording());
    view.setHandsFree(status(12));
    // The size depends on the status, so it is taken from the view after setHandsFree; a fixed
    // size could cut off the capsule or the hint.
    const auto size = HUDContentView::handsFreeSize(*view.handsFree()).toSize();
    const auto image = render(size);
    const auto stop = view.stopButtonRect();
    EXPECT_EQ(stop.size(), QSizeF(34, 34));
    EXPECT_DOUBLE_EQ(stop.right(), view.capsuleRect().right() - 6);
    EXPECT_TRUE(colourNear(pixelAt(image, stop.center().x(), stop.center().y()), Palette::ink()));
    // Three pixels in from the left edge the sample hits the circle's own fill, away from the ink
    // mark at its centre.
    EXPECT_TRUE(colourNear(pixelAt(image, stop.left() + 3, stop.center().y()),
        quendle::test::over(Palette::selection(), Palette::hud()), 4));

    int stops = 0;
    int clicks = 0;
    view.onStop = [&] { ++stops; };
    view.onClick = [&] { ++clicks; };
    // 3 outside the circle's square still stops; the clock does nothing.
    QTest::mouseClick(
        &view, Qt::LeftButton, {}, QPoint(int(stop.right() + 3), int(stop.center().y())));
    EXPECT_EQ(stops, 1);
    // Five pixels outside is beyond the margin, so the count of stops must stay at 1.
    QTest::mouseClick(
        &view, Qt::LeftButton, {}, QPoint(int(stop.right() + 5), int(stop.center().y())));
    // The clock column starts 39 + 58 + 11 = 108 from the capsule's left edge, so an offset of 110
    // lands in it. Neither this click nor the one before may reach onClick.
    QTest::mouseClick(&view, Qt::LeftButton, {},
        QPoint(int(view.capsuleRect().left() + 110), int(stop.center().y())));
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(clicks, 0);
}

TEST_P(HUDContentViewTest, LastMinuteTurnsTheClockAmber)
{
    view.apply(OverlayState::recording());
    // 545 of 600 seconds leaves 55, which is inside the last minute.
    view.setHandsFree(status(545));
    const auto image = render(HUDContentView::handsFreeSize(*view.handsFree()).toSize());
    const auto capsule = view.capsuleRect();
    bool amber = false;
    const auto clockLeft = capsule.left() + 39 + 58 + 11;
    // Where the digits' strokes fall depends on the font, so the column is searched in half-pixel
    // steps until one amber pixel turns up.
    for (double x = clockLeft; x < clockLeft + 40 && !amber; x += 0.5)
        for (double y = capsule.top() + 15; y < capsule.bottom() - 15 && !amber; y += 0.5)
            amber = colourNear(pixelAt(image, x, y), Palette::warningInk(), 6);
    EXPECT_TRUE(amber);
}

INSTANTIATE_TEST_SUITE_P(LightAndDark, HUDContentViewTest, ::testing::Bool());

// The widths are measured here from the texts and fonts the overlay's drawing names, so that a
// lost label, a wrong text or a wrong font in the code's own measuring shows.
TEST(HUDContentViewGeometryTest, SizesFollowTheirParts)
{
    // Each text is rounded up on its own before the sums are made; rounding only the total could
    // give a different width.
    const auto width = [](const QString& text, const QFont& font) {
        return std::ceil(QFontMetricsF(font).horizontalAdvance(text));
    };
    const auto timer = DesignFont::system(16, QFont::DemiBold);
    const auto quiet = DesignFont::system(12.5);
    const auto warn = DesignFont::system(12.5, QFont::Medium);
    const auto hint = DesignFont::system(12);
    const auto cap = DesignFont::monospaced(11, QFont::Medium);
    // The column is sized for 10:00, the longest time within the limit, and never below 40, so the
    // capsule keeps its width when the clock goes from 9:59 to 10:00.
    const auto clockColumn = std::max(width(QStringLiteral("10:00"), timer), 40.0);
    // Three pieces have two gaps of 6 between them. The key cap gets 8 more than its text, and 20
    // is added around the whole row.
    const auto plainHint = width(QStringLiteral("■ — insert ·"), hint)
        + width(QStringLiteral("Esc"), cap) + 8 + width(QStringLiteral("— cancel"), hint) + 2 * 6
        + 20;
    // The 97 is the 39 before the bars plus their 58. The closing 51 holds the 34 wide stop
    // circle, its 6 inset and 11 between it and the part before. In the countdown row the text
    // takes the place of the 58, while the 39 stays.
    const struct {
        const char* name;
        HandsFree status;
        double capsule;
        double hint;
    } cases[] = {
        { "twelve bars and the clock", status(10), 97 + 11 + clockColumn + 51, plainHint },
        { "the last minute adds its label", status(550),
            97 + 11 + clockColumn + 11 + width(QStringLiteral("One minute left"), warn) + 51,
            plainHint },
        { "the countdown replaces the bars", status(10, std::nullopt, 70),
            width(QStringLiteral("Quiet · stopping in 0:50"), quiet) + 39 + 11 + clockColumn + 51,
            plainHint },
        { "the stop keys lead the hint", status(1, QStringLiteral("Alt+Space")),
            97 + 11 + clockColumn + 51,
            width(QStringLiteral("Alt+Space"), cap) + 8
                + width(QStringLiteral("or ■ — insert ·"), hint) + width(QStringLiteral("Esc"), cap)
                + 8 + width(QStringLiteral("— cancel"), hint) + 3 * 6 + 20 },
        { "a hint wider than the capsule sets the width", status(1, QString(60, u'W')),
            97 + 11 + clockColumn + 51,
            width(QString(60, u'W'), cap) + 8 + width(QStringLiteral("or ■ — insert ·"), hint)
                + width(QStringLiteral("Esc"), cap) + 8 + width(QStringLiteral("— cancel"), hint)
                + 3 * 6 + 20 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(HUDContentView::capsuleWidth(c.status), c.capsule);
        EXPECT_DOUBLE_EQ(HUDContentView::hintWidth(c.status), c.hint);
        // The wider of capsule and hint decides the width, with 18 added; the height is 96 in all
        // these cases.
        EXPECT_EQ(
            HUDContentView::handsFreeSize(c.status), QSizeF(std::max(c.capsule, c.hint) + 18, 96));
    }
}

TEST(HUDContentViewGeometryTest, KeyHintStartsWithTheStopKeysWhenThereAreAny)
{
    using Piece = HUDContentView::HintPiece;
    // The flag marks a key cap, which is measured in the monospaced font with extra room, while
    // the other pieces are plain hint text.
    EXPECT_EQ(HUDContentView::hintPieces(status(1)),
        (QList<Piece> { { QStringLiteral("■ — insert ·"), false }, { QStringLiteral("Esc"), true },
            { QStringLiteral("— cancel"), false } }));
    const auto withKeys = HUDContentView::hintPieces(status(1, QStringLiteral("⌃⌥D")));
    ASSERT_EQ(withKeys.size(), 4);
    EXPECT_EQ(withKeys[0], (Piece { QStringLiteral("⌃⌥D"), true }));
    EXPECT_EQ(withKeys[1], (Piece { QStringLiteral("or ■ — insert ·"), false }));
    // The countdown shows whole seconds rounded up.
    EXPECT_EQ(HUDContentView::quietText(59.2), QStringLiteral("Quiet · stopping in 1:00"));
    EXPECT_EQ(HUDContentView::quietText(0.4), QStringLiteral("Quiet · stopping in 0:01"));
    EXPECT_EQ(HUDContentView::quietText(0), QStringLiteral("Quiet · stopping in 0:00"));
}

TEST(HUDContentViewClockTest, AnimatesOnlyBetweenApplyAndStop)
{
    VirtualClock clock;
    HUDContentView view(clock);
    EXPECT_FALSE(view.isAnimating());
    view.apply(OverlayState::hint(QStringLiteral("Hold the key to talk")));
    clock.advance(5 * 40ms);
    EXPECT_EQ(view.phase(), 5);
    // A new state starts its animation from phase 0 and must not leave the old timer running
    // beside the new one; a second timer would advance the phase twice per tick.
    view.apply(OverlayState::processing());
    EXPECT_EQ(view.phase(), 0);
    EXPECT_EQ(clock.activeTimerCount(), 1);
    view.stopAnimating();
    // One second would be 25 ticks if a timer were still running.
    clock.advance(1s);
    EXPECT_EQ(view.phase(), 0);
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

TEST(HUDContentViewClockTest, AnEqualHandsFreeStatusIsNotRedrawnAgain)
{
    VirtualClock clock;
    HUDContentView view(clock);
    const auto before = view.redrawRequests();
    view.setHandsFree(status(4));
    // An equal status asks for no redraw, and neither does clearing one that is already cleared
    // below, so four calls add two requests.
    view.setHandsFree(status(4));
    EXPECT_EQ(view.redrawRequests(), before + 1);
    view.setHandsFree(std::nullopt);
    view.setHandsFree(std::nullopt);
    EXPECT_EQ(view.redrawRequests(), before + 2);
}
