/*
 * Tests OnDeviceSpeech in two settings. With a fake shared recognizer it checks the choice of
 * locale, the joining of words and the failures; with the real one it transcribes synthesized
 * speech, silence and a long recording that is cancelled midway. Conversion to the recognizer's
 * sample rate is tested by itself and also prepares the synthesized speech. Tasks that run the
 * real recognizer are waited for with a time limit before their result is read.
 */
#include "Transcription/OnDeviceSpeech.h"

#include "Platform/Speech/SpeechRecognizer.h"
#include "Transcription/TranscriptionError.h"
#include "support/SpeechFile.h"
#include "support/TaskWait.h"

#include <QTemporaryDir>
#include <chrono>
#include <cmath>
#include <ctime>
#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::test;
using Failure = OnDeviceSpeech::Failure;
using Kind = OnDeviceSpeech::Failure::Kind;

namespace {

SpokenLanguages picked(QStringList codes)
{
    return SpokenLanguages { false, std::move(codes) };
}
// The en in the list does not steer the choice while the flag is true: the first locale cases
// below give ru-RU.
const SpokenLanguages automatic { true, { QStringLiteral("en") } };

// A recognizer with models for Russian in Russia, English in the US and German in Austria.
class FakeRecognizer final : public SpeechRecognizer {
public:
    bool installed = true;
    bool isInstalled() const override { return installed; }
    std::optional<QString> supportedLocale(const QLocale& locale) const override
    {
        if (locale.language() == QLocale::Russian)
            return QStringLiteral("ru-RU");
        if (locale.language() == QLocale::English)
            return QStringLiteral("en-US");
        // Asks for the territory too, so a test can tell whether de_AT arrived whole or was cut
        // down to de.
        if (locale.language() == QLocale::German && locale.territory() == QLocale::Austria)
            return QStringLiteral("de-AT");
        return std::nullopt;
    }
    // Ignores the audio, so the fake tests can pass silence or a single sample.
    std::optional<QStringList> recognize(
        const QString&, const std::vector<float>&, const std::atomic<bool>&) override
    {
        return QStringList { QStringLiteral("hello"), QStringLiteral("world") };
    }
};

class OnDeviceSpeechFakeTest : public ::testing::Test {
protected:
    void SetUp() override { SpeechRecognizer::setShared(recognizer); }
    // The recognizer is shared through a static setter, so the fake must be taken out again before
    // the tests that expect the real one.
    void TearDown() override { SpeechRecognizer::setShared(nullptr); }
    // The test framework builds a new fixture for each test, so installed starts out true again.
    std::shared_ptr<FakeRecognizer> recognizer = std::make_shared<FakeRecognizer>();
};

std::optional<Failure> failureOf(QCoro::Task<QString>& task)
{
    return errorOf<Failure>(task);
}

TEST_F(OnDeviceSpeechFakeTest, ChoosesTheLocaleFromTheSpokenLanguages)
{
    // In automatic mode the preferred languages decide, and Russian steps in when none of them has
    // a model. With picked languages there is no such fallback: de works only because the
    // preferred list adds the territory, and fr is passed over for en, the next one picked.
    const std::vector<std::tuple<SpokenLanguages, QStringList, std::optional<QString>>> cases {
        { automatic, { QStringLiteral("fr_FR"), QStringLiteral("it") }, QStringLiteral("ru-RU") },
        { automatic, {}, QStringLiteral("ru-RU") },
        { automatic, { QStringLiteral("en_GB") }, QStringLiteral("en-US") },
        { picked({ QStringLiteral("de") }), { QStringLiteral("de_AT"), QStringLiteral("en") },
            QStringLiteral("de-AT") },
        { picked({ QStringLiteral("de") }), { QStringLiteral("en") }, std::nullopt },
        { picked({ QStringLiteral("fr"), QStringLiteral("en") }), {}, QStringLiteral("en-US") },
    };
    for (const auto& [languages, preferred, expected] : cases)
        EXPECT_EQ(OnDeviceSpeech::locale(languages, preferred), expected)
            << preferred.join(u',').toStdString();
}

TEST_F(OnDeviceSpeechFakeTest, JoinsTheWordsWithSpaces)
{
    auto task = OnDeviceSpeech::transcribe(std::vector<float>(1600, 0.0f), 16000, automatic, {});
    EXPECT_EQ(resultOf(task), QStringLiteral("hello world"));
}

TEST_F(OnDeviceSpeechFakeTest, FailsForAMissingRecognizerALanguageWithoutModelAndBadAudio)
{
    auto noLanguage
        = OnDeviceSpeech::transcribe({ 0.0f }, 16000, picked({ QStringLiteral("fr") }), {});
    EXPECT_EQ(failureOf(noLanguage), Failure(Kind::unsupportedLanguage));
    // An unusable sample rate is reported as modelUnavailable; it has no kind of its own here.
    auto badRate = OnDeviceSpeech::transcribe({ 0.0f }, std::nan(""), automatic, {});
    EXPECT_EQ(failureOf(badRate), Failure(Kind::modelUnavailable));
    // Switched off last, because the failures above are meant to occur with a recognizer
    // installed.
    recognizer->installed = false;
    EXPECT_FALSE(OnDeviceSpeech::isSupportedOS());
    auto missing = OnDeviceSpeech::transcribe({ 0.0f }, 16000, automatic, {});
    EXPECT_EQ(failureOf(missing), Failure(Kind::unsupportedOS));
}

TEST(OnDeviceSpeechConversionTest, PassesTheRecognizersRateThroughAndResamplesOthers)
{
    const std::vector<float> at16k { 0.1f, -0.2f, 0.3f };
    // Compared exactly: at this rate the samples must come back untouched, not run through a
    // filter.
    EXPECT_EQ(OnDeviceSpeech::converted(at16k, 16000), at16k);
    std::vector<float> at48k(48000);
    for (size_t i = 0; i < at48k.size(); ++i)
        at48k[i] = 0.5f * float(std::sin(2 * M_PI * 440 * double(i) / 48000));
    // One second of a 440 Hz tone should become about 16000 samples; the tolerance of 16 is one
    // millisecond.
    EXPECT_NEAR(double(OnDeviceSpeech::converted(at48k, 48000).size()), 16000, 16);
    EXPECT_THROW(OnDeviceSpeech::converted(at16k, 0), Failure);
    EXPECT_THROW(OnDeviceSpeech::converted(at16k, -8000), Failure);
}

// The real recognizer on synthesized speech.
class OnDeviceSpeechTest : public ::testing::Test {
protected:
    static std::vector<float> speech(const QString& text)
    {
        // Every call writes to the same path, so the samples have to be taken from the returned
        // object, not from the file later.
        const SpeechFile file
            = SpeechFile::synthesize(folder.filePath(QStringLiteral("speech.wav")), text, 0.2);
        EXPECT_FALSE(file.samples.empty()) << "espeak-ng made no speech";
        return OnDeviceSpeech::converted(file.samples, file.sampleRate);
    }
    // Static, so the tests share one folder, which Qt removes when the program ends.
    static inline QTemporaryDir folder;
};

TEST_F(OnDeviceSpeechTest, RecognizesSpeechIntoText)
{
    ASSERT_TRUE(OnDeviceSpeech::isSupportedOS());
    auto task = OnDeviceSpeech::transcribe(
        speech(QStringLiteral("hello world, this is a test of the speech recognizer")), 16000,
        automatic, { QStringLiteral("Brenvik") });
    ASSERT_TRUE(waitUntilReady(task, 60000));
    const QString text = resultOf(task);
    // The wording is not compared, only its form: there must be text, without sentence markers,
    // and without the double space that an empty word would leave.
    EXPECT_FALSE(text.trimmed().isEmpty());
    EXPECT_FALSE(text.contains(QStringLiteral("<s>")));
    EXPECT_FALSE(text.contains(QStringLiteral("  ")));
}

TEST_F(OnDeviceSpeechTest, SilenceGivesEmptyText)
{
    // Two seconds of silence must succeed with no text rather than fail.
    auto task = OnDeviceSpeech::transcribe(std::vector<float>(32000, 0.0f), 16000, automatic, {});
    ASSERT_TRUE(waitUntilReady(task, 60000));
    EXPECT_EQ(resultOf(task), QString());
}

TEST_F(OnDeviceSpeechTest, OnlyEnglishHasAModel)
{
    // Automatic mode falls back to English here, where the fake led to Russian, while a picked
    // language without a model still gives nothing.
    EXPECT_EQ(
        OnDeviceSpeech::locale(automatic, { QStringLiteral("de_DE") }), QStringLiteral("en-US"));
    EXPECT_EQ(OnDeviceSpeech::locale(picked({ QStringLiteral("de") }), {}), std::nullopt);
    auto task = OnDeviceSpeech::transcribe({ 0.0f }, 16000, picked({ QStringLiteral("de") }), {});
    EXPECT_EQ(errorOf<Failure>(task), Failure(Kind::unsupportedLanguage));
}

double cpuSeconds(clockid_t clock)
{
    // Whole seconds plus nanoseconds: 2 s and 500000000 ns give 2.5.
    timespec now {};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The CPU time of every thread but this one, which spins the event loop: the recognizer's work.
double recognizerCpuSeconds()
{
    // Must be called on the thread that runs the event loop, as it is the calling thread's share
    // that is taken off.
    return cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
}

// Finishing the utterance would run a second pass over the half minute already heard: more than a
// second of CPU after the cancel. Freeing the decoder costs a few hundredths.
TEST_F(OnDeviceSpeechTest, CancellingDuringAMinuteOfAudioReturnsWithoutFinishingTheUtterance)
{
    const std::vector<float> once = speech(QStringLiteral(
        "Yesterday I walked to the market and bought apples, bread and a little cheese. Please "
        "send the report to the team before Friday afternoon."));
    // The loop below would not end if there were nothing to append.
    ASSERT_FALSE(once.empty());
    std::vector<float> minute;
    // Appends whole copies, so the recording may run past a minute but does not fall short of it.
    while (minute.size() < size_t(60 * SpeechRecognizer::sampleRate))
        minute.insert(minute.end(), once.begin(), once.end());
    CancelSource source;
    // The process clock also counts the work of earlier tests, so only differences from this start
    // mean anything.
    const double cpuAtStart = recognizerCpuSeconds();
    auto task = OnDeviceSpeech::transcribe(minute, 16000, automatic, {}, source.token());
    // The recognizer is well into the recording after this much work, whatever the load.
    ASSERT_TRUE(waitUntil([&] { return recognizerCpuSeconds() - cpuAtStart > 8; }, 120000));
    // A task that had already finished would make the cancel below prove nothing.
    ASSERT_FALSE(task.isReady()) << "the recognizer was through the minute before the cancel";

    const double cpuAtCancel = recognizerCpuSeconds();
    const auto cancelledAt = std::chrono::steady_clock::now();
    source.cancel();
    ASSERT_TRUE(waitUntilReady(task, 60000));
    const auto returnedAfter = std::chrono::steady_clock::now() - cancelledAt;
    // The limit lies between the two costs named above: a few hundredths for freeing the decoder
    // and over a second for the second pass.
    EXPECT_LT(recognizerCpuSeconds() - cpuAtCancel, 0.5);
    // CPU time would not show a thread that merely sleeps before it returns, so elapsed time is
    // limited as well.
    EXPECT_LT(returnedAfter, std::chrono::milliseconds(1500));
    // A cancel arrives as a TranscriptionError, not as the Failure type used for the other errors
    // in these tests.
    EXPECT_EQ(errorOf<TranscriptionError>(task), TranscriptionError::cancelled());
}

} // namespace
