#include "HUD/OverlayHUD.h"

#include "DesignSystem/DesignFont.h"
#include "HUD/HUDContentView.h"
#include "HUD/NonActivatingPanel.h"
#include "Preferences/Preferences.h"
#include "fakes/VirtualClock.h"

#include <QFontMetricsF>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

using namespace quendle;
using namespace std::chrono_literals;
using quendle::test::VirtualClock;
using State = OverlayHUD::State;

namespace {
HandsFree status(double elapsed)
{
    return HandsFree(std::nullopt, elapsed, 0, 600, 120);
}

DictationNotice notice(std::optional<QString> detail = std::nullopt)
{
    return { QStringLiteral("This Mac was removed from your account"), std::move(detail),
        DictationNotice::Action::signIn, DictationNotice::Tone::info };
}

// The position preference is static and outlives a test, so it is set before and after each one;
// otherwise a test that switches the overlay off would affect the next. The clock is declared
// before the overlay that uses it and so is destroyed after it.
class OverlayHUDTest : public ::testing::Test {
protected:
    void SetUp() override { Preferences::setHudPosition(HUDPosition::aboveDock); }
    void TearDown() override { Preferences::setHudPosition(HUDPosition::aboveDock); }
    VirtualClock clock;
    OverlayHUD hud { clock };
};
} // namespace

TEST_F(OverlayHUDTest, SwitchedOffItCreatesNothingAndStoresNothing)
{
    Preferences::setHudPosition(HUDPosition::off);
    hud.show(State::recording());
    EXPECT_EQ(hud.panel(), nullptr);
    EXPECT_FALSE(hud.state().has_value());
    // The status is kept even while switched off, but storing it must not create the panel.
    hud.setHandsFree(status(1));
    EXPECT_EQ(hud.handsFree(), status(1));
    EXPECT_EQ(hud.panel(), nullptr);
}

// Switched off mid-dictation, the state that would have replaced the pill must not leave the
// pill standing: a recording or processing pill has no timer of its own to hide it.
TEST_F(OverlayHUDTest, SwitchedOffDuringADictationTheNextStateHidesThePill)
{
    const struct {
        const char* name;
        std::optional<HandsFree> handsFree;
        State shown;
        State next;
    } cases[] = {
        { "recording, then a failure", std::nullopt, State::recording(),
            State::failed(QStringLiteral("Nothing was recorded.")) },
        { "processing, then a failure", std::nullopt, State::processing(),
            State::failed(QStringLiteral("Nothing was recognised.")) },
        { "processing, then a notice", std::nullopt, State::processing(), State::notice(notice()) },
        { "hands-free, then processing", status(3), State::recording(), State::processing() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Preferences::setHudPosition(HUDPosition::aboveDock);
        // Setting the status on every row also clears what the row before may have left.
        hud.setHandsFree(c.handsFree);
        hud.show(c.shown);
        ASSERT_TRUE(hud.panel()->isVisible());
        Preferences::setHudPosition(HUDPosition::off);
        hud.show(c.next);
        EXPECT_FALSE(hud.panel()->isVisible());
        EXPECT_FALSE(hud.state().has_value());
        EXPECT_FALSE(hud.content()->isAnimating());
        // Ten seconds is longer than the longest message delay of 6, so a forgotten timer would
        // have fired by now.
        clock.advance(10s);
        EXPECT_FALSE(hud.panel()->isVisible());
    }
}

TEST_F(OverlayHUDTest, EachStateGetsItsSize)
{
    const struct {
        State state;
        QSize size;
    } cases[] = {
        { State::failed(QStringLiteral("x")), { 260, 44 } },
        { State::notice(notice(QStringLiteral("detail"))), { 380, 58 } },
        { State::notice(notice()), { 380, 48 } },
        { State::hint(QStringLiteral("x")), { 190, 30 } },
        { State::recording(), { 112, 30 } },
        { State::processing(), { 112, 30 } },
    };
    for (const auto& c : cases) {
        hud.show(c.state);
        EXPECT_EQ(hud.panel()->size(), c.size);
        EXPECT_EQ(hud.content()->size(), c.size);
        EXPECT_TRUE(hud.panel()->isVisible());
    }
    hud.setHandsFree(status(1));
    hud.show(State::recording());
    EXPECT_EQ(QSizeF(hud.panel()->size()), HUDContentView::handsFreeSize(status(1)));
}

// A failure pill holds its whole sentence: on one line while it fits the screen's free area
// between the margins, wrapped onto more lines, a line higher each, beyond it.
TEST_F(OverlayHUDTest, AFailurePillGrowsToItsSentenceUpToTheScreen)
{
    const auto widest = QGuiApplication::primaryScreen()->availableGeometry().width() - 16;
    const auto keyRejected
        = QStringLiteral("The API key was rejected. Check it in Settings → Model.");
    hud.show(State::failed(keyRejected));
    const auto oneLine = hud.panel()->size();
    EXPECT_GT(oneLine.width(), 260);
    EXPECT_LT(oneLine.width(), widest);
    EXPECT_EQ(oneLine.height(), 44);

    for (const auto& [times, lines] : { std::pair { 3, 2 }, std::pair { 5, 3 } }) {
        hud.show(State::failed((keyRejected + u' ').repeated(times).trimmed()));
        EXPECT_EQ(hud.panel()->width(), widest);
        EXPECT_NEAR(hud.panel()->height(),
            44 + (lines - 1) * QFontMetricsF(DesignFont::system(13, QFont::Medium)).height(), 1);
        EXPECT_EQ(hud.content()->size(), hud.panel()->size());
    }
}

TEST_F(OverlayHUDTest, MessagesHideOnTheirOwnTimersOneAtATime)
{
    const struct {
        State state;
        Duration delay;
    } cases[] = {
        { State::failed(QStringLiteral("x")), 2s },
        // A failure that takes longer to read stays longer: 70 ms a character, up to 10 s.
        { State::failed(QStringLiteral("The API key was rejected. Check it in Settings → Model.")),
            3850ms },
        { State::failed(QString(400, u'x')), 10s },
        { State::notice(notice()), 6s },
        { State::hint(QStringLiteral("x")), 1500ms },
    };
    for (const auto& c : cases) {
        hud.show(c.state);
        clock.advance(c.delay - 1ms);
        EXPECT_EQ(hud.state(), c.state);
        clock.advance(1ms);
        EXPECT_FALSE(hud.state().has_value());
        EXPECT_FALSE(hud.panel()->isVisible());
    }
    hud.show(State::failed(QStringLiteral("x")));
    hud.show(State::hint(QStringLiteral("y")));
    EXPECT_EQ(clock.activeTimerCount(), 2); // the animation clock and one dismissal
}

TEST_F(OverlayHUDTest, ANewerStateIsNeverHiddenByAnOlderTimer)
{
    hud.show(State::failed(QStringLiteral("x")));
    clock.advance(1s);
    hud.show(State::processing());
    // The failure's timer was due one second after the switch, so ten seconds would reveal it if
    // it were still running.
    clock.advance(10s);
    EXPECT_EQ(hud.state(), State::processing());
    EXPECT_TRUE(hud.panel()->isVisible());
    EXPECT_FALSE(hud.hasPendingDismiss());
}

TEST_F(OverlayHUDTest, ClicksPassThroughExceptForNoticesAndTheHandsFreeStop)
{
    const struct {
        State state;
        bool handsFree;
        bool takesClicks;
    } cases[] = {
        { State::failed(QStringLiteral("x")), false, false },
        { State::hint(QStringLiteral("x")), false, false },
        { State::notice(notice()), false, true },
        { State::recording(), false, false },
        { State::recording(), true, true },
        { State::processing(), true, false },
    };
    for (const auto& c : cases) {
        hud.setHandsFree(c.handsFree ? std::optional(status(1)) : std::nullopt);
        hud.show(c.state);
        EXPECT_EQ(hud.acceptsClicks(c.state), c.takesClicks);
        EXPECT_EQ(hud.panel()->ignoresMouseEvents(), !c.takesClicks);
        // The panel's own answer and the flag given to the window system must agree, or clicks
        // would go somewhere else than the overlay reports.
        EXPECT_EQ(
            hud.panel()->windowFlags().testFlag(Qt::WindowTransparentForInput), !c.takesClicks);
        hud.hide();
        EXPECT_TRUE(hud.panel()->ignoresMouseEvents());
    }
    // The hands-free status arriving during a recording switches the same window.
    hud.show(State::recording());
    // The handle is kept for comparison: the same pointer afterwards shows that the flag changed
    // on the existing window and no new one was made.
    auto* window = hud.panel()->windowHandle();
    hud.setHandsFree(status(1));
    EXPECT_FALSE(hud.panel()->ignoresMouseEvents());
    EXPECT_EQ(hud.panel()->windowHandle(), window);
    EXPECT_FALSE(window->flags().testFlag(Qt::WindowTransparentForInput));
}

TEST_F(OverlayHUDTest, ClickingANoticeHidesItThenRunsItsAction)
{
    std::optional<DictationNotice::Action> action;
    bool hiddenFirst = false;
    hud.onNoticeAction = [&](DictationNotice::Action a) {
        action = a;
        // The state is read inside the callback, because the order matters: if hiding came after
        // the action, it would also take down a state that the action had just shown.
        hiddenFirst = !hud.state().has_value();
    };
    hud.show(State::notice(notice()));
    QTest::mouseClick(hud.content(), Qt::LeftButton, {}, QPoint(100, 20));
    EXPECT_EQ(action, DictationNotice::Action::signIn);
    EXPECT_TRUE(hiddenFirst);

    // Cleared so that the notice's action cannot pass for one from the failure. The click goes
    // straight to the content widget, so the widget itself must ignore it, whatever the window's
    // flags say.
    action.reset();
    hud.show(State::failed(QStringLiteral("x")));
    QTest::mouseClick(hud.content(), Qt::LeftButton, {}, QPoint(100, 20));
    EXPECT_FALSE(action.has_value());
    EXPECT_TRUE(hud.state().has_value());
}

TEST_F(OverlayHUDTest, TheStopControlCallsOnStop)
{
    int stops = 0;
    hud.onStop = [&] { ++stops; };
    hud.setHandsFree(status(1));
    hud.show(State::recording());
    // The rectangle is read after show(), when the view has its hands-free size; its position
    // depends on that size.
    const auto stop = hud.content()->stopButtonRect().center().toPoint();
    QTest::mouseClick(hud.content(), Qt::LeftButton, {}, stop);
    EXPECT_EQ(stops, 1);
}

TEST_F(OverlayHUDTest, DismissMessageLeavesRecordingAlone)
{
    hud.show(State::recording());
    // Only messages are dismissed; a recording must stay visible until its own state changes.
    hud.dismissMessage();
    EXPECT_EQ(hud.state(), State::recording());
    hud.show(State::hint(QStringLiteral("x")));
    hud.dismissMessage();
    EXPECT_FALSE(hud.state().has_value());
}

TEST_F(OverlayHUDTest, HandsFreeResizeKeepsTheCentreAndTheBottomEdge)
{
    hud.show(State::recording());
    const auto before = hud.panel()->geometry();
    hud.setHandsFree(status(1));
    const auto after = hud.panel()->geometry();
    EXPECT_EQ(QSizeF(after.size()), HUDContentView::handsFreeSize(status(1)));
    // Window positions are whole pixels, so a change between odd and even widths can move the
    // centre by a fraction; the bottom edge has no such slack.
    EXPECT_NEAR(QRectF(after).center().x(), QRectF(before).center().x(), 1);
    EXPECT_EQ(after.bottom(), before.bottom());
    // Hiding forgets the status; the next recording is compact again.
    hud.hide();
    EXPECT_FALSE(hud.handsFree().has_value());
    // The overlay and its view each hold the status, so both copies must be cleared.
    EXPECT_FALSE(hud.content()->handsFree().has_value());
    hud.show(State::recording());
    EXPECT_EQ(hud.panel()->size(), QSize(112, 30));
    EXPECT_TRUE(hud.content()->isAnimating());
    hud.hide();
    EXPECT_FALSE(hud.content()->isAnimating());
}

TEST_F(OverlayHUDTest, LevelsReachTheMeterOnlyOnceTheViewExists)
{
    // No panel exists before the first show(), so this level has nowhere to go and must be dropped
    // without harm.
    hud.updateLevel(0.5F);
    hud.show(State::recording());
    hud.updateLevel(0.5F);
    // 0.5 is about -6 dB, above the meter's ceiling of -12, so the newest bar must rise above 0.
    EXPECT_GT(hud.content()->history().back(), 0);
}
