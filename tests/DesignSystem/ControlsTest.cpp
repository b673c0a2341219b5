#include "DesignSystem/BrenButton.h"
#include "DesignSystem/BrenSlider.h"
#include "DesignSystem/CardDivider.h"
#include "DesignSystem/CheckMark.h"
#include "DesignSystem/CheckRow.h"
#include "DesignSystem/NoticeBanner.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/PillSwitch.h"
#include "DesignSystem/RadioDot.h"
#include "fakes/FixedColorScheme.h"
#include "fakes/VirtualClock.h"
#include "support/Pixels.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <cmath>
#include <gtest/gtest.h>

using namespace quendle;
using namespace std::chrono_literals;
using quendle::test::colourNear;
using quendle::test::over;
using quendle::test::pixelAt;
using quendle::test::ScopedColorScheme;

namespace {
// Gives null for a widget without an accessibility interface, so callers assert the result before
// they use it.
QAccessibleInterface* accessible(QWidget* widget)
{
    return QAccessible::queryAccessibleInterface(widget);
}

// The control's own drawing on a plain background, without the window's.
QImage image(QWidget& widget, const QColor& background = Qt::white)
{
    QImage result(widget.size(), QImage::Format_ARGB32);
    result.fill(background);
    // DrawChildren without DrawWindowBackground leaves the fill visible wherever the control
    // paints nothing, which is what the colour checks rely on.
    widget.render(&result, QPoint(), QRegion(), QWidget::DrawChildren);
    return result;
}

// The expected colour of something drawn at reduced opacity on the white default background of
// image(). An opaque colour at 0.4 ends up as 40 % colour and 60 % white.
QColor faded(QColor colour, double opacity)
{
    colour.setAlphaF(float(colour.alphaF() * opacity));
    return over(colour, Qt::white);
}
} // namespace

TEST(BrenButtonTest, CallsItsActionOnceByMouseOrKeyAndNeverWhileDisabled)
{
    int calls = 0;
    BrenButton button(QStringLiteral("Continue"), BrenButton::Emphasis::filled, [&] { ++calls; });
    // The button is never shown, so no layout gives it a size; the click, aimed at its centre,
    // needs one.
    button.resize(button.sizeHint());
    QTest::mouseClick(&button, Qt::LeftButton);
    button.setFocus();
    QTest::keyClick(&button, Qt::Key_Space);
    // One call from the click and one from the space key; a control that acted on both press and
    // release would give more.
    EXPECT_EQ(calls, 2);
    button.setEnabled(false);
    // The count has to stay at 2, which shows that a disabled button swallows the click.
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(calls, 2);

    auto* a11y = accessible(&button);
    ASSERT_NE(a11y, nullptr);
    EXPECT_EQ(a11y->role(), QAccessible::Button);
    EXPECT_EQ(a11y->text(QAccessible::Name), QStringLiteral("Continue"));
    EXPECT_TRUE(a11y->state().disabled);
}

TEST(BrenButtonTest, FilledIsAccentWithoutBorderNormalHasBorderAndFadesWhenDisabled)
{
    for (const bool dark : { false, true }) {
        ScopedColorScheme scheme(dark);
        BrenButton filled(QStringLiteral("Go"), BrenButton::Emphasis::filled);
        filled.resize(80, 24);
        // Near the left end at half height, where the centred title does not cover the fill.
        EXPECT_TRUE(colourNear(pixelAt(image(filled), 10, 11.5), Palette::accent()));
        // The edge row is the fill too: no border.
        EXPECT_TRUE(colourNear(pixelAt(image(filled), 40, 0.25), Palette::accent(), 8));
        filled.setEnabled(false);
        // Disabling is expected to fade the fill to an opacity of 0.4, here over white.
        EXPECT_TRUE(colourNear(pixelAt(image(filled), 10, 11.5), faded(Palette::accent(), 0.4)));

        BrenButton normal(QStringLiteral("Go"));
        normal.resize(80, 24);
        const auto drawn = image(normal);
        EXPECT_TRUE(colourNear(pixelAt(drawn, 10, 11.5), Palette::control()));
        // A 0.5 border inside the top edge darkens it against the control fill.
        EXPECT_FALSE(colourNear(pixelAt(drawn, 40, 0.25), Palette::control(), 2));
        // The shadow shows below the shape.
        EXPECT_LT(pixelAt(drawn, 40, 23.5).lightness(), 255);
    }
}

TEST(BrenSliderTest, ShowsTheOwnersValueAndAsksForChangesByMouse)
{
    ScopedColorScheme scheme(false);
    std::vector<double> asked;
    BrenSlider slider(0.25, 0, 1, QStringLiteral("Volume"));
    slider.onChange = [&](double v) { asked.push_back(v); };
    slider.resize(200, 18);
    const auto drawn = image(slider);
    // The slider is 200 wide and stands at 0.25, so the fill ends at x = 50: x = 20 lies on the
    // fill and x = 150 on the bare track.
    EXPECT_TRUE(colourNear(pixelAt(drawn, 20, 9), Palette::accent()));
    EXPECT_TRUE(colourNear(pixelAt(drawn, 150, 9), over(Palette::track(), Qt::white), 4));
    // The knob is centred on the end of the fill at x 50.
    EXPECT_TRUE(colourNear(pixelAt(drawn, 50, 9), Qt::white, 6));

    // A press asks at once, without waiting for the release: 150 / 200 = 0.75. The drag to 260 and
    // the press at -30 lie outside the widget and must be held to 1 and 0.
    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(150, 9));
    QTest::mouseMove(&slider, QPoint(260, 9));
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(260, 9));
    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(-30, 9));
    // Just a lower bound, since the release may ask once more; the last request is therefore read
    // with back() instead of by index.
    ASSERT_GE(asked.size(), 3U);
    EXPECT_DOUBLE_EQ(asked[0], 0.75);
    EXPECT_DOUBLE_EQ(asked[1], 1.0);
    EXPECT_DOUBLE_EQ(asked.back(), 0.0);
    // It only asked: the value shown is still the owner's.
    EXPECT_DOUBLE_EQ(slider.value(), 0.25);
}

// The widget clips its painting: the knob must lie inside it at either end of the range.
TEST(BrenSliderTest, TheKnobIsDrawnWholeAtEveryValue)
{
    ScopedColorScheme scheme(false);
    // On white, the white knob could not be told from the background, so this test draws on grey.
    const QColor background(128, 128, 128);
    // On a strip 200 wide, 0.02 and 0.98 lie 4 pixels from the ends. A knob centred there would
    // lose part of itself at the edge unless its position is corrected.
    for (const double value : { 0.0, 0.02, 0.5, 0.98, 1.0 }) {
        SCOPED_TRACE(value);
        BrenSlider slider(value, 0, 1, QStringLiteral("Volume"));
        slider.resize(200, 18);
        const auto drawn = image(slider, background);
        int knobPixels = 0;
        // Counts the white pixels along the middle row, which is the visible width of the knob.
        for (int x = 0; x < drawn.width(); ++x)
            knobPixels += colourNear(pixelAt(drawn, x + 0.5, 9), Qt::white, 12) ? 1 : 0;
        EXPECT_GE(knobPixels, 16);
    }
}

TEST(BrenSliderTest, DegenerateStripsAndRangesWriteTheLowerBoundNeverNaN)
{
    // With both bounds at 2 the range is zero wide, so a plain division by it would fail. The
    // fraction is expected to be 0, and any position stands for the lower bound.
    BrenSlider empty(3, 2, 2, QStringLiteral("x"));
    empty.resize(100, 18);
    EXPECT_EQ(empty.fraction(), 0);
    EXPECT_EQ(empty.valueAt(60), 2);

    BrenSlider zero(0.5, 0, 1, QStringLiteral("x"));
    zero.resize(0, 18);
    std::optional<double> asked;
    zero.onChange = [&](double v) { asked = v; };
    // On a strip of width 0, position over width would be 0 / 0 and hand the owner a NaN.
    QTest::mousePress(&zero, Qt::LeftButton, {}, QPoint(0, 9));
    ASSERT_TRUE(asked.has_value());
    EXPECT_FALSE(std::isnan(*asked));
    EXPECT_EQ(*asked, 0);

    // A value above the range is drawn at the full end: 7 in a range of 0 to 1 gives the fraction
    // 1.
    BrenSlider outside(7, 0, 1, QStringLiteral("x"));
    EXPECT_EQ(outside.fraction(), 1);
}

TEST(BrenSliderTest, KeysAndAssistiveTechnologyStepATwentiethWithinTheRange)
{
    BrenSlider slider(0.3, 0, 1, QStringLiteral("Speed"));
    std::vector<double> asked;
    slider.onChange = [&](double v) {
        asked.push_back(v);
        slider.setValue(v); // the owner accepts
    };
    slider.setFocus();
    QTest::keyClick(&slider, Qt::Key_Right);
    EXPECT_NEAR(slider.value(), 0.35, 1e-12);
    QTest::keyClick(&slider, Qt::Key_Left);
    EXPECT_NEAR(slider.value(), 0.30, 1e-12);
    // Pages of a fifth of the range, and the range's ends.
    const struct {
        Qt::Key key;
        double value;
    } pages[] = { { Qt::Key_PageUp, 0.5 }, { Qt::Key_PageUp, 0.7 }, { Qt::Key_PageDown, 0.5 },
        { Qt::Key_End, 1 }, { Qt::Key_PageUp, 1 }, { Qt::Key_Home, 0 }, { Qt::Key_PageDown, 0 },
        { Qt::Key_PageUp, 0.2 }, { Qt::Key_Right, 0.25 } };
    for (const auto& page : pages) {
        QTest::keyClick(&slider, page.key);
        EXPECT_NEAR(slider.value(), page.value, 1e-12)
            << QKeySequence(page.key).toString().toStdString();
    }
    slider.setValue(0.3);

    auto* a11y = accessible(&slider);
    ASSERT_NE(a11y, nullptr);
    EXPECT_EQ(a11y->role(), QAccessible::Slider);
    EXPECT_EQ(a11y->text(QAccessible::Name), QStringLiteral("Speed"));
    EXPECT_EQ(a11y->text(QAccessible::Value), QStringLiteral("0.30"));
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_EQ(a11y->text(QAccessible::Value), QStringLiteral("0,30"));
    QLocale::setDefault(QLocale(QLocale::English));
    ASSERT_NE(a11y->actionInterface(), nullptr);
    a11y->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_NEAR(slider.value(), 0.35, 1e-12);
    slider.setValue(1);
    a11y->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(slider.value(), 1);
    slider.setValue(0);
    a11y->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_EQ(slider.value(), 0);
    ASSERT_NE(a11y->valueInterface(), nullptr);
    EXPECT_EQ(a11y->valueInterface()->maximumValue().toDouble(), 1);
    a11y->valueInterface()->setCurrentValue(0.6);
    EXPECT_EQ(slider.value(), 0.6);
}

TEST(PillSwitchTest, AsksForTheOppositeAndSlidesWhenTheOwnerChangesIt)
{
    ScopedColorScheme scheme(false);
    quendle::test::VirtualClock clock;
    PillSwitch pill(false, QStringLiteral("Sounds"), clock);
    std::vector<bool> asked;
    pill.onChange = [&](bool on) { asked.push_back(on); };
    QTest::mouseClick(&pill, Qt::LeftButton);
    pill.setFocus();
    QTest::keyClick(&pill, Qt::Key_Space);
    // Both requests are for "on": nobody accepted the first, so the switch was still off when the
    // key was pressed and the opposite was the same again.
    EXPECT_EQ(asked, (std::vector<bool> { true, true }));
    EXPECT_FALSE(pill.isOn());
    EXPECT_TRUE(colourNear(pixelAt(image(pill), 26, 9), over(Palette::track(), Qt::white), 4));

    // Starts the slide on the virtual clock. After 70 ms the knob is under way; after 150 ms in
    // total it has arrived exactly at 1 and the animation has ended.
    pill.setOn(true);
    clock.advance(70ms);
    EXPECT_GT(pill.knobPosition(), 0.3);
    EXPECT_LT(pill.knobPosition(), 1);
    clock.advance(80ms);
    EXPECT_EQ(pill.knobPosition(), 1);
    EXPECT_FALSE(pill.isAnimating());
    const auto on = image(pill);
    // With the knob at the right end, the left part shows the accent track; before, the right part
    // showed the plain one.
    EXPECT_TRUE(colourNear(pixelAt(on, 5, 9), Palette::accent()));
    EXPECT_TRUE(colourNear(pixelAt(on, 23, 9), Qt::white, 6));

    auto* a11y = accessible(&pill);
    ASSERT_NE(a11y, nullptr);
    EXPECT_EQ(a11y->text(QAccessible::Name), QStringLiteral("Sounds"));
    EXPECT_EQ(a11y->text(QAccessible::Value), QStringLiteral("on"));
    EXPECT_TRUE(a11y->state().checkable);
    EXPECT_TRUE(a11y->state().checked);
    // The toggle action takes the same route as a click: it asks for "off", and the reported value
    // follows only after setOn(false).
    a11y->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(asked.back(), false);
    pill.setOn(false);
    EXPECT_EQ(a11y->text(QAccessible::Value), QStringLiteral("off"));
    EXPECT_FALSE(a11y->state().checked);
}

TEST(CheckRowTest, AClickAnywhereInTheRowAsksForTheOpposite)
{
    QWidget window;
    auto* row = new CheckRow(
        false, QStringLiteral("Start at login"), new QLabel(QStringLiteral("Start at login")));
    (new QVBoxLayout(&window))->addWidget(row);
    window.resize(400, 40);
    window.show();
    std::vector<bool> asked;
    // Plays the owner and accepts each request, so the second one, by key, asks for the opposite
    // of the first.
    row->onChange = [&](bool on) {
        asked.push_back(on);
        row->setOn(on);
    };
    // The empty space at the right end of the row.
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() - 4, row->height() / 2));
    EXPECT_EQ(asked, std::vector<bool> { true });
    EXPECT_TRUE(row->mark()->isOn());
    row->setFocus();
    QTest::keyClick(row, Qt::Key_Space);
    EXPECT_EQ(asked.back(), false);

    auto* a11y = accessible(row);
    ASSERT_NE(a11y, nullptr);
    EXPECT_EQ(a11y->role(), QAccessible::CheckBox);
    EXPECT_EQ(a11y->text(QAccessible::Name), QStringLiteral("Start at login"));
    EXPECT_EQ(a11y->text(QAccessible::Value), QStringLiteral("off"));

    // Disabled surroundings disable the row.
    window.setEnabled(false);
    // Neither the click nor the accessibility action may get through. The two requests counted
    // below are the earlier click and the space key.
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(5, 5));
    a11y->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(asked.size(), 2U);
}

TEST(DisplayControlsTest, RadioDotKeepsItsCentreDotAndBorderAtAnySize)
{
    ScopedColorScheme scheme(false);
    RadioDot on(true, 24);
    EXPECT_EQ(on.size(), QSize(24, 24));
    const auto drawn = image(on);
    // Down the vertical centre line: white dot at y = 12, accent at y = 5, and no longer white at
    // y = 8, so the dot's radius stays below 4 at this size.
    EXPECT_TRUE(colourNear(pixelAt(drawn, 12, 12), Qt::white, 6));
    EXPECT_TRUE(colourNear(pixelAt(drawn, 12, 5), Palette::accent()));
    EXPECT_FALSE(colourNear(pixelAt(drawn, 12, 8), Qt::white, 6));
    RadioDot off(false, 24);
    const auto plain = image(off);
    EXPECT_TRUE(colourNear(pixelAt(plain, 12, 12), Palette::control()));
    // When off, the top edge must differ from the control fill, which shows that the border is
    // drawn.
    EXPECT_FALSE(colourNear(pixelAt(plain, 12, 0.5), Palette::control(), 2));
}

TEST(DisplayControlsTest, DividerIsIndentedOnTheLeadingSide)
{
    ScopedColorScheme scheme(true);
    CardDivider divider;
    divider.resize(100, 1);
    const auto drawn = image(divider, Qt::black);
    // With a tolerance of 0 the pixel must be untouched background, so the line has not begun at x
    // = 10; by x = 50 it has.
    EXPECT_TRUE(colourNear(pixelAt(drawn, 10, 0), Qt::black, 0));
    EXPECT_TRUE(colourNear(pixelAt(drawn, 50, 0), over(Palette::hairline(), Qt::black), 2));
}

TEST(DisplayControlsTest, ALongBannerMessageWrapsAndMakesTheBannerTaller)
{
    auto* shortTrailing = new BrenButton(QStringLiteral("Fix"));
    NoticeBanner brief(QStringLiteral("Microphone missing."), shortTrailing);
    auto* longTrailing = new BrenButton(QStringLiteral("Fix"));
    NoticeBanner wordy(
        QString(QStringLiteral("The microphone is not allowed. ")).repeated(8), longTrailing);
    // No layout sizes these top-level banners, so the height that the wrapped text needs at a
    // width of 400 is asked for and set by hand.
    brief.resize(400, brief.heightForWidth(400));
    wordy.resize(400, wordy.heightForWidth(400));
    EXPECT_GT(wordy.height(), brief.height() + 20);
    // Child positions are settled once the banners are shown and the pending events are handled;
    // the geometry read below depends on that.
    brief.show();
    wordy.show();
    QApplication::processEvents();
    // The trailing button is to stay vertically centred however many lines the message takes.
    EXPECT_NEAR(longTrailing->geometry().center().y(), wordy.height() / 2.0, 2);
}
