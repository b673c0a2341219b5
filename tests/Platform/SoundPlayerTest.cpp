#include "Platform/Sound/MultimediaSoundPlayer.h"
#include "support/FinishTask.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

using namespace quendle;

namespace {

// The loudest 16-bit sample in raw little-endian mono audio.
int peakOf(const QByteArray& raw)
{
    int peak = 0;
    for (qsizetype i = 0; i + 1 < raw.size(); i += 2) {
        const auto sample = static_cast<qint16>(
            static_cast<quint8>(raw[i]) | (static_cast<quint8>(raw[i + 1]) << 8));
        peak = std::max(peak, std::abs(static_cast<int>(sample)));
    }
    return peak;
}

// Reads what the recorder has captured until `enough` says so or five seconds pass.
template <typename Predicate>
void readUntil(QProcess& recorder, QByteArray& captured, Predicate enough)
{
    test::spinUntil([&] {
        captured += recorder.readAllStandardOutput();
        return enough();
    });
}

// The playback streams that this test program holds open on the sound server, as
// "pactl list sink-inputs" shows them (other tests of the session play sounds beside it).
int streamsOfThisProgram()
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), { QStringLiteral("list"), QStringLiteral("sink-inputs") });
    if (!pactl.waitForFinished(test::generousDeadlineMs) || pactl.exitCode() != 0)
        return -1;
    const auto owned
        = QStringLiteral("application.process.id = \"%1\"").arg(QCoreApplication::applicationPid());
    return int(QString::fromUtf8(pactl.readAllStandardOutput()).count(owned));
}

} // namespace

TEST(SoundPlayerTest, BothCuesShipWithTheProgram)
{
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/sounds/Tink.wav")));
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/sounds/Pop.wav")));
}

// Plays the start cue on the test session's sound server and listens to what its default
// output received.
TEST(SoundPlayerTest, PlaysTheCueOnTheDefaultOutput)
{
    QProcess recorder;
    recorder.start(QStringLiteral("parecord"),
        { QStringLiteral("--device=quendle_speakers.monitor"), QStringLiteral("--raw"),
            QStringLiteral("--format=s16le"), QStringLiteral("--channels=1"),
            QStringLiteral("--rate=16000"), QStringLiteral("--latency-msec=20") });
    ASSERT_TRUE(recorder.waitForStarted(test::generousDeadlineMs))
        << "parecord is needed for this test";
    QByteArray captured;
    readUntil(recorder, captured, [&] { return !captured.isEmpty(); }); // the stream is connected
    ASSERT_FALSE(captured.isEmpty());
    EXPECT_LT(peakOf(captured), 2000) << "the output was not quiet before the cue";

    MultimediaSoundPlayer player;
    player.play(QStringLiteral("Tink"));
    readUntil(recorder, captured, [&] { return peakOf(captured) >= 2000; });
    const qsizetype heard = captured.size();
    // The player goes away with the test; let the cue end first, as it does in the program,
    // where the player lives until the end. A fifth of a second of quiet output means it has.
    constexpr qsizetype quietBytes = 16000 * 2 / 5;
    readUntil(recorder, captured, [&] {
        return captured.size() - heard > quietBytes && peakOf(captured.right(quietBytes)) < 500;
    });
    recorder.terminate();
    recorder.waitForFinished(2000);
    EXPECT_GE(peakOf(captured), 2000) << "captured " << captured.size() << " bytes";
}

// Five dictations, each with its start and end cue, as the coordinator plays them. Once the
// last cue has ended, no stream of the program stays open to keep the output running. Alone,
// since it plays on the session's one output, where another test listens for a cue.
TEST(SerialSoundPlayerTest, EveryCueClosesItsStreamWhenItEnds)
{
    ASSERT_EQ(streamsOfThisProgram(), 0);
    MultimediaSoundPlayer player;
    for (int dictation = 0; dictation < 5; ++dictation) {
        for (const auto* cue : { "Tink", "Pop" }) {
            player.play(QString::fromLatin1(cue));
            ASSERT_TRUE(test::spinUntil([] { return streamsOfThisProgram() > 0; }))
                << cue << " of dictation " << dictation << " opened no stream";
            QTest::qWait(400);
        }
    }
    EXPECT_TRUE(test::spinUntil([] { return streamsOfThisProgram() == 0; }))
        << streamsOfThisProgram() << " streams stayed open";
}
