#include "DesignSystem/DesignFont.h"
#include "DesignSystem/Palette.h"
#include "HUD/HUDContentView.h"
#include "HUD/NonActivatingPanel.h"
#include "HUD/OverlayHUD.h"
#include "HUD/OverlayPlacement.h"
#include "Preferences/Preferences.h"
#include "Transcription/TranscriptionError.h"
#include "support/FinishTask.h"
#include "support/ScopedScreenSize.h"
#include "support/Screenshots.h"
#include "support/X11Input.h"

#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QTimeZone>
#include <functional>
#include <gtest/gtest.h>

using namespace quendle;
using State = OverlayHUD::State;

namespace {
using quendle::test::X11Input;

// What the desktop shows where the panel stands, shape and all.
void screenshot(const NonActivatingPanel& panel, const QString& name)
{
    // The wait gives pending painting time to reach the screen, since the picture is taken from
    // there.
    QTest::qWait(50);
    test::saveScreenAreaWhenAsked(panel.geometry().adjusted(-6, -6, 6, 6), name);
}

// The text drawn in an area: the pixels that stand clearly apart from the fill behind it.
struct Ink {
    int pixels = 0;
    QRect bounds;
};

Ink inkIn(const QImage& image, const QRect& area, const QColor& fill)
{
    Ink ink;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            const int difference = std::max({ std::abs(colour.red() - fill.red()),
                std::abs(colour.green() - fill.green()), std::abs(colour.blue() - fill.blue()) });
            if (difference > 60) {
                ++ink.pixels;
                ink.bounds |= QRect(x, y, 1, 1);
            }
        }
    }
    return ink;
}

// The sentence alone on one line, unbounded, as the overlay draws a failure: the ink it takes.
Ink wholeSentence(const QString& sentence, const QColor& fill)
{
    const QFont font = DesignFont::system(13, QFont::Medium);
    const QFontMetricsF metrics(font);
    QImage image(int(metrics.horizontalAdvance(sentence)) + 20, int(metrics.height()) + 10,
        QImage::Format_RGB32);
    image.fill(fill);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(Palette::ink());
    painter.drawText(QPointF(10, 5 + metrics.ascent()), sentence);
    painter.end();
    return inkIn(image, image.rect(), fill);
}

// Every sentence the overlay shows when a dictation fails.
QStringList errorSentences()
{
    using E = TranscriptionError;
    const E errors[] = { E::serverError(503), E::unexpected(QStringLiteral("HTTP 400")),
        E::unexpected(QStringLiteral("invalid_request_error: Invalid file format. Supported "
                                     "formats: ['flac', 'm4a', 'mp3', 'mp4', 'mpeg', 'mpga', "
                                     "'oga', 'ogg', 'wav', 'webm']")),
        E::onDeviceOnly(std::nullopt), E::cloudPaused(std::nullopt),
        E::cloudPaused(QDateTime(QDate(2027, 5, 12), QTime(12, 0), QTimeZone::utc())),
        E::noNetwork(), E::connectionLost(), E::timedOut(), E::invalidAPIKey(), E::quotaExhausted(),
        E::rateLimited(), E::audioTooLarge(), E::emptyAudio(), E::missingAPIKey(), E::cancelled(),
        E::signedOut(), E::serviceUnavailable() };
    QStringList sentences;
    for (const auto& error : errors)
        sentences << error.localizedDescription();
    return sentences;
}

// A window of "another application" that has the keyboard focus, as the one the user dictates
// into.
class OverlayHUDX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The position is a static preference that outlives a test, and one test here switches it
        // to atCursor, so it is set again before each one.
        Preferences::setHudPosition(HUDPosition::aboveDock);
        editor.setWindowTitle(QStringLiteral("dictation target"));
        editor.setGeometry(200, 200, 400, 40);
        editor.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor, test::generousDeadlineMs));
        // X gives the input focus only to a viewable window, so the exposure has to be waited for
        // first.
        ASSERT_TRUE(X11Input::focus(editor));
        // The middle of the editor: 200 + 400 / 2 and 200 + 40 / 2.
        QCursor::setPos(400, 220);
    }

    void expectFocusStays()
    {
        ASSERT_TRUE(X11Input::roundTrip(editor));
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
        // One hud serves the whole table, so nullopt is set as well; otherwise a case would
        // inherit the hands-free data of the one before.
        hud.setHandsFree(c.handsFree);
        hud.show(c.state);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(hud.panel(), test::generousDeadlineMs));
        // Six levels, 0.00 to 0.10 in steps of 0.02, also arrive in the states that are not
        // recording; the focus has to survive these updates too.
        for (int i = 0; i < 6; ++i)
            hud.updateLevel(0.02F * float(i));
        expectFocusStays();
        screenshot(*hud.panel(), QString::fromLatin1(c.shot));
        // Hiding makes the next pass show a hidden panel again, the moment at which a window could
        // take the focus.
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
    // The button is found by its place in the notice: mid-height, 150 to the right of the panel's
    // centre. A change to the notice's width or layout has to be followed here.
    const QPoint button = hud.panel()->geometry().center() + QPoint(150, 0);
    // A click goes to whichever window the server finds at the point. Clicking before that is the
    // panel would hit the window below, and the action would not come.
    ASSERT_TRUE(X11Input::waitUntilClickReaches(*hud.panel(), button));
    X11Input::clickAt(button);
    ASSERT_TRUE(QTest::qWaitFor([&] { return action.has_value(); }, test::generousDeadlineMs));
    EXPECT_EQ(action, DictationNotice::Action::signIn);
    // Nothing in the test hides the panel, so the click on the action must have done it.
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
    // The rectangle is in the content's own coordinates, while the click needs screen coordinates.
    // It is read after the exposure, when the hands-free recording state is laid out and in place.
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
    // The editor covers x 100 to 700 and y 300 to 500. With the pointer at (400, 320) the panel's
    // top edge comes 28 lower, at 348, so the panel stands over the editor.
    editor.setGeometry(100, 300, 600, 200);
    ASSERT_TRUE(X11Input::waitUntilClickReaches(editor, QPoint(400, 320)));
    QCursor::setPos(400, 320);
    hud.show(State::failed(QStringLiteral("Nothing was heard")));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(hud.panel(), test::generousDeadlineMs));
    ASSERT_TRUE(editor.geometry().contains(hud.panel()->geometry().center()));
    editor.clear();
    editor.setText(QStringLiteral("abc"));
    // The click lands near x 400, about 300 into the editor and far right of three letters, which
    // moves the cursor to the end. Going from 0 to 3 therefore proves that the editor got the
    // click.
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
    // The window manager leaves an override-redirect window alone, so the panel has to see to its
    // own place in the stack.
    EXPECT_TRUE(X11Input::isOverrideRedirect(*hud.panel()));
    // A higher index is nearer the top. The order is read afresh on each try, and a panel missing
    // from it gives -1, which cannot pass.
    EXPECT_TRUE(test::spinUntil([&] {
        const auto order = X11Input::stackingOrder();
        return order.indexOf(hud.panel()->winId()) > order.indexOf(editor.winId());
    }));
    // The test server runs no compositor: the corners are cut away instead of blended.
    EXPECT_FALSE(hud.panel()->isTranslucent());
    // The compact panel is 112 by 30, so (0, 0) and (111, 29) are its first and last pixels, in
    // opposite corners, and (56, 15) is its middle.
    const auto mask = hud.panel()->mask();
    EXPECT_FALSE(mask.contains(QPoint(0, 0)));
    EXPECT_FALSE(mask.contains(QPoint(111, 29)));
    EXPECT_TRUE(mask.contains(QPoint(56, 15)));
}

// Each failure sentence, drawn on the screen, is there whole: the text inside the pill carries
// as much ink as the sentence drawn alone on one line, and stays inside the pill's text column,
// on the full screen and on one narrower than most sentences, where they wrap.
TEST_F(OverlayHUDX11Test, EveryFailureSentenceIsDrawnWholeInsideItsPill)
{
    const auto drawnWhole = [&](const QString& shot) {
        for (const auto& sentence : errorSentences()) {
            SCOPED_TRACE(sentence.toStdString());
            hud.show(State::failed(sentence));
            ASSERT_TRUE(QTest::qWaitForWindowExposed(hud.panel(), test::generousDeadlineMs));
            hud.content()->repaint();
            ASSERT_TRUE(X11Input::roundTrip(editor));
            const QRect pill = hud.panel()->geometry();
            EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(pill));
            const QImage shown
                = QGuiApplication::primaryScreen()
                      ->grabWindow(0, pill.x(), pill.y(), pill.width(), pill.height())
                      .toImage();
            // The text column runs from 42 to 14 before the right edge; the draining bar takes
            // the bottom two rows.
            const QColor fill = shown.pixelColor(38, 6);
            const QRect column(40, 5, pill.width() - 40 - 12, pill.height() - 5 - 4);
            const Ink drawn = inkIn(shown, column, fill);
            const Ink whole = wholeSentence(sentence, fill);
            EXPECT_NEAR(drawn.pixels, whole.pixels, whole.pixels * 0.04)
                << "the pill is " << pill.width() << " wide";
            EXPECT_GE(drawn.bounds.left(), 42);
            EXPECT_LE(drawn.bounds.right(), pill.width() - 12); // a glyph's overhang aside
            if (pill.height() == 44) { // one line: as wide as the sentence alone
                EXPECT_NEAR(drawn.bounds.width(), whole.bounds.width(), 2);
            }
            if (sentence.contains(QStringLiteral("invalid_request_error")))
                screenshot(*hud.panel(), shot);
            hud.hide();
        }
    };
    drawnWhole(QStringLiteral("x11-failure"));
    const test::ScopedScreenSize narrow(QSize(480, 720));
    ASSERT_TRUE(narrow.isApplied());
    ASSERT_TRUE(test::spinUntil(
        [] { return QGuiApplication::primaryScreen()->availableGeometry().width() == 480; }));
    drawnWhole(QStringLiteral("x11-failure-wrapped"));
}

// A hands-free recording stands until the user ends it; when the screen shrinks under it
// meanwhile, the overlay moves onto what is left of the screen, where its stop control takes
// clicks again.
TEST_F(OverlayHUDX11Test, AHandsFreeOverlayIsPlacedAgainWhenTheScreenShrinks)
{
    int stops = 0;
    hud.onStop = [&] { ++stops; };
    hud.setHandsFree(HandsFree(QStringLiteral("F5"), 1, 0, 600, 120));
    hud.show(State::recording());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(hud.panel(), test::generousDeadlineMs));
    const QSize smaller(1280, 720);
    ASSERT_GT(hud.panel()->geometry().bottom(), smaller.height());

    const test::ScopedScreenSize shrunk(smaller);
    ASSERT_TRUE(shrunk.isApplied());
    const QRectF area(QGuiApplication::primaryScreen()->availableGeometry());
    const auto expected = OverlayPlacement::origin(HUDPosition::aboveDock, QPointF(QCursor::pos()),
        { { area, area } }, QSizeF(hud.panel()->size()));
    ASSERT_TRUE(expected);
    EXPECT_TRUE(test::spinUntil([&] { return hud.panel()->pos() == expected->toPoint(); }))
        << "the overlay stands at " << hud.panel()->pos().x() << ", " << hud.panel()->pos().y();
    const auto stop
        = hud.content()->mapToGlobal(hud.content()->stopButtonRect().center().toPoint());
    ASSERT_TRUE(X11Input::waitUntilClickReaches(*hud.panel(), stop));
    X11Input::clickAt(stop);
    EXPECT_TRUE(QTest::qWaitFor([&] { return stops == 1; }, test::generousDeadlineMs));
    screenshot(*hud.panel(), QStringLiteral("x11-hands-free-after-shrink"));
}
