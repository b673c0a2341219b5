// The overlay's controls in the running program under a window manager, in the order a person
// meets them: a dictation first, so that the overlay was shown, shrunk and hidden, and then a
// state with a control. The click is made on the X server where the control is drawn and must
// reach the program, not the window below.
#include "AccessibleControls.h"
#include "EndToEndFixture.h"
#include "HUD/HUDContentView.h"
#include "support/WindowManager.h"
#include "support/X11Input.h"

#include <QGuiApplication>
// Xlib's macros clash with names of the headers above; it comes last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

using namespace quendle;
using namespace quendle::test;

namespace {

// F9 on the X server; its macOS virtual key code is 101.
constexpr unsigned toggleX11Key = 75;
constexpr std::uint16_t toggleKeyCode = 101;

Display* display()
{
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->display();
}

std::optional<qint64> processOf(Window window)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const Atom pid = XInternAtom(display(), "_NET_WM_PID", False);
    if (XGetWindowProperty(display(), window, pid, 0, 1, False, XA_CARDINAL, &type, &format, &count,
            &remaining, &data)
            != Success
        || !data)
        return std::nullopt;
    std::optional<qint64> result;
    if (type == XA_CARDINAL && format == 32 && count == 1)
        result = qint64(*reinterpret_cast<unsigned long*>(data));
    XFree(data);
    return result;
}

struct Overlay {
    unsigned long window = 0;
    QRect geometry;
};

// The program's overlay as the X server shows it: a mapped window of its process that bypasses
// the window manager, found once it has the size of the state expected.
std::optional<Overlay> waitForOverlay(qint64 processId, QSize size)
{
    std::optional<Overlay> found;
    (void)spinUntil([&] {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display(), DefaultRootWindow(display()), &root, &parent, &children, &count))
            return false;
        for (unsigned i = 0; i < count && !found; ++i) {
            XWindowAttributes attributes {};
            if (XGetWindowAttributes(display(), children[i], &attributes)
                && attributes.override_redirect && attributes.map_state == IsViewable
                && QSize(attributes.width, attributes.height) == size
                && processOf(children[i]) == processId)
                found = Overlay { children[i],
                    QRect(attributes.x, attributes.y, attributes.width, attributes.height) };
        }
        XFree(children);
        return found.has_value();
    });
    return found;
}

// Asks the window manager to close a window, as its close button does.
void closeWindow(const QString& window)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window.toULong();
    event.xclient.message_type = XInternAtom(display(), "_NET_CLOSE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = 2; // from a pager or a taskbar: the user's own request
    XSendEvent(display(), DefaultRootWindow(display()), False,
        SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display());
}

class OverlayControlsEndToEndTest : public EndToEndFixture {
protected:
    void SetUp() override
    {
        EndToEndFixture::SetUp();
        ASSERT_TRUE(m_windowManager.isRunning());
    }

    // Waits until a click at the point would reach the overlay, then makes it.
    void clickOverlay(const Overlay& overlay, const QPoint& global)
    {
        ASSERT_TRUE(spinUntil([&] { return X11Input::topLevelAt(global) == overlay.window; }))
            << "the overlay lets a click at (" << global.x() << ", " << global.y()
            << ") through to the window below";
        X11Input::clickAt(global);
    }

    WindowManager m_windowManager;
};

TEST_F(OverlayControlsEndToEndTest, TheStopControlOfAHandsFreeRecordingAfterAPushToTalkDictation)
{
    HotkeyStore(defaults())
        .set(Hotkey(toggleKeyCode, {}, Hotkey::Trigger::press, true), HotkeyAction::dictateToggle);
    ASSERT_NO_FATAL_FAILURE(useOwnKey());
    ASSERT_NO_FATAL_FAILURE(startTarget());
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_NO_FATAL_FAILURE(dictate());
    ASSERT_TRUE(m_program->waitForOutput("inserted via ", uploadTimeoutMs))
        << m_program->output().toStdString();

    const qsizetype mark = m_program->output().size();
    m_keyboard.tap(toggleX11Key);
    ASSERT_TRUE(m_program->waitForOutput("recording started", startupTimeoutMs, mark))
        << m_program->output().toStdString();
    HandsFree status;
    status.stopKeys = QStringLiteral("F9");
    const std::optional<Overlay> overlay
        = waitForOverlay(m_program->processId(), HUDContentView::handsFreeSize(status).toSize());
    ASSERT_TRUE(overlay) << "no hands-free overlay on the screen";
    ASSERT_NO_FATAL_FAILURE(speak());
    // The capsule stands centred, its top 9 points down; the stop control is a 34-point circle
    // 6 points from its right end.
    const QPoint stop(
        overlay->geometry.center().x() + int(HUDContentView::capsuleWidth(status) / 2) - 23,
        overlay->geometry.top() + 9 + 23);
    ASSERT_NO_FATAL_FAILURE(clickOverlay(*overlay, stop));
    ASSERT_TRUE(m_program->waitForOutput("recording stopped, reason=user", startupTimeoutMs, mark))
        << "the stop control did not stop the recording\n"
        << m_program->output().toStdString();
    ASSERT_TRUE(m_program->waitForOutput("inserted via ", uploadTimeoutMs, mark))
        << m_program->output().toStdString();
    EXPECT_EQ(m_openAI.server().requestCount(), 2);
    ASSERT_TRUE(m_program->terminate(exitTimeoutMs));
}

TEST_F(OverlayControlsEndToEndTest, TheSignInButtonOfTheNoticeAfterADictationAndASignOut)
{
    FakeQuendleService service;
    ASSERT_NO_FATAL_FAILURE(useService(service));
    ASSERT_NO_FATAL_FAILURE(startTarget());
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_NO_FATAL_FAILURE(dictate());
    ASSERT_TRUE(m_program->waitForOutput("inserted via ", uploadTimeoutMs))
        << m_program->output().toStdString();

    // Signed out from the settings, which a second start opens; then the settings are closed.
    QString settings;
    ASSERT_NO_FATAL_FAILURE(openSettingsBySecondStart(settings));
    AccessibleControls controls(m_program->processId());
    ASSERT_TRUE(controls.press(QStringLiteral("Account")));
    ASSERT_TRUE(controls.press(QStringLiteral("Sign out")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !service.requests(QStringLiteral("/v1/auth/logout")).isEmpty(); },
        startupTimeoutMs));
    closeWindow(settings);
    ASSERT_TRUE(QTest::qWaitFor([] { return settingsWindow(0).isEmpty(); }, startupTimeoutMs));

    ASSERT_TRUE(focusWindow(m_targetWindow));
    m_keyboard.tap(pushToTalkX11Key);
    const std::optional<Overlay> overlay = waitForOverlay(m_program->processId(), QSize(380, 48));
    ASSERT_TRUE(overlay) << "no notice on the screen";
    // The button ends 12 points before the right edge, at mid-height.
    ASSERT_NO_FATAL_FAILURE(clickOverlay(
        *overlay, QPoint(overlay->geometry.right() - 20, overlay->geometry.center().y())));
    EXPECT_FALSE(settingsWindow(startupTimeoutMs).isEmpty())
        << "the settings did not open for signing in\n"
        << m_program->output().toStdString();
    ASSERT_TRUE(m_program->terminate(exitTimeoutMs));
}

} // namespace
