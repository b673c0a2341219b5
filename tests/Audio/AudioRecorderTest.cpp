/*
 * Drives an AudioRecorder through whole recordings with a fake microphone, fake permissions and a
 * virtual clock, so minutes of audio pass without waiting. Tests push blocks into the backend,
 * advance the clock by a tick so the recorder updates its figures, and then read its state, the
 * Recording from stop, or the one handed to the auto-stop callback. Changing the backend's
 * configuration mid-recording makes the recorder rebuild its capture while keeping the samples it
 * already has. Several tests also compare log lines, so the wording of those messages is part of
 * what is fixed here.
 */
#include "Audio/AudioRecorder.h"

#include "Audio/AudioError.h"
#include "fakes/CapturingLogSink.h"
#include "fakes/FakeAudioInputBackend.h"
#include "fakes/FakePermissionsBackend.h"
#include "fakes/VirtualClock.h"
#include "support/AudioSignals.h"

#include <gtest/gtest.h>
#include <numeric>

using namespace quendle;
using namespace std::chrono_literals;
using quendle::test::FakeAudioInputBackend;
using quendle::test::VirtualClock;
using Mode = AudioRecorder::Mode;
using StopReason = AudioRecorder::StopReason;
using SampleFormat = AudioFormat::SampleFormat;
using MicrophoneAuthorization = PermissionsBackend::MicrophoneAuthorization;

namespace {

// Both the rate of the fake input and that of the finished recording. With equal rates and mono
// float on both sides samples pass through unchanged, so tests can compare them exactly.
constexpr int samplesPerSecond = 16000;

std::vector<std::byte> floatBytes(const std::vector<float>& samples)
{
    return test::floatSignal(samplesPerSecond, samples).bytes;
}

// Samples whose values are their own positions in the recording, so order, loss and
// doubling all show in the result.
std::vector<float> numbered(int first, int count)
{
    // Values far above 1 are fine here because this input is not resampled, and whole numbers of
    // this size are exact in a float.
    std::vector<float> samples(static_cast<std::size_t>(count));
    std::iota(samples.begin(), samples.end(), static_cast<float>(first));
    return samples;
}

std::vector<float> constant(float value, double seconds)
{
    // The cast cuts off a fraction of a sample, so durations should be whole multiples of 1/16000
    // s.
    return std::vector<float>(static_cast<std::size_t>(seconds * samplesPerSecond), value);
}

// Gives each test its own idle recorder with its clock, backend and permissions, and collects
// automatic stops. A stop the test asks for itself returns its recording directly and must not
// appear in autoStops.
class AudioRecorderTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The callback copies the recording together with its reason, so tests can look at both
        // after the recorder is idle again.
        recorder.setOnAutoStop([this](const Recording& recording, StopReason reason) {
            autoStops.emplace_back(recording, reason);
        });
    }
    void deliver(const std::vector<float>& samples)
    {
        ASSERT_TRUE(backend->deliver(floatBytes(samples)));
    }
    // Silence or sound of `seconds`, in ten-second blocks, then one tick.
    void deliverFor(float value, double seconds)
    {
        // The bound is slightly above zero because repeated subtraction can leave a tiny
        // remainder, which would send an extra empty block. For 119.9 s this sends eleven blocks
        // of 10 s and one of 9.9 s.
        for (double left = seconds; left > 1e-9; left -= 10)
            deliver(constant(value, std::min(left, 10.0)));
        // One tick follows all the blocks, so the recorder sees the whole stretch at once. A limit
        // is therefore tested by the total delivered, not by the time on the clock.
        tick();
    }
    void tick() { clock.advance(40ms); }

    test::ScopedLogCapture logs;
    test::ScopedFakePermissions permissions;
    VirtualClock clock;
    // Declared before the recorder, as is the clock, because members are built in this order and
    // the recorder takes both.
    std::shared_ptr<FakeAudioInputBackend> backend = std::make_shared<FakeAudioInputBackend>();
    AudioRecorder recorder { backend, clock };
    std::vector<std::pair<Recording, StopReason>> autoStops;
};

} // namespace

TEST_F(AudioRecorderTest, EveryRefusedStartThrowsItsErrorAndLeavesNothingRunning)
{
    // One way for start to fail: arrange breaks the fake backend before the recorder uses it, and
    // the error must carry both the expected kind and the text shown to the user.
    struct Case {
        const char* name;
        std::function<void(FakeAudioInputBackend&)> arrange;
        MicrophoneAuthorization microphone;
        AudioError::Kind expected;
        QString text;
    };
    // The permission cases leave the device intact and the device cases grant permission, so each
    // row has a single cause. A missing channel or rate counts as no device at all, while an
    // unknown format or too many channels counts as an unsupported one.
    const std::vector<Case> cases {
        { "permission denied", [](auto&) {}, MicrophoneAuthorization::denied,
            AudioError::Kind::microphonePermissionDenied,
            QStringLiteral("Microphone access is off. Turn it on in Settings → Permissions.") },
        { "permission not yet asked", [](auto&) {}, MicrophoneAuthorization::notDetermined,
            AudioError::Kind::microphonePermissionDenied,
            QStringLiteral("Microphone access is off. Turn it on in Settings → Permissions.") },
        { "permission restricted", [](auto&) {}, MicrophoneAuthorization::restricted,
            AudioError::Kind::microphonePermissionDenied,
            QStringLiteral("Microphone access is off. Turn it on in Settings → Permissions.") },
        { "no device", [](auto& b) { b.hasDevice = false; }, MicrophoneAuthorization::authorized,
            AudioError::Kind::noInputDevice,
            QStringLiteral("No microphone found. Connect one and try again.") },
        { "no channels", [](auto& b) { b.format.channelCount = 0; },
            MicrophoneAuthorization::authorized, AudioError::Kind::noInputDevice,
            QStringLiteral("No microphone found. Connect one and try again.") },
        { "no sample rate", [](auto& b) { b.format.sampleRate = 0; },
            MicrophoneAuthorization::authorized, AudioError::Kind::noInputDevice,
            QStringLiteral("No microphone found. Connect one and try again.") },
        { "unknown sample format", [](auto& b) { b.format.sampleFormat = SampleFormat::unknown; },
            MicrophoneAuthorization::authorized, AudioError::Kind::unsupportedInputFormat,
            QStringLiteral("This microphone's audio format is not supported.") },
        { "too many channels", [](auto& b) { b.format.channelCount = 9; },
            MicrophoneAuthorization::authorized, AudioError::Kind::unsupportedInputFormat,
            QStringLiteral("This microphone's audio format is not supported.") },
        { "engine fails", [](auto& b) { b.startFailure = QStringLiteral("Device busy"); },
            MicrophoneAuthorization::authorized, AudioError::Kind::engineFailedToStart,
            QStringLiteral("Could not start recording. (Device busy)") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fake for each case keeps one row's broken format or start failure out of the next.
        auto fake = std::make_shared<FakeAudioInputBackend>();
        c.arrange(*fake);
        permissions->microphone = c.microphone;
        AudioRecorder refused(fake, clock);
        try {
            refused.start(Mode::pushToTalk);
            // This failure does not end the test, so the checks on the state left behind still
            // run.
            ADD_FAILURE() << "start did not throw";
        } catch (const AudioError& error) {
            EXPECT_EQ(error.kind(), c.expected);
            EXPECT_EQ(error.localizedDescription(), c.text);
        }
        EXPECT_EQ(refused.state(), AudioRecorder::State::idle);
        EXPECT_FALSE(fake->isCapturing());
        // The fixture's own recorder shares this clock but was never started, so a remaining timer
        // could only belong to the refused one.
        EXPECT_EQ(clock.activeTimerCount(), 0);
        // With nothing recorded, stop returns no value instead of an empty recording.
        EXPECT_FALSE(refused.stop(StopReason::user));
    }
}

TEST_F(AudioRecorderTest, StartAndStopTwice)
{
    recorder.start(Mode::toggle);
    // A start during a recording is ignored: the backend is not started again, and the log line
    // shows the mode of the first call.
    recorder.start(Mode::pushToTalk);
    EXPECT_EQ(backend->startCount, 1);
    EXPECT_EQ(backend->startedBlockSizes, std::vector<int> { 2048 });
    EXPECT_EQ(recorder.state(), AudioRecorder::State::recording);
    EXPECT_TRUE(
        logs->contains(QStringLiteral("recording started, mode=toggle"), LogLevel::Default));
    deliver(numbered(0, 5));
    const std::optional<Recording> recording = recorder.stop(StopReason::user);
    ASSERT_TRUE(recording);
    EXPECT_EQ(recording->samples, numbered(0, 5));
    EXPECT_EQ(recording->sampleRate, 16000);
    EXPECT_DOUBLE_EQ(recording->duration(), 5.0 / 16000);
    // The duration stays readable after the stop and goes back to zero only with the next start.
    EXPECT_DOUBLE_EQ(recorder.duration(), 5.0 / 16000);
    EXPECT_EQ(recorder.state(), AudioRecorder::State::idle);
    EXPECT_FALSE(backend->isCapturing());
    EXPECT_EQ(clock.activeTimerCount(), 0);
    // Five samples last 0.0003125 s, which the log rounds to 0.00.
    EXPECT_TRUE(logs->contains(
        QStringLiteral("recording stopped, reason=user duration=0.00s"), LogLevel::Default));
    EXPECT_FALSE(recorder.stop(StopReason::user));
    // Stopping by hand returns the recording and does not call the auto-stop callback as well, or
    // the caller would handle it twice.
    EXPECT_TRUE(autoStops.empty());

    recorder.start(Mode::pushToTalk);
    EXPECT_EQ(backend->startCount, 2);
    EXPECT_EQ(recorder.duration(), 0.0);
    // A recording stopped before any block arrived is still a recording, with no samples in it.
    // Only an idle recorder returns nothing.
    EXPECT_TRUE(recorder.stop(StopReason::user)->samples.empty());
}

TEST_F(AudioRecorderTest, TheTickPublishesLevelDurationAndSilenceOnlyAfterSpeech)
{
    int levelChanges = 0;
    QObject::connect(&recorder, &AudioRecorder::levelChanged, [&] { ++levelChanges; });
    recorder.start(Mode::toggle);
    deliverFor(0.0f, 2);
    EXPECT_DOUBLE_EQ(recorder.duration(), 2);
    // Two seconds of silence have passed, but the published figure stays at zero until speech is
    // heard.
    EXPECT_EQ(recorder.silence(), 0.0);
    EXPECT_EQ(recorder.level(), 0.0f);
    // The level was zero before and is zero still, so the tick sends no signal.
    EXPECT_EQ(levelChanges, 0);
    deliverFor(0.5f, 1);
    EXPECT_GT(recorder.level(), 0.0f);
    // The count goes up by one for a whole second of sound because the level is published per
    // tick, and deliverFor ticks once.
    EXPECT_EQ(levelChanges, 1);
    deliverFor(0.0f, 3);
    // Counts only the silence since the last speech, not the two seconds before it, whereas the
    // duration below counts all six.
    EXPECT_DOUBLE_EQ(recorder.silence(), 3);
    EXPECT_DOUBLE_EQ(recorder.duration(), 6);
    tick();
    EXPECT_EQ(levelChanges, 2) << "an unchanged level notifies nobody";
    recorder.stop(StopReason::user);
    // Stopping clears the level, so a meter does not stay lit after the recording.
    EXPECT_EQ(recorder.level(), 0.0f);
    EXPECT_DOUBLE_EQ(recorder.silence(), 3) << "silence keeps its last value";
}

TEST_F(AudioRecorderTest, SilenceStopsAHandsFreeRecordingOnlyAfterSpeech)
{
    recorder.start(Mode::toggle);
    // Far beyond the 120 s of silence that end a recording after speech, yet it goes on because no
    // speech came first.
    deliverFor(0.0f, 300);
    EXPECT_EQ(recorder.state(), AudioRecorder::State::recording) << "nobody spoke yet";
    deliverFor(0.5f, 0.5);
    deliverFor(0.0f, 100);
    deliverFor(0.02f, 0.1); // louder than the threshold: the count starts again
    // If the loud block had not restarted the count, 100 s plus this stretch would already be over
    // the limit. Counted afresh it is 119.9 s, just short of it.
    deliverFor(0.0f, 119.9);
    EXPECT_EQ(recorder.state(), AudioRecorder::State::recording);
    EXPECT_TRUE(autoStops.empty());
    // The last tenth of a second makes it exactly 120 s, so reaching the limit is enough to stop.
    deliverFor(0.0f, 0.1);
    EXPECT_EQ(recorder.state(), AudioRecorder::State::idle);
    ASSERT_EQ(autoStops.size(), 1u);
    EXPECT_EQ(autoStops[0].second, StopReason::silence);
    // The recording keeps everything, including the silence before the speech and the final 120 s
    // that caused the stop: 520.6 s, or 8329600 samples.
    EXPECT_EQ(autoStops[0].first.samples.size(),
        std::size_t((300 + 0.5 + 100 + 0.1 + 120) * samplesPerSecond));
    EXPECT_TRUE(logs->contains(
        QStringLiteral("recording stopped, reason=silence duration=520.60s"), LogLevel::Default));
}

TEST_F(AudioRecorderTest, APushToTalkRecordingNeverStopsForSilence)
{
    recorder.start(Mode::pushToTalk);
    deliverFor(0.5f, 1);
    deliverFor(0.0f, 300);
    EXPECT_EQ(recorder.state(), AudioRecorder::State::recording);
    // The silence is still measured and published in this mode, but it does not trigger a stop.
    EXPECT_DOUBLE_EQ(recorder.silence(), 300);
    EXPECT_TRUE(autoStops.empty());
}

TEST_F(AudioRecorderTest, TheDurationLimitCountsSamplesCarriedOverADeviceSwitch)
{
    recorder.start(Mode::toggle);
    // Silence without speech cannot end the recording, so only the duration limit can act in this
    // test.
    deliverFor(0.0f, 400);
    backend->changeConfiguration(true, AudioFormat::speech());
    EXPECT_EQ(backend->startCount, 2);
    // Together with the 400 s from before the switch this is 599.96 s, just under the limit of 600
    // s. A recorder that counted only the new capture would be far from it and would also miss the
    // stop below.
    deliverFor(0.0f, 199.96);
    EXPECT_EQ(recorder.state(), AudioRecorder::State::recording);
    EXPECT_NEAR(recorder.duration(), 599.96, 1e-6);
    deliverFor(0.0f, 0.04);
    EXPECT_EQ(recorder.state(), AudioRecorder::State::idle);
    ASSERT_EQ(autoStops.size(), 1u);
    EXPECT_EQ(autoStops[0].second, StopReason::durationLimit);
    // The recording handed over joins the samples from both captures.
    EXPECT_EQ(autoStops[0].first.samples.size(), 600u * samplesPerSecond);
    EXPECT_FALSE(backend->isCapturing());
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

TEST_F(AudioRecorderTest, ADeviceSwitchKeepsEverySampleInOrderIncludingTheBlockInFlight)
{
    recorder.start(Mode::toggle);
    deliver(numbered(0, 600));
    deliver(numbered(600, 400));
    // The fake delivers this block while the old capture is being stopped. The recorder must
    // therefore stop the backend before it collects the old samples, or numbers 1000 to 1099 would
    // be missing.
    backend->blockInFlightAtStop = floatBytes(numbered(1000, 100));
    backend->changeConfiguration(true, AudioFormat::speech());
    EXPECT_TRUE(logs->contains(
        QStringLiteral("audio configuration changed mid-recording, rebuilding capture"),
        LogLevel::Default));
    EXPECT_EQ(recorder.state(), AudioRecorder::State::recording);
    EXPECT_TRUE(backend->isCapturing());
    // The numbering goes on where the block in flight ended, so a lost, doubled or swapped block
    // would break the comparison with 0 to 2047.
    deliver(numbered(1100, 900));
    tick();
    EXPECT_DOUBLE_EQ(recorder.duration(), 2000.0 / samplesPerSecond);
    // The same rule holds for a final stop: the last 48 samples arrive during it and still belong
    // to the recording.
    backend->blockInFlightAtStop = floatBytes(numbered(2000, 48));
    const std::optional<Recording> recording = recorder.stop(StopReason::user);
    ASSERT_TRUE(recording);
    EXPECT_EQ(recording->samples, numbered(0, 2048));
    EXPECT_TRUE(autoStops.empty());
}

TEST_F(AudioRecorderTest, TheNewCaptureAfterASwitchHearsSpeechAndSilenceAfresh)
{
    recorder.start(Mode::toggle);
    deliverFor(0.5f, 1);
    deliverFor(0.0f, 100);
    EXPECT_DOUBLE_EQ(recorder.silence(), 100);
    backend->changeConfiguration(true, AudioFormat::speech());
    // Carried over, the silence would now be 130 s and would have ended the recording. The new
    // capture starts without speech, so nothing is counted.
    deliverFor(0.0f, 30);
    EXPECT_EQ(recorder.silence(), 0.0) << "the new microphone has not heard speech yet";
    EXPECT_EQ(recorder.level(), 0.0f);
    EXPECT_EQ(recorder.state(), AudioRecorder::State::recording);
    // Unlike silence and level, the duration spans the switch: 1 + 100 + 30 s.
    EXPECT_DOUBLE_EQ(recorder.duration(), 131);
}

TEST_F(AudioRecorderTest, ASwitchToAnotherFormatResamplesTheNewCaptureAndFlushesEachTail)
{
    const AudioFormat stereo48k { SampleFormat::int16, 48000, 2 };
    recorder.start(Mode::pushToTalk);
    // Half a second in the target format adds 8000 samples without resampling. Everything after
    // the switch is converted from 48 kHz stereo.
    deliver(constant(0.1f, 0.5));
    backend->changeConfiguration(true, stereo48k);
    EXPECT_EQ(backend->startedFormats.back(), stereo48k);
    const auto speech = test::sineSignal(stereo48k, 440, { 0.3, 0.3 }, 1.0);
    // Sends whole blocks only: 23 of them fit into 48000 frames, and the last 896 frames are left
    // out.
    for (qsizetype first = 0; first + 2048 <= speech.frameCount(); first += 2048) {
        const AudioBuffer block = speech.block(first, 2048);
        ASSERT_TRUE(backend->deliver({ block.data.begin(), block.data.end() }));
    }
    const std::optional<Recording> recording = recorder.stop(StopReason::user);
    const qsizetype wholeBlocks = speech.frameCount() / 2048 * 2048;
    // 23 * 2048 = 47104 frames become about 15701 samples at a third of the rate, so some 23701
    // are expected in total. The narrow tolerance would show a tail that was not flushed at the
    // stop.
    EXPECT_NEAR(static_cast<double>(recording->samples.size()),
        8000 + static_cast<double>(wholeBlocks) / 3, 1);
}

TEST_F(AudioRecorderTest, ACaptureThatCannotBeRebuiltEndsAsDeviceLostWithWhatCameBefore)
{
    // One way to lose the input while recording, with the reason that must end up in the log.
    struct Case {
        const char* name;
        std::function<void(FakeAudioInputBackend&)> loseDevice;
        QString reason;
    };
    const std::vector<Case> cases {
        { "only monitors remain", [](auto& b) { b.changeConfiguration(false, {}); },
            QStringLiteral("No microphone found. Connect one and try again.") },
        { "new input without channels",
            [](auto& b) {
                b.changeConfiguration(true, { SampleFormat::float32, 16000, 0 });
            },
            QStringLiteral("No microphone found. Connect one and try again.") },
        { "new input in an unknown format",
            [](auto& b) {
                b.changeConfiguration(true, { SampleFormat::unknown, 48000, 2 });
            },
            QStringLiteral("This microphone's audio format is not supported.") },
        { "engine does not start again",
            [](auto& b) {
                // Set only now, so the first start succeeds and just the restart after the change
                // fails.
                b.startFailure = QStringLiteral("Device busy");
                b.changeConfiguration(true, AudioFormat::speech());
            },
            QStringLiteral("Could not start recording. (Device busy)") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto fake = std::make_shared<FakeAudioInputBackend>();
        AudioRecorder lost(fake, clock);
        std::vector<std::pair<Recording, StopReason>> stops;
        lost.setOnAutoStop(
            [&](const Recording& r, StopReason reason) { stops.emplace_back(r, reason); });
        // The recording must be running before loseDevice, since a configuration change does
        // nothing to an idle recorder.
        lost.start(Mode::toggle);
        fake->deliver(floatBytes(numbered(0, 1000)));
        fake->blockInFlightAtStop = floatBytes(numbered(1000, 50));
        c.loseDevice(*fake);
        EXPECT_EQ(lost.state(), AudioRecorder::State::idle);
        // The stop has already been reported when changeConfiguration returns, with no tick in
        // between.
        ASSERT_EQ(stops.size(), 1u);
        EXPECT_EQ(stops[0].second, StopReason::deviceLost);
        // A failed rebuild must not cost any audio: the 1000 delivered samples and the 50 in
        // flight reach the callback in order.
        EXPECT_EQ(stops[0].first.samples, numbered(0, 1050));
        EXPECT_TRUE(logs->contains(
            QStringLiteral("could not resume after device change: ") + c.reason, LogLevel::Error));
        EXPECT_FALSE(fake->isCapturing());
        EXPECT_EQ(clock.activeTimerCount(), 0);
        // A usable device coming back later neither resumes the lost recording nor reports a
        // second stop.
        fake->changeConfiguration(true, AudioFormat::speech());
        EXPECT_EQ(stops.size(), 1u) << "an idle recorder ignores configuration changes";
    }
}

TEST_F(AudioRecorderTest, AConfigurationChangeWhileIdleStartsNothing)
{
    recorder.start(Mode::pushToTalk);
    recorder.stop(StopReason::user);
    backend->changeConfiguration(true, AudioFormat::speech());
    // The count still stands at the one start made by the test, so the change did not open the
    // microphone.
    EXPECT_EQ(backend->startCount, 1);
    EXPECT_FALSE(backend->isCapturing());
}
