#include "Platform/Audio/PulseAudioInputBackend.h"

#include "support/FinishTask.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>

// The last test runs on the PulseAudio server of the test session, whose default source
// "quendle_mic" is a microphone.

using namespace quendle;

TEST(PulseAudioInputBackendTest, MonitorsAreNeverTakenForAMicrophone)
{
    using Backend = PulseAudioInputBackend;
    // Each of the three signs is enough alone: the name's ending, the class given as second
    // argument, or the flag.
    EXPECT_TRUE(Backend::isMonitor(QStringLiteral("speakers.monitor"), {}, false));
    EXPECT_TRUE(Backend::isMonitor(QStringLiteral("loopback"), QStringLiteral("monitor"), false));
    EXPECT_TRUE(Backend::isMonitor(QStringLiteral("speakers-capture"), {}, true));
    EXPECT_FALSE(
        Backend::isMonitor(QStringLiteral("quendle_mic"), QStringLiteral("filter"), false));

    const AudioFormat format { AudioFormat::SampleFormat::int16, 44100, 2 };
    const Backend::Source monitor { { QStringLiteral("speakers.monitor"), format }, true };
    const Backend::Source usb { { QStringLiteral("usb_mic"), format }, false };
    const Backend::Source headset { { QStringLiteral("headset_mic"), format }, false };
    EXPECT_EQ(Backend::chooseInput(QStringLiteral("headset_mic"), { monitor, usb, headset })->name,
        QStringLiteral("headset_mic"));
    // When the default is a monitor, the first real microphone in the list takes its place. With
    // none left, nothing is chosen.
    EXPECT_EQ(
        Backend::chooseInput(QStringLiteral("speakers.monitor"), { monitor, usb, headset })->name,
        QStringLiteral("usb_mic"));
    EXPECT_FALSE(Backend::chooseInput(QStringLiteral("speakers.monitor"), { monitor }));
}

TEST(PulseAudioInputBackendTest, CapturesTheDefaultMicrophoneInWholeBlocksOnItsOwnThread)
{
    PulseAudioInputBackend backend;
    ASSERT_TRUE(backend.hasDefaultInputDevice());
    const AudioFormat format = backend.inputFormat();
    EXPECT_GT(format.channelCount, 0);
    EXPECT_GT(format.sampleRate, 0);
    EXPECT_NE(format.sampleFormat, AudioFormat::SampleFormat::unknown);

    std::mutex mutex;
    std::vector<qsizetype> blockFrames;
    std::vector<AudioFormat> blockFormats;
    bool onMainThread = false;
    std::atomic<bool> stopped { false };
    std::atomic<bool> deliveredAfterStop { false };
    const auto failure = backend.startCapture(format, 2048, [&](const AudioBuffer& buffer) {
        if (stopped)
            deliveredAfterStop = true;
        const std::lock_guard guard(mutex);
        blockFrames.push_back(buffer.frameCount());
        blockFormats.push_back(buffer.format);
        onMainThread = onMainThread || QThread::currentThread() == qApp->thread();
    });
    ASSERT_FALSE(failure) << failure->toStdString();
    EXPECT_TRUE(backend.isCapturing());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const std::lock_guard guard(mutex);
            return blockFrames.size() >= 3;
        },
        test::generousDeadlineMs));
    backend.stopCapture();
    stopped = true;
    EXPECT_FALSE(backend.isCapturing());
    // A block for the stopped capture would come within one block's time of audio. A second
    // capture of the same microphone, started after the stop, hears three blocks: the server has
    // sent that much more of the microphone since.
    PulseAudioInputBackend witness;
    std::atomic<int> witnessBlocks { 0 };
    ASSERT_FALSE(witness.startCapture(format, 2048, [&](const AudioBuffer&) { ++witnessBlocks; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return witnessBlocks >= 3; }, test::generousDeadlineMs));
    witness.stopCapture();
    EXPECT_FALSE(deliveredAfterStop);
    const std::lock_guard guard(mutex);
    EXPECT_EQ(blockFrames, std::vector<qsizetype>(blockFrames.size(), 2048));
    EXPECT_EQ(blockFormats, std::vector<AudioFormat>(blockFormats.size(), format));
    EXPECT_FALSE(onMainThread);
}
