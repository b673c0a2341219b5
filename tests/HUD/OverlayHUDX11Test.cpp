#include "HUD/HUDContentView.h"
#include "HUD/NonActivatingPanel.h"
#include "HUD/OverlayHUD.h"
#include "Preferences/Preferences.h"
#include "support/FinishTask.h"
#include "support/Screenshots.h"
#include "support/X11Input.h"

#include <QLineEdit>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace quendle;
using State = OverlayHUD::State;

namespace {
using quendle::test::X11Input;

// What the desktop shows where the panel stands, shape and all.
void screenshot(const NonActivatingPanel& panel, const QString& name)
{
    QTest::qWait(50);
    test::saveScreenAreaWhenAsked(panel.geometry().adjusted(-6, -6, 6, 6), name);
}

// A window of "another application" that has the keyboard focus, as the one the user dictates
// into.
class OverlayHUDX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        Preferences::setHudPosition(HUDPosition::aboveDock);
        editor.setWindowTitle(QStringLiteral("dictation target"));
        editor.setGeometry(200, 200, 400, 40);
        editor.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor, test::generousDeadlineMs));
        ASSERT_TRUE(X11Input::focus(editor));
        QCursor::setPos(400, 220);
    }

    void expectFocusStays()
    {
        QTest::qWait(100);
        EXPECT_EQ(X11Input::inputFocus(), editor.winId());
        EXPECT_FALSE(hud.panel()->isActiveWindow());
    }

    QLineEdit editor;
    OverlayHUD hud;
};
} // namespace

TEST_F(OverlayHUDX11Test, ShowingEveryStateLeavesTheFocusWhereItWas)
{
    const struct {
        State state;
        std::optional<HandsFree> handsFree;
        const char* shot;
    } cases[] = {
        { State::recording(), std::nullopt, "x11-recording" },
        { State::processing(), std::nullopt, "x11-processing" },
        { State::notice({ QStringLiteral("Can’t reach the server"), std::nullopt,
              DictationNotice::Action::retry, DictationNotice::Tone::alert }),
            std::nullopt, "x11-notice" },
        { State::recording(), HandsFree(QStringLiteral("F5"), 1, 0, 600, 120), "x11-hands-free" },
    };
    for (const auto& c : cases) {
        hud.setHandsFree(c.handsFree);
        hud.show(c.state);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(hud.panel(), test::generousDeadlineMs));
        for (int i = 0; i < 6; ++i)
            hud.updateLevel(0.02F * float(i));
        expectFocusStays();
        screenshot(*hud.panel(), QString::fromLatin1(c.shot));
        hud.hide();
    }
}

TEST_F(OverlayHUDX11Test, ClickingTheNoticeRunsItsActionWithoutTakingTheFocus)
{
    std::optional<DictationNotice::Action> action;
    hud.onNoticeAction = [&](DictationNotice::Action a) { action = a; };
    hud.show(State::notice({ QStringLiteral("This Mac was removed from your account"), std::nullopt,
        DictationNotice::Action::signIn, DictationNotice::Tone::info }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(hud.panel(), test::generousDeadlineMs));
    const QPoint button = hud.panel()->geometry().center() + QPoint(150, 0);
    ASSERT_TRUE(X11Input::waitUntilClickReaches(*hud.panel(), button));
    X11Input::clickAt(button);
    ASSERT_TRUE(QTest::qWaitFor([&] { return action.has_value(); }, test::generousDeadlineMs));
    EXPECT_EQ(action, DictationNotice::Action::signIn);
    EXPECT_FALSE(hud.panel()->isVisible());
    expectFocusStays();
}

TEST_F(OverlayHUDX11Test, ClickingTheStopControlStopsWithoutTakingTheFocus)
{
    int stops = 0;
    hud.onStop = [&] { ++stops; };
    hud.setHandsFree(HandsFree(std::nullopt, 30, 0, 600, 120));
    hud.show(State::recording());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(hud.panel(), test::generousDeadlineMs));
    const auto stop
        = hud.content()->mapToGlobal(hud.content()->stopButtonRect().center().toPoint());
    ASSERT_TRUE(X11Input::waitUntilClickReaches(*hud.panel(), stop));
    X11Input::clickAt(stop);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stops == 1; }, test::generousDeadlineMs));
    expectFocusStays();
}

// The panel's window outlives its states. One that was small and let clicks through must take
// them over the whole of the larger state that follows, where its controls lie, whether it stayed
// on screen in between or was hidden (and so resized while hidden), as after a dictation.
TEST_F(OverlayHUDX11Test, ControlsTakeClicksAfterASmallerStateThatLetThemThrough)
{
    int stops = 0;
    std::optional<DictationNotice::Action> action;
    hud.onStop = [&] { ++stops; };
    hud.onNoticeAction = [&](DictationNotice::Action a) { action = a; };
    const auto* content = [&] {
        hud.show(State::processing());
        return hud.content();
    }();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(hud.panel(), test::generousDeadlineMs));
    const struct {
        const char* name;
        std::function<void()> showControl;
        std::function<QPointF()> control;
        std::function<bool()> answered;
    } cases[] = {
        { "the hands-free stop control",
            [&] {
                hud.setHandsFree(HandsFree(std::nullopt, 30, 0, 600, 120));
                hud.show(State::recording());
            },
            [&] { return content->stopButtonRect().center(); }, [&] { return stops == 1; } },
        { "the notice button",
            [&] {
                hud.setHandsFree(std::nullopt);
                hud.show(State::notice({ QStringLiteral("Can’t reach the server"), std::nullopt,
                    DictationNotice::Action::retry, DictationNotice::Tone::alert }));
            },
            // The button ends 12 points before the right edge, at mid-height.
            [&] { return QPointF(content->width() - 20, content->height() / 2.0); },
            [&] { return action == DictationNotice::Action::retry; } },
    };
    for (const bool hiddenBetween : { false, true }) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (hiddenBetween ? ", hidden in between" : ""));
            stops = 0;
            action.reset();
            hud.show(State::processing());
            ASSERT_TRUE(hud.panel()->isVisible());
            if (hiddenBetween)
                hud.hide();
            c.showControl();
            ASSERT_GT(hud.panel()->width(), 112);
            const QPoint control = content->mapToGlobal(c.control().toPoint());
            ASSERT_TRUE(X11Input::waitUntilClickReaches(*hud.panel(), control));
            X11Input::clickAt(control);
            EXPECT_TRUE(QTest::qWaitFor(c.answered, test::generousDeadlineMs));
            expectFocusStays();
        }
    }
}

TEST_F(OverlayHUDX11Test, AFailureLetsTheClickThroughToTheWindowBelow)
{
    // The overlay near the pointer covers the editor; the click must land in the editor.
    Preferences::setHudPosition(HUDPosition::atCursor);
    editor.setGeometry(100, 300, 600, 200);
    ASSERT_TRUE(X11Input::waitUntilClickReaches(editor, QPoint(400, 320)));
    QCursor::setPos(400, 320);
    hud.show(State::failed(QStringLiteral("Nothing was heard")));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(hud.panel(), test::generousDeadlineMs));
    ASSERT_TRUE(editor.geometry().contains(hud.panel()->geometry().center()));
    editor.clear();
    editor.setText(QStringLiteral("abc"));
    editor.setCursorPosition(0);
    // Its input shape is empty: the X server finds the editor below it.
    ASSERT_TRUE(X11Input::waitUntilClickReaches(editor, hud.panel()->geometry().center()));
    X11Input::clickAt(hud.panel()->geometry().center());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return editor.cursorPosition() == 3; }, test::generousDeadlineMs));
    Preferences::setHudPosition(HUDPosition::aboveDock);
}

TEST_F(OverlayHUDX11Test, ThePanelBypassesTheWindowManagerStaysOnTopAndIsShapedWithoutCompositor)
{
    hud.show(State::processing());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(hud.panel(), test::generousDeadlineMs));
    EXPECT_TRUE(X11Input::isOverrideRedirect(*hud.panel()));
    EXPECT_TRUE(test::spinUntil([&] {
        const auto order = X11Input::stackingOrder();
        return order.indexOf(hud.panel()->winId()) > order.indexOf(editor.winId());
    }));
    // The test server runs no compositor: the corners are cut away instead of blended.
    EXPECT_FALSE(hud.panel()->isTranslucent());
    const auto mask = hud.panel()->mask();
    EXPECT_FALSE(mask.contains(QPoint(0, 0)));
    EXPECT_FALSE(mask.contains(QPoint(111, 29)));
    EXPECT_TRUE(mask.contains(QPoint(56, 15)));
}
