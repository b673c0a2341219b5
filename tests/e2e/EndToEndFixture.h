#pragma once

// What every end-to-end test stands on: the program started as its own process on the test
// session's desktop with a configuration folder of its own, a window of another program to
// dictate into, speech for the virtual microphone and a fake OpenAI server of its own.
#include "ChildProcess.h"
#include "FakeOpenAI.h"
#include "Hotkeys/HotkeyStore.h"
#include "Platform/Defaults/UserDefaults.h"
#include "WavFile.h"
#include "servers/FakeQuendleService.h"
#include "servers/ScriptedHttpServer.h"
#include "support/XTestKeyboard.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <functional>
#include <gmock/gmock.h>

namespace quendle::test {

// F8 on the X server; its macOS virtual key code, which the stored binding names, is 100.
inline constexpr unsigned pushToTalkX11Key = 74;
inline constexpr std::uint16_t pushToTalkKeyCode = 100;

inline const QString spoken
    = QStringLiteral("Please send the quarterly report to the whole team before Friday morning.");
inline const QString openAITranscript = QStringLiteral("Send the quarterly report before Friday.");
inline const QString keychainService = QStringLiteral("com.tolmarin.brenvik");

// Long enough for a loaded machine; every wait ends as soon as its condition holds.
inline constexpr int startupTimeoutMs = 30000;
inline constexpr int uploadTimeoutMs = 60000;
inline constexpr int onDeviceTimeoutMs = 180000;
inline constexpr int exitTimeoutMs = 15000;

// The file part of a multipart/form-data request, nothing when it has none.
inline std::optional<QByteArray> uploadedFile(const RecordedRequest& request)
{
    const QByteArray contentType = request.header("Content-Type").value_or(QByteArray());
    const QByteArray marker = "boundary=";
    const qsizetype at = contentType.indexOf(marker);
    if (!contentType.startsWith("multipart/form-data") || at < 0)
        return std::nullopt;
    const QByteArray delimiter = "--" + contentType.mid(at + marker.size()).trimmed();
    qsizetype from = request.body.indexOf(delimiter);
    while (from >= 0) {
        const qsizetype next = request.body.indexOf("\r\n" + delimiter, from + delimiter.size());
        if (next < 0)
            break;
        const QByteArray part
            = request.body.mid(from + delimiter.size() + 2, next - from - delimiter.size() - 2);
        const qsizetype headersEnd = part.indexOf("\r\n\r\n");
        if (headersEnd >= 0 && part.left(headersEnd).contains("name=\"file\""))
            return part.mid(headersEnd + 4);
        from = next + 2;
    }
    return std::nullopt;
}

class EndToEndFixture : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        ASSERT_TRUE(m_keyboard.isConnected());
        clearSecrets();
        ASSERT_NO_FATAL_FAILURE(makeSpeech());
    }

    void TearDown() override
    {
        if (m_keyHeld)
            m_keyboard.release(m_heldKey);
        clearSecrets();
    }

    // The defaults a person leaves behind after setting Quendle up: a push-to-talk key, no
    // sounds, the overlay in its usual place, no clean-up.
    UserDefaults& defaults()
    {
        if (!m_defaults) {
            m_defaults = std::make_unique<UserDefaults>(
                m_folder.filePath(QStringLiteral("config/com.tolmarin.brenvik/defaults.json")));
            const Hotkey pushToTalk(pushToTalkKeyCode, {}, Hotkey::Trigger::press, true);
            m_defaults->setData(QStringLiteral("hotkeyBindings"),
                HotkeyStore::encode({ { HotkeyAction::dictatePushToTalk, pushToTalk } }));
            m_defaults->setBool(QStringLiteral("playSounds"), false);
            m_defaults->setString(QStringLiteral("hudPosition"), QStringLiteral("aboveDock"));
            m_defaults->setBool(QStringLiteral("polishEnabled"), false);
        }
        return *m_defaults;
    }

    // Own-key mode with a key stored, and OpenAI answering every upload with the transcript.
    void useOwnKey()
    {
        defaults().setString(QStringLiteral("serviceMode"), QStringLiteral("ownKey"));
        ASSERT_NO_FATAL_FAILURE(storeSecret(QStringLiteral("openai-api-key"), "sk-e2e-test-key"));
        m_openAI.server().setFallback(ScriptedAnswer::json(200,
            QJsonDocument(QJsonObject { { QStringLiteral("text"), openAITranscript } }).toJson()));
    }

    // Service mode with this computer signed in to the service given.
    void useService(const FakeQuendleService& service)
    {
        defaults().setString(QStringLiteral("serviceMode"), QStringLiteral("service"));
        defaults().setString(QStringLiteral("serverURL"), service.baseURL().toString());
        ASSERT_NO_FATAL_FAILURE(storeSecret(QStringLiteral("device-token"), "e2e-device-token"));
    }

    static void storeSecret(const QString& account, const QByteArray& value)
    {
        QProcess store;
        store.start(QStringLiteral("secret-tool"),
            { QStringLiteral("store"), QStringLiteral("--label=k"), QStringLiteral("service"),
                keychainService, QStringLiteral("account"), account });
        store.write(value);
        store.closeWriteChannel();
        ASSERT_TRUE(store.waitForFinished(10000));
        ASSERT_EQ(store.exitCode(), 0) << store.readAllStandardError().toStdString();
    }

    static void clearSecrets()
    {
        for (const QString& account :
            { QStringLiteral("openai-api-key"), QStringLiteral("device-token") }) {
            QProcess::execute(QStringLiteral("secret-tool"),
                { QStringLiteral("clear"), QStringLiteral("service"), keychainService,
                    QStringLiteral("account"), account });
        }
    }

    void makeSpeech()
    {
        m_speech = m_folder.filePath(QStringLiteral("speech.wav"));
        ASSERT_EQ(QProcess::execute(
                      QStringLiteral("espeak-ng"), { QStringLiteral("-w"), m_speech, spoken }),
            0);
        QFile file(m_speech);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const std::optional<WavFile> speech = WavFile::parse(file.readAll());
        ASSERT_TRUE(speech);
        m_speechSeconds = speech->seconds();
        ASSERT_GT(m_speechSeconds, 2.0);
    }

    // A window of the tests with one focused text field, given the X input focus.
    void startTarget()
    {
        m_received = m_folder.filePath(QStringLiteral("received.txt"));
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        m_target = std::make_unique<ChildProcess>(
            QStringLiteral(QUENDLE_E2E_TARGET), QStringList { m_received }, environment);
        // Under a window manager the window may have the focus before it reports being shown.
        qsizetype read = 0;
        bool active = false;
        while (m_targetWindow.isEmpty()) {
            const QByteArray line = m_target->waitForLine(read, startupTimeoutMs);
            ASSERT_FALSE(line.isEmpty()) << "the target window did not show";
            if (line == "active")
                active = true;
            else
                m_targetWindow = QString::fromLatin1(line);
        }
        ASSERT_TRUE(focusWindow(m_targetWindow));
        if (!active) {
            ASSERT_EQ(m_target->waitForLine(read, startupTimeoutMs), QByteArray("active"));
        }
    }

    QString received() const
    {
        QFile file(m_received);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Starts Quendle a second time, which opens the settings of the running one, and waits
    // for the settings window.
    void openSettingsBySecondStart(QString& window)
    {
        ChildProcess second(QStringLiteral(QUENDLE_E2E_PROGRAM), {}, programEnvironment());
        ASSERT_TRUE(second.waitForExit(startupTimeoutMs)) << "the second start kept running";
        window = settingsWindow(startupTimeoutMs);
        ASSERT_FALSE(window.isEmpty()) << m_program->output().toStdString();
    }

    // The X window of the settings, once it is shown.
    static QString settingsWindow(int timeoutMs)
    {
        QString found;
        const bool shown = QTest::qWaitFor(
            [&] {
                QProcess search;
                search.start(QStringLiteral("xdotool"),
                    { QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                        QStringLiteral("--name"), QStringLiteral("^Quendle Settings$") });
                search.waitForFinished(5000);
                found = QString::fromLatin1(search.readAllStandardOutput()).section(u'\n', 0, 0);
                return !found.isEmpty();
            },
            timeoutMs);
        return shown ? found : QString();
    }

    // Gives an X window the keyboard focus, as a click on it would.
    static bool focusWindow(const QString& window)
    {
        return QProcess::execute(QStringLiteral("xdotool"),
                   { QStringLiteral("windowfocus"), QStringLiteral("--sync"), window })
            == 0;
    }

    // The environment Quendle runs in: its own configuration folder, on the X server, its
    // controls published to the accessibility bus, the test's fake as OpenAI.
    QProcessEnvironment programEnvironment() const
    {
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        environment.insert(
            QStringLiteral("XDG_CONFIG_HOME"), m_folder.filePath(QStringLiteral("config")));
        return m_openAI.environment(environment);
    }

    // Quendle as a person starts it, with its own configuration folder; ready once it watches
    // the keyboard.
    void startProgram()
    {
        m_program = std::make_unique<ChildProcess>(
            QStringLiteral(QUENDLE_E2E_PROGRAM), QStringList {}, programEnvironment());
        ASSERT_TRUE(m_program->waitForOutput("hotkey tap created", startupTimeoutMs))
            << m_program->output().toStdString();
    }

    // Plays the speech into the virtual microphone, to its end.
    void speak()
    {
        ChildProcess player(QStringLiteral("paplay"),
            { QStringLiteral("-d"), QStringLiteral("quendle_mic_feed"), m_speech });
        ASSERT_TRUE(player.waitForExit(uploadTimeoutMs));
        ASSERT_TRUE(player.exitedNormally() && player.exitCode() == 0)
            << player.output().toStdString();
    }

    // Holds the push-to-talk key (F8 unless told another X key code) while the speech plays
    // into the microphone, then lets go.
    void dictate(unsigned key = pushToTalkX11Key)
    {
        m_heldKey = key;
        const qsizetype mark = m_program->output().size();
        // The program says its tap is created a moment before the tap thread watches the keys;
        // a press in between goes unseen (and so does its release), and is made again.
        bool started = false;
        for (int attempt = 0; attempt < 6 && !started; ++attempt) {
            m_keyboard.press(m_heldKey);
            m_keyHeld = true;
            started = m_program->waitForOutput("recording started", startupTimeoutMs / 6, mark);
            if (!started) {
                m_keyboard.release(m_heldKey);
                m_keyHeld = false;
            }
        }
        ASSERT_TRUE(started) << m_program->output().toStdString();
        ASSERT_NO_FATAL_FAILURE(speak());
        m_keyboard.release(m_heldKey);
        m_keyHeld = false;
        m_released.start();
    }

    // Waits for the text in the target and prints how long it took after the key came up.
    bool waitForText(const std::function<bool(const QString&)>& arrived, int timeoutMs)
    {
        if (!QTest::qWaitFor([&] { return arrived(received()); }, timeoutMs))
            return false;
        std::printf("key release to text in the target: %lld ms\n",
            static_cast<long long>(m_released.elapsed()));
        return true;
    }

    // Once the dictation has ended (the clipboard put back), SIGTERM must end the program.
    void stopProgram()
    {
        ASSERT_TRUE(m_program->waitForOutput("inserted via ", uploadTimeoutMs))
            << m_program->output().toStdString();
        ASSERT_TRUE(m_program->terminate(exitTimeoutMs)) << "SIGTERM did not end the program";
        EXPECT_TRUE(m_program->exitedNormally());
        EXPECT_EQ(m_program->exitCode(), 0);
    }

    QTemporaryDir m_folder;
    FakeOpenAI m_openAI;
    XTestKeyboard m_keyboard;
    bool m_keyHeld = false;
    unsigned m_heldKey = pushToTalkX11Key;
    QString m_targetWindow;
    std::unique_ptr<UserDefaults> m_defaults;
    QString m_speech;
    double m_speechSeconds = 0;
    QString m_received;
    std::unique_ptr<ChildProcess> m_target;
    std::unique_ptr<ChildProcess> m_program;
    QElapsedTimer m_released;
};

} // namespace quendle::test
