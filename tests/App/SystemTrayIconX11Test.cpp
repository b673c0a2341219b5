#include "App/MenuBarController.h"
#include "App/SystemTrayIcon.h"
#include "Dictation/TranscriptHistory.h"
#include "fakes/CapturingLogSink.h"
#include "support/FinishTask.h"
#include "support/X11Input.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <xcb/xcb.h>
// Xlib's macros clash with names of the headers above; it comes last.
#include <X11/Xlib.h>

using namespace quendle;
using quendle::test::X11Input;

namespace {
Display* display()
{
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->display();
}

// Sees the dock requests that tray icons send to the tray.
class DockRequests final : public QAbstractNativeEventFilter {
public:
    explicit DockRequests(xcb_atom_t opcode)
        : m_opcode(opcode)
    {
    }
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<xcb_generic_event_t*>(message);
        if ((event->response_type & ~0x80) != XCB_CLIENT_MESSAGE)
            return false;
        const auto* client = static_cast<const xcb_client_message_event_t*>(message);
        // Opcode 0 is SYSTEM_TRAY_REQUEST_DOCK; the icon's window is the third word.
        if (client->type == m_opcode && client->data.data32[1] == 0)
            dockedWindow = client->data.data32[2];
        return false;
    }
    unsigned dockedWindow = 0;

private:
    xcb_atom_t m_opcode;
};
} // namespace

// The desktop of the test session has no tray: the program says so and its menu still works.
TEST(SystemTrayIconX11Test, WithoutATrayTheStatusItemLogsItsAbsence)
{
    TranscriptHistory history;
    test::ScopedLogCapture logs;
    MenuBarController controller(
        history, [] {}, [] {}, [] {});
    EXPECT_FALSE(controller.tray().isAvailable());
    EXPECT_TRUE(logs->contains(
        QStringLiteral("status item has no button - nothing will appear in the menu bar"),
        LogLevel::Error));
    controller.setActivity(MenuBarController::Activity::recording);
    EXPECT_EQ(controller.actionItem()->text(), QStringLiteral("Stop Recording"));
}

// A window that owns the tray selection stands in for the desktop's tray.
TEST(SystemTrayIconX11Test, WithATrayTheIconDocksAndALeftClickOpensTheMenu)
{
    QWidget trayWindow;
    trayWindow.setGeometry(0, 0, 200, 30);
    trayWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&trayWindow, test::generousDeadlineMs));
    const auto screen = DefaultScreen(display());
    const auto selection = XInternAtom(display(),
        QByteArray("_NET_SYSTEM_TRAY_S" + QByteArray::number(screen)).constData(), False);
    XSetSelectionOwner(display(), selection, Window(trayWindow.winId()), CurrentTime);
    XSync(display(), False);
    DockRequests requests(xcb_atom_t(XInternAtom(display(), "_NET_SYSTEM_TRAY_OPCODE", False)));
    QCoreApplication::instance()->installNativeEventFilter(&requests);

    SystemTrayIcon icon;
    EXPECT_TRUE(icon.isAvailable());
    QMenu menu;
    icon.setMenu(&menu);
    icon.setToolTip(QStringLiteral("Quendle"));
    QPixmap square(22, 22);
    square.fill(Qt::red);
    icon.setIcon(QIcon(square));
    icon.show();
    EXPECT_TRUE(icon.isVisible());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return requests.dockedWindow != 0; }, test::generousDeadlineMs));

    // Embedded as a tray does it, a left click on the icon opens the menu.
    menu.addAction(QStringLiteral("Start Recording"));
    XReparentWindow(display(), Window(requests.dockedWindow), Window(trayWindow.winId()), 4, 4);
    XMapWindow(display(), Window(requests.dockedWindow));
    XSync(display(), False);
    // The click goes to the icon once the X server shows it inside the tray.
    ASSERT_TRUE(test::spinUntil([&] {
        XWindowAttributes attributes {};
        return XGetWindowAttributes(display(), Window(requests.dockedWindow), &attributes)
            && attributes.map_state == IsViewable;
    }));
    ASSERT_TRUE(
        X11Input::waitUntilClickReaches(trayWindow, trayWindow.mapToGlobal(QPoint(12, 12))));
    X11Input::clickAt(trayWindow.mapToGlobal(QPoint(12, 12)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return menu.isVisible(); }, test::generousDeadlineMs));
    menu.hide();
    QCoreApplication::instance()->removeNativeEventFilter(&requests);
    XSetSelectionOwner(display(), selection, None, CurrentTime);
    XSync(display(), False);
}
