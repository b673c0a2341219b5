// The program on a desktop with a window manager, whose own shortcuts (Alt+Tab, Alt+F4) take the
// whole keyboard from every other program while they last: the push-to-talk key still dictates
// once they are over.
#include "EndToEndFixture.h"
#include "support/WindowManager.h"

using namespace quendle;
using namespace quendle::test;

namespace {

// X key codes of the test server.
constexpr unsigned xAltL = 64, xTab = 23, xF4 = 70;

// What xdotool printed, once it ended; nothing when it did not end in time.
QString xdotool(const QStringList& arguments)
{
    QProcess run;
    run.start(QStringLiteral("xdotool"), arguments);
    if (!run.waitForFinished(startupTimeoutMs)) {
        run.kill();
        run.waitForFinished();
        return {};
    }
    return QString::fromLatin1(run.readAllStandardOutput()).trimmed();
}

class WindowManagerGrabsEndToEndTest : public EndToEndFixture {
protected:
    // The settings window, opened as a person opens it while Quendle runs: by starting it once
    // more.
    QString openSettings()
    {
        ChildProcess second(QStringLiteral(QUENDLE_E2E_PROGRAM), {}, programEnvironment());
        if (!second.waitForExit(startupTimeoutMs))
            return {};
        return xdotool(
            { QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                QStringLiteral("--name"), QStringLiteral("^Quendle Settings$") })
            .section(u'\n', 0, 0);
    }

    static bool isShown(unsigned long window)
    {
        return xdotool({ QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                           QStringLiteral("--name"), QStringLiteral("^Quendle Settings$") })
            .split(u'\n')
            .contains(QString::number(window));
    }
};

TEST_F(WindowManagerGrabsEndToEndTest, PushToTalkDictatesAfterAltTabAndAfterAltF4)
{
    defaults().setString(QStringLiteral("serviceMode"), QStringLiteral("ownKey"));
    ASSERT_NO_FATAL_FAILURE(storeSecret(QStringLiteral("openai-api-key"), "sk-e2e-test-key"));
    m_openAI.server().setFallback(ScriptedAnswer::json(
        200, QJsonDocument(QJsonObject { { QStringLiteral("text"), openAITranscript } }).toJson()));
    // The target is up before the window manager, which then takes it over as it finds it.
    ASSERT_NO_FATAL_FAILURE(startTarget());
    const WindowManager windowManager;
    ASSERT_TRUE(windowManager.isRunning());
    ASSERT_NO_FATAL_FAILURE(startProgram());
    const unsigned long target = m_targetWindow.toULong();

    struct Case {
        const char* name;
        std::vector<XTestKeyboard::Stroke> keys;
        bool closesTheSettings;
    };
    // Alt comes up while the window manager still holds the keyboard: before Tab, and before F4.
    const Case cases[] = {
        { "Alt+Tab from the settings to the target",
            { { xAltL, true }, { xTab, true }, { xAltL, false }, { xTab, false } }, false },
        { "Alt+F4 on the settings",
            { { xAltL, true }, { xF4, true }, { xAltL, false }, { xF4, false } }, true },
    };
    int dictations = 0;
    for (const Case& c : cases) {
        const unsigned long settings = openSettings().toULong();
        ASSERT_NE(settings, 0ul) << c.name << m_program->output().toStdString();
        ASSERT_TRUE(windowManager.activate(target)) << c.name;
        ASSERT_TRUE(windowManager.becomesActive(target)) << c.name;
        ASSERT_TRUE(windowManager.activate(settings)) << c.name;
        ASSERT_TRUE(windowManager.becomesActive(settings)) << c.name;
        m_keyboard.play(c.keys);
        if (c.closesTheSettings)
            ASSERT_TRUE(QTest::qWaitFor([&] { return !isShown(settings); }, startupTimeoutMs))
                << c.name;
        else
            ASSERT_TRUE(windowManager.becomesActive(target)) << c.name;
        ASSERT_TRUE(windowManager.activate(target)) << c.name;

        ASSERT_NO_FATAL_FAILURE(dictate()) << c.name;
        ++dictations;
        ASSERT_TRUE(waitForText(
            [&](const QString& text) { return text.count(openAITranscript) == dictations; },
            uploadTimeoutMs))
            << c.name << ": the target holds \"" << received().toStdString() << "\"\n"
            << m_program->output().toStdString();
    }
    ASSERT_NO_FATAL_FAILURE(stopProgram());
}

} // namespace
