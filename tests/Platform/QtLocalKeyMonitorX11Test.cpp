#include "Platform/Keyboard/QtLocalKeyMonitor.h"
#include "support/FinishTask.h"
#include "support/ScopedLayoutOption.h"
#include "support/TaskWait.h"
#include "support/XTestKeyboard.h"

#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using namespace quendle;

namespace {

constexpr unsigned xCapsLock = 66, xF5 = 71;
constexpr std::uint16_t macF5 = 96;
constexpr std::uint64_t controlLeft = 0x40001, capsLock = 0x10000;

// What the hotkey recorder reads of the keys typed into one of the program's windows.
TEST(QtLocalKeyMonitorX11Test, TheCapsLockKeyIsReadAsTheLayoutTypesIt)
{
    struct Case {
        const char* option;
        // The flags of F5 pressed with the Caps Lock key held, then after it is let go.
        std::vector<std::uint64_t> f5Flags;
    };
    const Case cases[] = {
        { "", { capsLock, capsLock } },
        { "ctrl:nocaps", { controlLeft, 0 } },
    };
    test::XTestKeyboard keyboard;
    ASSERT_TRUE(keyboard.isConnected());
    QWidget window;
    window.setGeometry(100, 100, 300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, test::generousDeadlineMs));
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"),
                  { QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                      QString::number(window.winId()) }),
        0);
    ASSERT_TRUE(test::waitUntil([&] { return QGuiApplication::focusWindow() != nullptr; }));

    for (const Case& c : cases) {
        const test::ScopedLayoutOption layout(QString::fromLatin1(c.option), keyboard);
        ASSERT_TRUE(layout.isSet()) << c.option;
        std::vector<std::uint64_t> f5Flags;
        const auto monitor = QtLocalKeyMonitor::make([&](const KeyboardEvent& event) {
            if (event.type == KeyboardEvent::Type::keyDown && event.keyCode == macF5)
                f5Flags.push_back(event.flags);
            // Consumed, as the recorder does, or the window's widget would see the key again.
            return true;
        });
        keyboard.press(xCapsLock);
        keyboard.tap(xF5);
        keyboard.release(xCapsLock);
        keyboard.tap(xF5);
        EXPECT_TRUE(test::waitUntil([&] { return f5Flags.size() >= 2; })) << c.option;
        EXPECT_EQ(f5Flags, c.f5Flags) << c.option;
    }
}

} // namespace
