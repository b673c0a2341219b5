// The settings window of the running program, worked the way a person works it: opened by
// starting Quendle a second time, a new push-to-talk hotkey recorded with keys typed on the X
// server and used at once for a dictation, and opening at login switched on and off again.
#include "AccessibleControls.h"
#include "EndToEndFixture.h"
#include "support/AtspiTree.h"

using namespace quendle;
using namespace quendle::test;

namespace {

// F9 on the X server; its macOS virtual key code is 101.
constexpr unsigned recordedX11Key = 75;
constexpr std::uint16_t recordedKeyCode = 101;

class SettingsEndToEndTest : public EndToEndFixture {
protected:
    QString autostartEntry() const
    {
        return m_folder.filePath(QStringLiteral("config/autostart/com.tolmarin.brenvik.desktop"));
    }

    std::optional<Hotkey> storedPushToTalk()
    {
        return HotkeyStore(defaults()).hotkey(HotkeyAction::dictatePushToTalk);
    }
};

TEST_F(SettingsEndToEndTest, ASecondStartOpensTheSettingsWhereAHotkeyIsRecordedAndWorks)
{
    // F9 is taken by the toggle and swallowed: a key already bound is recorded all the same,
    // since the recording suspends the matching.
    HotkeyStore bindings(defaults());
    bindings.set(
        Hotkey(recordedKeyCode, {}, Hotkey::Trigger::press, true), HotkeyAction::dictateToggle);
    ASSERT_NO_FATAL_FAILURE(useOwnKey());
    ASSERT_NO_FATAL_FAILURE(startTarget());
    ASSERT_NO_FATAL_FAILURE(startProgram());

    QString window;
    ASSERT_NO_FATAL_FAILURE(openSettingsBySecondStart(window));

    AccessibleControls controls(m_program->processId());
    // A screen reader announces the window, by its title.
    AtspiRef root;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return (root = windowOfProcessNamed(
                        m_program->processId(), QStringLiteral("Quendle Settings")))
                != nullptr;
        },
        startupTimeoutMs));
    EXPECT_EQ(roleNameOf(root.get()).toStdString(), "frame");
    ASSERT_TRUE(controls.press(QStringLiteral("Hotkeys")));
    const qsizetype mark = m_program->output().size();
    ASSERT_TRUE(controls.press(QStringLiteral("Record — Dictate while held")));
    ASSERT_TRUE(m_program->waitForOutput("hotkey matching suspended", startupTimeoutMs, mark));
    ASSERT_TRUE(focusWindow(window));
    m_keyboard.tap(recordedX11Key);
    ASSERT_TRUE(m_program->waitForOutput("hotkey matching resumed", startupTimeoutMs, mark))
        << m_program->output().toStdString();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return storedPushToTalk().has_value() && storedPushToTalk()->keyCode == recordedKeyCode;
        },
        startupTimeoutMs));
    EXPECT_EQ(storedPushToTalk(), Hotkey(recordedKeyCode, {}, Hotkey::Trigger::press, true, false));
    ASSERT_TRUE(controls.press(QStringLiteral("Clear — Dictate, press to start and stop")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !HotkeyStore(defaults()).hotkey(HotkeyAction::dictateToggle); },
        startupTimeoutMs));

    ASSERT_TRUE(controls.press(QStringLiteral("General")));
    ASSERT_TRUE(controls.press(QStringLiteral("Open Quendle at login")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(autostartEntry()); }, startupTimeoutMs));
    QFile entry(autostartEntry());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("\nExec=") + QStringLiteral(QUENDLE_E2E_PROGRAM)))
        << text.toStdString();
    ASSERT_TRUE(controls.press(QStringLiteral("Open Quendle at login")));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !QFile::exists(autostartEntry()); }, startupTimeoutMs));

    // The new key dictates at once.
    ASSERT_TRUE(focusWindow(m_targetWindow));
    ASSERT_NO_FATAL_FAILURE(dictate(recordedX11Key));
    ASSERT_TRUE(
        waitForText([](const QString& text) { return text == openAITranscript; }, uploadTimeoutMs))
        << "the target holds \"" << received().toStdString() << "\"\n"
        << m_program->output().toStdString();
    ASSERT_NO_FATAL_FAILURE(stopProgram());
}

} // namespace
