#include "Onboarding/CodeBoxes.h"

#include "DesignSystem/LinkButton.h"
#include "DesignSystem/Palette.h"
#include "Onboarding/ResendLink.h"
#include "Onboarding/Shake.h"
#include "fakes/VirtualClock.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

using namespace quendle;
using Problem = SignInModel::CodeProblem;
using Stroke = FieldFrame::Stroke;

namespace {

enum class Look { wrong, active, normal };

// Gives the colour and width expected for a look. The normal case leaves the switch, so the last
// line also serves as the return for the compiler.
Stroke strokeOf(Look look)
{
    switch (look) {
    case Look::wrong:
        return { Palette::recording(), 1.5 };
    case Look::active:
        return { Palette::accent(), 2 };
    case Look::normal:
        break;
    }
    return { Palette::controlBorder(), 0.5 };
}

TEST(CodeBoxesTest, BordersFollowTheProblemTheFocusAndTheDigitsTyped)
{
    struct Case {
        const char* name;
        CodeBoxes::Problem problem;
        bool focused;
        int digits;
        int index;
        Look look;
    };
    // The active box is the one whose index equals the number of digits typed, provided the row
    // has focus. With three digits that is index 3; with six it would be index 6, which no box
    // has. A wrong code overrides this for filled and active boxes, while an expired one changes
    // nothing.
    const Case cases[] = {
        { "empty and focused: the first box is active", std::nullopt, true, 0, 0, Look::active },
        { "empty and focused: the second is not", std::nullopt, true, 0, 1, Look::normal },
        { "three digits: box 3 is active", std::nullopt, true, 3, 3, Look::active },
        { "three digits: a filled box is not", std::nullopt, true, 3, 2, Look::normal },
        { "six digits: the last box is not active", std::nullopt, true, 6, 5, Look::normal },
        { "not focused: no box is active", std::nullopt, false, 0, 0, Look::normal },
        { "wrong: a filled box", Problem::wrong, true, 6, 0, Look::wrong },
        { "wrong: the active box too", Problem::wrong, true, 2, 2, Look::wrong },
        { "wrong and not focused", Problem::wrong, false, 6, 5, Look::wrong },
        { "expired: the active box", Problem::expired, true, 4, 4, Look::active },
        { "expired: another box", Problem::expired, true, 4, 1, Look::normal },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CodeBoxes::border(c.index, c.problem, c.focused, c.digits), strokeOf(c.look));
    }
}

TEST(CodeBoxesTest, ARowShakesOncePerIncrementAndComesBackToRest)
{
    // Whole numbers of shakes are at rest. The samples below, 6 at 0.125 and -6 at 0.375, fit two
    // full swings within one shake.
    for (double times : { 0.0, 1.0, 2.0, 7.0 })
        EXPECT_NEAR(Shake(times).offset(), 0.0, 1e-9) << times;
    EXPECT_NEAR(Shake(0.125).offset(), 6.0, 1e-9);
    EXPECT_NEAR(Shake(0.375).offset(), -6.0, 1e-9);

    CodeBoxes boxes;
    // The first display with a count of 0 sets the starting point and must not move the row, even
    // though the code is wrong.
    boxes.display(QStringLiteral("123"), Problem::wrong, 0);
    EXPECT_EQ(boxes.shakeOffset(), 0.0);
    double largest = 0;
    boxes.display(QStringLiteral("123"), Problem::wrong, 1);
    EXPECT_TRUE(boxes.isShaking());
    const bool rested = QTest::qWaitFor(
        [&] {
            // Each poll records the largest swing. Rest counts after a swing above 1, because the
            // offset of 0 at the start would otherwise end the wait at once.
            largest = std::max(largest, std::abs(boxes.shakeOffset()));
            return largest > 1 && std::abs(boxes.shakeOffset()) < 1e-6;
        },
        3000);
    EXPECT_TRUE(rested);
    // Polling can miss the peak, so the test sets an upper bound and does not demand exactly 6.
    EXPECT_LE(largest, 6.0);
    // A redraw without an increment does not shake.
    boxes.display(QStringLiteral("12"), std::nullopt, 1);
    EXPECT_FALSE(boxes.isShaking());
    EXPECT_NEAR(boxes.shakeOffset(), 0.0, 1e-9);
}

TEST(ResendLinkTest, CountsDownRoundedUpAndOffersTheLinkFromTheMomentItIsDue)
{
    const QDateTime due = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000, Qt::UTC);
    struct Case {
        double secondsBefore;
        std::optional<QString> text;
    };
    // Seconds are rounded up: 60.5 becomes 61 and reads 1:01, 59.9 becomes 60 and reads 1:00, and
    // 0.2 still reads 0:01. From 0 on there is no text, so the link takes over.
    const Case cases[] = {
        { 600, QStringLiteral("Resend in 10:00") },
        { 65, QStringLiteral("Resend in 1:05") },
        { 60.5, QStringLiteral("Resend in 1:01") },
        { 59.9, QStringLiteral("Resend in 1:00") },
        { 1, QStringLiteral("Resend in 0:01") },
        { 0.2, QStringLiteral("Resend in 0:01") },
        { 0, std::nullopt },
        { -30, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.secondsBefore);
        // Rounds to whole milliseconds, since a product such as 59.9 * 1000 need not be exact in
        // floating point and a plain cast could lose one.
        const QDateTime now = due.addMSecs(-qint64(std::llround(c.secondsBefore * 1000)));
        EXPECT_EQ(ResendLink::countdown(due, now), c.text);
    }
    EXPECT_EQ(ResendLink::countdown(std::nullopt, due), std::nullopt);
}

TEST(ResendLinkTest, TurnsIntoTheLinkOnTheFirstTickAtTheDueTimeAndIsDisabledWhileBusy)
{
    test::VirtualClock clock;
    int asked = 0;
    ResendLink link([&] { ++asked; }, clock);
    // Due in 2.5 seconds, which rounds up to 3. After two seconds 0.5 is left and reads 0:01; the
    // third passes the due time by half a second and brings the link.
    link.display(clock.wallNow().addMSecs(2500), false);
    EXPECT_TRUE(link.isCounting());
    EXPECT_EQ(link.countdownLabel()->text(), QStringLiteral("Resend in 0:03"));
    clock.advance(std::chrono::seconds(2));
    EXPECT_EQ(link.countdownLabel()->text(), QStringLiteral("Resend in 0:01"));
    clock.advance(std::chrono::seconds(1));
    EXPECT_FALSE(link.isCounting());

    // Without a due time the link shows at once, and the second argument, busy, disables its
    // button.
    link.display(std::nullopt, true);
    EXPECT_FALSE(link.isCounting());
    EXPECT_FALSE(link.button()->isEnabled());
    link.display(std::nullopt, false);
    link.button()->click();
    EXPECT_EQ(asked, 1);
}

} // namespace

namespace {

// The hidden field lies over the boxes and draws nothing there, not even its caret: the row
// looks the same with its children drawn or without. A caret that never blinks off is drawn at
// every paint.
TEST(CodeBoxesTest, TheHiddenFieldDrawsNoCaretOverTheBoxes)
{
    const int flashTime = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(0);
    CodeBoxes boxes;
    boxes.show();
    boxes.activateWindow();
    boxes.field()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.field()->hasFocus(); }));
    const auto drawn = [&](QWidget::RenderFlags flags) {
        QImage image(boxes.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        boxes.render(&image, QPoint(), QRegion(), flags);
        return image;
    };
    const QImage alone = drawn(QWidget::DrawWindowBackground);
    const QImage withField = drawn(QWidget::DrawWindowBackground | QWidget::DrawChildren);
    QApplication::setCursorFlashTime(flashTime);
    int differing = 0;
    for (int y = 0; y < alone.height(); ++y)
        for (int x = 0; x < alone.width(); ++x)
            differing += alone.pixel(x, y) != withField.pixel(x, y) ? 1 : 0;
    EXPECT_EQ(differing, 0);
}

} // namespace
