// A dictation in own-key mode while the keyring does not answer (stopped, as a hung or busy one
// or one waiting on an unlock prompt would be), through the coordinator as the program builds it:
// the desktop's microphone and overlay, the providers of the stored mode, and the keyring of a
// session bus of the test's own.
#include "Audio/AudioRecorder.h"
#include "Dictation/DictationCoordinator.h"
#include "FakeOpenAI.h"
#include "HUD/OverlayHUD.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Security/KeychainStore.h"
#include "support/FinishTask.h"
#include "support/MainThreadPulse.h"
#include "support/PulseAudioSession.h"
#include "support/StoppableKeyring.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quendle;
using namespace std::chrono_literals;

namespace {

const QString key = QStringLiteral("sk-stopped-keyring-test");
const QString transcript = QStringLiteral("The report goes out on Friday.");

// Generous for a loaded machine, yet short of the bus's own 25 s: an answer that only the bus's
// timeout brought would miss it.
constexpr auto failureDeadline = 20s;
constexpr auto deadline = 60s;

class DictationWithStoppedKeyringTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(keyring.isReady());
        ASSERT_TRUE(folder.isValid());
        speech = folder.filePath(QStringLiteral("speech.wav"));
        ASSERT_EQ(QProcess::execute(QStringLiteral("espeak-ng"),
                      { QStringLiteral("-w"), speech,
                          QStringLiteral("Please send the report to the team on Friday.") }),
            0);
        UserDefaults& defaults = UserDefaults::standard();
        defaults.setString(QStringLiteral("serviceMode"), QStringLiteral("ownKey"));
        defaults.setBool(QStringLiteral("playSounds"), false);
        defaults.setBool(QStringLiteral("polishEnabled"), false);
        KeychainStore().save(key, KeychainStore::Account::openAIKey);
        coordinator = DictationCoordinator::makeLive();
    }

    // Push-to-talk held while the speech plays into the microphone, then let go.
    void dictate()
    {
        coordinator->start(DictationCoordinator::Mode::raw, true);
        ASSERT_EQ(coordinator->recorder().state(), AudioRecorder::State::recording);
        const auto player
            = test::PulseAudioSession::startPlaying(QStringLiteral("quendle_mic_feed"), speech);
        ASSERT_TRUE(
            test::spinUntil([&] { return player->state() == QProcess::NotRunning; }, deadline));
        coordinator->stop();
    }

    bool showsFailure() const
    {
        const auto& state = coordinator->hud().state();
        return state && state->kind() == OverlayState::Kind::failed;
    }

    test::StoppableKeyring keyring;
    QTemporaryDir folder;
    QString speech;
    std::unique_ptr<DictationCoordinator> coordinator;
};

} // namespace

TEST_F(DictationWithStoppedKeyringTest, EndsWithTheKeyringErrorAndTheNextDictationReadsTheKey)
{
    test::FakeOpenAI fake;
    fake.nameForThisProcess();
    test::ScriptedHttpServer* const openAI = &fake.server();
    openAI->setFallback(test::ScriptedAnswer::json(
        200, QJsonDocument(QJsonObject { { QStringLiteral("text"), transcript } }).toJson()));

    keyring.stop();
    const test::MainThreadPulse pulse;
    ASSERT_NO_FATAL_FAILURE(dictate());
    ASSERT_TRUE(coordinator->isBusy()) << "the recording was not transcribed";
    ASSERT_TRUE(test::spinUntil([&] { return showsFailure(); }, failureDeadline));
    EXPECT_TRUE(coordinator->hud().state()->text().contains(
        QStringLiteral("(-25291: Timeout was reached)")))
        << coordinator->hud().state()->text().toStdString();
    EXPECT_FALSE(coordinator->isBusy());
    EXPECT_LT(pulse.longestGapMs(), KeychainStore::answerBound.count());
    EXPECT_EQ(openAI->requestCount(), 0);

    keyring.resume();
    ASSERT_NO_FATAL_FAILURE(dictate());
    ASSERT_TRUE(openAI->waitForRequests(1, int(std::chrono::milliseconds(deadline).count())));
    EXPECT_EQ(openAI->requests().first().header("Authorization"), "Bearer " + key.toUtf8());
    EXPECT_TRUE(test::spinUntil([&] { return !coordinator->isBusy(); }, deadline));
    EXPECT_FALSE(showsFailure());
}
