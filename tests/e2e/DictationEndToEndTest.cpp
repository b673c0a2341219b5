// The whole program, started as its own process on the test session's desktop: a push-to-talk
// key held on the X server while synthetic speech plays into the virtual microphone, and the
// words arriving in another program's window.
#include "EndToEndFixture.h"

using namespace quendle;
using namespace quendle::test;

namespace {

// Adds nothing to the fixture but a suite name; each test still gets its own folder, fake server
// and keyboard connection.
class DictationEndToEndTest : public EndToEndFixture { };

TEST_F(DictationEndToEndTest, OwnKeySendsTheSpeechToOpenAIAndTypesTheTranscript)
{
    ASSERT_NO_FATAL_FAILURE(useOwnKey());
    ScriptedHttpServer& openAI = m_openAI.server();
    ASSERT_NO_FATAL_FAILURE(startTarget());
    ASSERT_NO_FATAL_FAILURE(startProgram());

    ASSERT_NO_FATAL_FAILURE(dictate());

    ASSERT_TRUE(QTest::qWaitFor([&] { return openAI.requestCount() >= 1; }, uploadTimeoutMs))
        << m_program->output().toStdString();
    ASSERT_TRUE(
        waitForText([](const QString& text) { return text == openAITranscript; }, uploadTimeoutMs))
        << "the target holds \"" << received().toStdString() << "\"\n"
        << m_program->output().toStdString();
    ASSERT_EQ(openAI.requestCount(), 1);
    const RecordedRequest request = openAI.requests().first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/v1/audio/transcriptions");
    EXPECT_EQ(request.header("Authorization"), QByteArray("Bearer sk-e2e-test-key"));
    const std::optional<QByteArray> file = uploadedFile(request);
    ASSERT_TRUE(file) << "no file part in the upload";
    const std::optional<WavFile> wav = WavFile::parse(*file);
    ASSERT_TRUE(wav) << "the uploaded file is no WAV";
    EXPECT_EQ(wav->formatTag, 1);
    EXPECT_EQ(wav->sampleRate, 16000);
    EXPECT_EQ(wav->channels, 1);
    EXPECT_EQ(wav->bitsPerSample, 16);
    // The key was held a little longer than the speech lasted: from before it began until the
    // player had drained.
    EXPECT_GT(wav->seconds(), 0.8 * m_speechSeconds);
    EXPECT_LT(wav->seconds(), m_speechSeconds + 5.0);
    EXPECT_GT(wav->rms(), 0.01) << "the recording is silent";
    EXPECT_GT(wav->shareAbove(0.05), 0.05) << "the recording is mostly silent";

    ASSERT_NO_FATAL_FAILURE(stopProgram());
}

// The start and end cues are played by objects that outlive the dictation; ending the
// program after they played must still be a clean exit.
TEST_F(DictationEndToEndTest, EndingTheProgramAfterTheCuesPlayedIsACleanExit)
{
    defaults().setBool(QStringLiteral("playSounds"), true);
    ASSERT_NO_FATAL_FAILURE(useOwnKey());
    ASSERT_NO_FATAL_FAILURE(startTarget());
    ASSERT_NO_FATAL_FAILURE(startProgram());

    ASSERT_NO_FATAL_FAILURE(dictate());

    ASSERT_TRUE(
        waitForText([](const QString& text) { return text == openAITranscript; }, uploadTimeoutMs))
        << m_program->output().toStdString();
    ASSERT_NO_FATAL_FAILURE(stopProgram());
}

TEST_F(DictationEndToEndTest, ServiceThatAsksForOnDeviceGetsTheSpeechTranscribedHere)
{
    FakeQuendleService service;
    const qint64 tomorrow = QDateTime::currentMSecsSinceEpoch() + 24 * 3600 * 1000;
    service.enqueue(QStringLiteral("/v1/transcribe"),
        FakeQuendleService::Answer::json(
            403, R"({"error":"on_device_only","resets_at":)" + QByteArray::number(tomorrow) + "}"));
    ASSERT_NO_FATAL_FAILURE(useService(service));
    ASSERT_NO_FATAL_FAILURE(startTarget());
    ASSERT_NO_FATAL_FAILURE(startProgram());

    ASSERT_NO_FATAL_FAILURE(dictate());

    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !service.requests(QStringLiteral("/v1/transcribe")).isEmpty(); },
        uploadTimeoutMs))
        << m_program->output().toStdString();
    ASSERT_TRUE(waitForText(
        [](const QString& text) { return !text.trimmed().isEmpty(); }, onDeviceTimeoutMs))
        << m_program->output().toStdString();
    std::printf("transcribed on this machine: \"%s\"\n", qPrintable(received()));
    const auto uploads = service.requests(QStringLiteral("/v1/transcribe"));
    ASSERT_EQ(uploads.size(), 1);
    EXPECT_EQ(uploads.first().header("Authorization"), QByteArray("Bearer e2e-device-token"));
    EXPECT_TRUE(m_program->output().contains("the server asks for on-device transcription"));

    ASSERT_NO_FATAL_FAILURE(stopProgram());
}

} // namespace
