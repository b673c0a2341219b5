/*
 * Records synthesized speech through a live PulseAudio server and compares what was captured with
 * the file that was played. The shared fixture synthesizes the speech, plays it into a sink and
 * gathers the recorder's auto-stops and peak level in fields that the tests read afterwards. The
 * derived device fixture makes its own microphone the default, and its test then unloads that one
 * and the session's during a recording. The last test halts a server of its own and measures how
 * long a start takes to fail. Waiting goes through qWaitFor, which keeps the event loop running so
 * that signals still arrive.
 */
#include "Audio/AudioError.h"
#include "Audio/AudioLevel.h"
#include "Audio/AudioRecorder.h"
#include "Audio/CaptureSink.h"
#include "Platform/Audio/PulseAudioInputBackend.h"
#include "fakes/CapturingLogSink.h"
#include "fakes/FakePermissionsBackend.h"
#include "support/FinishTask.h"
#include "support/PulseAudioSession.h"
#include "support/SpeechFile.h"
#include "support/StoppablePulseAudio.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

// These run on the PulseAudio server of the test session, whose default source "quendle_mic"
// is a microphone fed by playing into the sink "quendle_mic_feed".

using namespace quendle;
using test::PulseAudioSession;
using StopReason = AudioRecorder::StopReason;

namespace {

// Applied to the played file and to the recording alike; the two loud spans can be compared only
// when both use the same threshold.
constexpr float loudThreshold = 0.05f;

class RecordingOnPulseAudio : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(directory.isValid());
        speech = test::SpeechFile::synthesize(directory.filePath(QStringLiteral("speech.wav")),
            QStringLiteral("The quick brown fox jumps over the lazy dog."), 0.5);
        // A fatal failure in SetUp keeps the test body from running, so no test goes on to wait
        // for speech that does not exist.
        ASSERT_GT(speech.duration(), 1.0) << "espeak-ng made no speech";
        // Stops are collected in a list rather than in a single slot, so a test can tell none, one
        // and a repeated one apart. The recording is copied, because the callback receives it by
        // reference.
        recorder.setOnAutoStop([this](const Recording& recording, StopReason reason) {
            autoStops.emplace_back(recording, reason);
        });
        // Keeps the highest level seen, since the level at the end of a test is that of the
        // silence after the speech.
        QObject::connect(&recorder, &AudioRecorder::levelChanged,
            [this] { peakLevel = std::max(peakLevel, recorder.level()); });
    }
    // Plays the speech into `sink` and waits until its end has been captured: the recorder
    // publishes silence only once it heard speech.
    void playSpeechInto(const QString& sink)
    {
        const auto player = PulseAudioSession::startPlaying(sink, speech.path);
        // The exit code means something only once the process has ended, so the wait comes first.
        // The limit is in milliseconds, 30 s for the whole playback.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return player->state() == QProcess::NotRunning; }, 30000));
        ASSERT_EQ(player->exitCode(), 0) << player->readAllStandardError().toStdString();
        // The player's exit does not prove that its last samples have reached the recorder. Half a
        // second of reported silence does, so a stop after this call cannot cut the speech short.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return recorder.silence() >= 0.5; }, test::generousDeadlineMs))
            << "the speech's end was not heard";
    }

    // The reference length in seconds: from the file's own samples at the file's own rate, which
    // need not be that of the recording.
    double speechSpan() const
    {
        return test::loudSpan(speech.samples, speech.sampleRate, loudThreshold);
    }

    // The log capture and the fake permissions are declared before the backend and the recorder,
    // so they are in place when those are constructed and still there when those are destroyed.
    test::ScopedLogCapture logs;
    test::ScopedFakePermissions permissions;
    QTemporaryDir directory;
    test::SpeechFile speech;
    // Shared with the recorder, so that tests can also question the backend directly, for instance
    // whether it still captures after the recorder has stopped.
    std::shared_ptr<PulseAudioInputBackend> backend = std::make_shared<PulseAudioInputBackend>();
    AudioRecorder recorder { backend };
    std::vector<std::pair<Recording, StopReason>> autoStops;
    float peakLevel = 0;
};

// Adds nothing but a suite name, which lets these tests be selected apart from the serial ones.
class PulseAudioRecordingTest : public RecordingOnPulseAudio { };

} // namespace

TEST_F(PulseAudioRecordingTest, RecordsSpeechPlayedIntoTheVirtualMicrophone)
{
    ASSERT_TRUE(backend->hasDefaultInputDevice()) << "no microphone on the test session's server";
    const AudioFormat device = backend->inputFormat();
    recorder.start(AudioRecorder::Mode::toggle);
    playSpeechInto(QStringLiteral("quendle_mic_feed"));
    // A stop by the user hands the recording back as the return value; the auto-stop callback
    // stays out of it, as the empty list below confirms.
    const std::optional<Recording> recording = recorder.stop(StopReason::user);
    ASSERT_TRUE(recording);

    // The loud span is compared instead of the whole duration, because the recording also holds
    // the silence before the speech and the half second waited for after it.
    const double recordedSpan = test::loudSpan(recording->samples, 16000, loudThreshold);
    EXPECT_NEAR(recordedSpan, speechSpan(), 2048 / device.sampleRate)
        << "speech of " << speechSpan() << " s recorded as " << recordedSpan << " s";
    // The live level and the stored samples are checked separately: one shows that level signals
    // were sent during the recording, the other that the audio itself was kept.
    EXPECT_GT(peakLevel, CaptureSink::silenceThreshold);
    EXPECT_GT(AudioLevel::rms(recording->samples), CaptureSink::silenceThreshold);
    EXPECT_TRUE(autoStops.empty());
}

namespace {

// Takes the session's microphone away during the test, so it runs alone; puts it back after.
class SerialPulseAudioDeviceTest : public RecordingOnPulseAudio {
protected:
    void SetUp() override
    {
        RecordingOnPulseAudio::SetUp();
        // The process id keeps the sink and source names apart when several test processes share
        // one server.
        const QString suffix = QString::number(QCoreApplication::applicationPid());
        feed = QStringLiteral("quendle_switch_feed_") + suffix;
        microphone = QStringLiteral("quendle_switch_mic_") + suffix;
        // A null sink discards what is played into it but offers it on its monitor source, which
        // the microphone below reads.
        feedModule = PulseAudioSession::loadModule(
            QStringLiteral("module-null-sink"), { QStringLiteral("sink_name=") + feed });
        ASSERT_TRUE(feedModule);
        // The remapped source presents the feed's monitor as a source in its own right; a bare
        // monitor would not be accepted as a microphone.
        microphoneModule = PulseAudioSession::loadModule(QStringLiteral("module-remap-source"),
            { QStringLiteral("master=%1.monitor").arg(feed),
                QStringLiteral("source_name=") + microphone });
        ASSERT_TRUE(microphoneModule);
        // Has to happen before the test starts recording, because no device is named there and the
        // default one is expected to be used.
        ASSERT_TRUE(PulseAudioSession::setDefaultSource(microphone));
    }

    void TearDown() override
    {
        // TearDown also runs after a SetUp that failed halfway, and after a test that removed the
        // module itself; in both cases the optional is empty. The microphone goes before the feed
        // it reads from.
        if (microphoneModule)
            PulseAudioSession::unloadModule(*microphoneModule);
        if (feedModule)
            PulseAudioSession::unloadModule(*feedModule);
        // The session's microphone is loaded again only when the test took it away; a second load
        // would add a duplicate.
        if (!PulseAudioSession::moduleOf(sessionMicrophone))
            PulseAudioSession::loadModule(QStringLiteral("module-remap-source"),
                { QStringLiteral("master=quendle_mic_feed.monitor"),
                    QStringLiteral("source_name=") + sessionMicrophone,
                    QStringLiteral("source_properties=device.description=QuendleTestMicrophone") });
        // Needed even when the microphone was never removed, since SetUp made another source the
        // default.
        PulseAudioSession::setDefaultSource(sessionMicrophone);
    }

    // Emptying the caller's optional keeps TearDown from unloading the same module id a second
    // time.
    void removeModule(std::optional<int>& module)
    {
        ASSERT_TRUE(module);
        ASSERT_TRUE(PulseAudioSession::unloadModule(*module));
        module.reset();
    }

    const QString sessionMicrophone = QStringLiteral("quendle_mic");
    QString feed;
    QString microphone;
    std::optional<int> feedModule;
    std::optional<int> microphoneModule;
};

} // namespace

TEST_F(
    SerialPulseAudioDeviceTest, ALostMicrophoneIsReplacedAndWhenOnlyMonitorsRemainTheRecordingEnds)
{
    recorder.start(AudioRecorder::Mode::pushToTalk);
    playSpeechInto(feed);
    // Taken after the speech was heard completely, so whatever is recorded beyond this point comes
    // after it.
    const double beforeSwitch = recorder.duration();

    // Our microphone goes; the session's own is still there and takes over.
    removeModule(microphoneModule);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return logs->contains(
                QStringLiteral("audio configuration changed mid-recording, rebuilding capture"),
                LogLevel::Default);
        },
        test::generousDeadlineMs));
    // A state of "recording" alone would not show that audio arrives. The duration has to grow by
    // more than 0.3 s past the mark, which takes samples from the remaining microphone.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return recorder.duration() > beforeSwitch + 0.3; }, test::generousDeadlineMs))
        << "the recording did not go on on the remaining microphone";
    EXPECT_EQ(recorder.state(), AudioRecorder::State::recording);
    EXPECT_TRUE(autoStops.empty());

    // Now only monitors of outputs remain, which are never a microphone.
    std::optional<int> sessionModule = PulseAudioSession::moduleOf(sessionMicrophone);
    // This resets just the local optional; TearDown finds out about the session's microphone by
    // asking the server for its module.
    removeModule(sessionModule);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !autoStops.empty(); }, test::generousDeadlineMs));
    EXPECT_EQ(recorder.state(), AudioRecorder::State::idle);
    ASSERT_EQ(autoStops.size(), 1u);
    EXPECT_EQ(autoStops[0].second, StopReason::deviceLost);
    const Recording& recording = autoStops[0].first;
    // The handed-over recording must hold both parts, before and after the switch: with 3 s before
    // it, at least 3.3 * 16000 = 52800 samples.
    EXPECT_GE(recording.samples.size(), static_cast<std::size_t>((beforeSwitch + 0.3) * 16000));
    // The speech was played in full before the first switch, so its span shows that rebuilding the
    // capture neither dropped nor repeated it. The tolerance is 2048 frames at 44100 Hz, about 46
    // ms.
    EXPECT_NEAR(
        test::loudSpan(recording.samples, 16000, loudThreshold), speechSpan(), 2048 / 44100.0);
    EXPECT_TRUE(logs->contains(QStringLiteral("could not resume after device change: No "
                                              "microphone found. Connect one and try again."),
        LogLevel::Error));
    EXPECT_FALSE(backend->isCapturing());
}

namespace {

// Resumes a stopped server after `patience` unless dismissed first, so that a wait without a
// bound shows as a broken bound rather than as a test that never returns.
class Rescue {
public:
    // The thread starts inside the initializer list and uses the mutex, the condition and the flag
    // at once, so m_thread has to stay the last member. The wait returns false only if the
    // patience ran out with the flag still unset, and then the server is resumed.
    Rescue(test::StoppablePulseAudio& server, std::chrono::seconds patience)
        : m_thread([this, &server, patience] {
            std::unique_lock lock(m_mutex);
            if (!m_dismissal.wait_for(lock, patience, [this] { return m_dismissed; }))
                server.resume();
        })
    {
    }
    // The flag is set under the mutex so the waiting thread cannot miss it between its check and
    // its sleep. Joining ensures that the thread is done with the server reference before the
    // scope ends.
    ~Rescue()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_dismissed = true;
        }
        m_dismissal.notify_one();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_dismissal;
    bool m_dismissed = false;
    std::thread m_thread;
};

} // namespace

// A sound server that stopped answering must not freeze the program on the hotkey press.
TEST(HungPulseAudioTest, StartReportsAServerThatStoppedAnsweringWithinTheBound)
{
    using namespace std::chrono_literals;
    test::ScopedFakePermissions permissions;
    test::StoppablePulseAudio server;
    ASSERT_TRUE(server.isReady());
    struct Case {
        const char* name;
        bool askedBefore;
    };
    // One backend meets the halted server without having asked it anything; the other has already
    // had an answer from it. Both have to give up in time.
    for (const Case& c : { Case { "stopped before the first question", false },
             Case { "stopped after answering", true } }) {
        auto backend = std::make_shared<PulseAudioInputBackend>();
        AudioRecorder recorder { backend };
        if (c.askedBefore) {
            ASSERT_TRUE(backend->hasDefaultInputDevice()) << c.name;
        }
        server.stop();
        std::optional<AudioError> error;
        const auto started = std::chrono::steady_clock::now();
        {
            // The inner scope dismisses the rescue as soon as start returns or throws. If start
            // hung, the server would resume after 15 s and the time limit of 4 s below would fail.
            const Rescue rescue(server, 15s);
            try {
                recorder.start(AudioRecorder::Mode::pushToTalk);
            } catch (const AudioError& thrown) {
                error = thrown;
            }
        }
        const auto took = std::chrono::steady_clock::now() - started;
        // Comes before the assertions, so that a failing one does not leave the server halted.
        server.resume();
        ASSERT_TRUE(error) << c.name << ": started on a server that does not answer";
        EXPECT_EQ(error->localizedDescription(),
            QStringLiteral("Could not start recording. (the sound server did not answer)"))
            << c.name;
        EXPECT_LT(took, 4s) << c.name;
        EXPECT_EQ(recorder.state(), AudioRecorder::State::idle) << c.name;

        // Once it answers again, so does the recorder.
        recorder.start(AudioRecorder::Mode::pushToTalk);
        EXPECT_EQ(recorder.state(), AudioRecorder::State::recording) << c.name;
        recorder.stop(StopReason::user);
    }
}
