#include "Transcription/OnDeviceSpeech.h"

#include "Platform/Speech/PocketsphinxRecognizer.h"
#include "Transcription/TranscriptionError.h"
#include "support/SpeechFile.h"
#include "support/TaskWait.h"

#include <QTemporaryDir>
#include <cmath>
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
        if (locale.language() == QLocale::German && locale.territory() == QLocale::Austria)
            return QStringLiteral("de-AT");
        return std::nullopt;
    }
    std::optional<QStringList> recognize(
        const QString&, const std::vector<float>&, const StopRequested&) override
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

// The real recognizer, counting the questions whether to stop it asks and keeping the words
// it returns; with `cancelAt`, the transcription is cancelled just after the answer to that
// question, while the recognizer works on the step that follows.
class CancellingRecognizer final : public SpeechRecognizer {
public:
    CancellingRecognizer(CancelSource source, int cancelAt)
        : m_source(std::move(source))
        , m_cancelAt(cancelAt)
    {
    }
    bool isInstalled() const override { return m_real->isInstalled(); }
    std::optional<QString> supportedLocale(const QLocale& locale) const override
    {
        return m_real->supportedLocale(locale);
    }
    std::optional<QStringList> recognize(const QString& locale, const std::vector<float>& samples,
        const StopRequested& stopRequested) override
    {
        words = m_real->recognize(locale, samples, [&] {
            const bool answer = stopRequested();
            if (++questions == m_cancelAt)
                m_source.cancel();
            return answer;
        });
        return words;
    }

    std::atomic<int> questions = 0;
    std::optional<QStringList> words;

private:
    std::shared_ptr<SpeechRecognizer> m_real = std::make_shared<PocketsphinxRecognizer>();
    CancelSource m_source;
    int m_cancelAt;
};

class OnDeviceSpeechCancelTest : public OnDeviceSpeechTest {
protected:
    void TearDown() override { SpeechRecognizer::setShared(nullptr); }

    // The transcription of `samples` by the real recognizer behind `recognizer`.
    static QCoro::Task<QString> transcribed(const std::vector<float>& samples,
        const std::shared_ptr<CancellingRecognizer>& recognizer, CancelToken token = {})
    {
        SpeechRecognizer::setShared(recognizer);
        return OnDeviceSpeech::transcribe(samples, 16000, automatic, {}, std::move(token));
    }
};

// The recognizer asks before each tenth of a second of audio, before its final pass and before
// building the hypothesis. A cancel while it works on any of these steps is seen at the next
// question: no more audio, no final pass, no hypothesis, and the transcription is cancelled.
TEST_F(OnDeviceSpeechCancelTest, ACancelStopsTheRecognizerAtItsNextStepWithoutFinishingTheUtterance)
{
    const std::vector<float> samples = speech(QStringLiteral(
        "Yesterday I walked to the market and bought apples, bread and a little cheese. Please "
        "send the report to the team before Friday afternoon."));
    ASSERT_FALSE(samples.empty());
    const int tenths = int(std::ceil(double(samples.size()) / (SpeechRecognizer::sampleRate / 10)));

    const auto uncancelled = std::make_shared<CancellingRecognizer>(CancelSource(), 0);
    auto whole = transcribed(samples, uncancelled);
    ASSERT_TRUE(waitUntilReady(whole, 60000));
    EXPECT_FALSE(resultOf(whole).isEmpty());
    EXPECT_EQ(uncancelled->questions.load(), tenths + 2);

    const std::vector<std::pair<const char*, int>> cancelledDuring {
        { "the first tenth of a second", 1 },
        { "a tenth of a second halfway", tenths / 2 },
        { "the final pass", tenths + 1 },
    };
    for (const auto& [step, cancelAt] : cancelledDuring) {
        CancelSource source;
        const auto cancelling = std::make_shared<CancellingRecognizer>(source, cancelAt);
        auto task = transcribed(samples, cancelling, source.token());
        ASSERT_TRUE(waitUntilReady(task, 60000)) << step;
        EXPECT_EQ(errorOf<TranscriptionError>(task), TranscriptionError::cancelled()) << step;
        EXPECT_EQ(cancelling->questions.load(), cancelAt + 1)
            << "went on after a cancel during " << step;
        const QStringList unstarted { QStringLiteral("(did not start)") };
        EXPECT_EQ(cancelling->words.value_or(unstarted).join(u' ').toStdString(), "")
            << "finished after a cancel during " << step;
    }
}

} // namespace
