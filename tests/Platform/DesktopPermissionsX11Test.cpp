// Accessibility as the X server of the test session decides it, and as a server without XTest
// or a Wayland session does.
#include "Platform/Permissions/DesktopPermissions.h"
#include "support/ScopedEnvironment.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quendle;

namespace {

// An X server of its own that lacks the XTest extension; it picks a free display itself.
class ServerWithoutXTest {
public:
    // Blocks until the server has named its display or given up, so display() is settled once the
    // object exists.
    ServerWithoutXTest()
    {
        // With -displayfd 1 the server writes the number it picked to standard output once it is
        // ready for clients, so the number also serves as the ready signal.
        m_server.start(QStringLiteral("Xvfb"),
            { "-displayfd", "1", "-extension", "XTEST", "-nolisten", "tcp", "-screen", "0",
                "64x64x24" });
        QByteArray line;
        // The number may arrive in pieces, so reading goes on until the newline. A server that
        // fails to start, or ten seconds without output, ends the loop as well; toInt then fails
        // on the empty line and display() stays empty.
        while (!line.endsWith('\n') && m_server.waitForReadyRead(10000))
            line += m_server.readAllStandardOutput();
        bool ok = false;
        const int number = line.trimmed().toInt(&ok);
        if (ok)
            m_display = ":" + QByteArray::number(number);
    }
    ~ServerWithoutXTest()
    {
        m_server.terminate();
        // A server still running five seconds after the terminate request is killed; the last wait
        // reaps it before the QProcess is destroyed.
        if (!m_server.waitForFinished(5000))
            m_server.kill();
        m_server.waitForFinished(5000);
    }
    const QByteArray& display() const { return m_display; }

private:
    QProcess m_server;
    QByteArray m_display;
};

} // namespace

TEST(DesktopPermissionsAccessibility, TheTestXServerOffersWhatIsNeeded)
{
    const test::ScopedEnvironment session("XDG_SESSION_TYPE", QByteArray("x11"));
    const test::ScopedEnvironment wayland("WAYLAND_DISPLAY", std::nullopt);
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY"));
    EXPECT_TRUE(DesktopPermissions().isAccessibilityTrusted());
}

TEST(DesktopPermissionsAccessibility, DeniedWithoutDisplayOrInAWaylandSession)
{
    // Unset for all the blocks below, so a value from the surrounding session cannot decide them;
    // only the third block sets it again.
    const test::ScopedEnvironment wayland("WAYLAND_DISPLAY", std::nullopt);
    {
        const test::ScopedEnvironment display("DISPLAY", std::nullopt);
        EXPECT_FALSE(DesktopPermissions().isAccessibilityTrusted());
    }
    {
        // XWayland would answer on DISPLAY; the session type alone decides.
        const test::ScopedEnvironment session("XDG_SESSION_TYPE", QByteArray("wayland"));
        EXPECT_FALSE(DesktopPermissions().isAccessibilityTrusted());
    }
    {
        const test::ScopedEnvironment session("XDG_SESSION_TYPE", std::nullopt);
        const test::ScopedEnvironment waylandDisplay("WAYLAND_DISPLAY", QByteArray("wayland-0"));
        EXPECT_FALSE(DesktopPermissions().isAccessibilityTrusted());
    }
    {
        // With no session type and no Wayland display, an X server on DISPLAY is enough. This
        // relies on the first block having put DISPLAY back.
        const test::ScopedEnvironment session("XDG_SESSION_TYPE", std::nullopt);
        EXPECT_TRUE(DesktopPermissions().isAccessibilityTrusted());
    }
}

TEST(DesktopPermissionsAccessibility, DeniedOnAnXServerWithoutXTest)
{
    const test::ScopedEnvironment session("XDG_SESSION_TYPE", QByteArray("x11"));
    const test::ScopedEnvironment wayland("WAYLAND_DISPLAY", std::nullopt);
    const ServerWithoutXTest server;
    // Without a running server a denial would say nothing about XTest, so the test stops here.
    ASSERT_FALSE(server.display().isEmpty());
    // Declared after the server, so DISPLAY is put back before the server stops.
    const test::ScopedEnvironment display("DISPLAY", server.display());
    EXPECT_FALSE(DesktopPermissions().isAccessibilityTrusted());
}
