// The first start of the program for someone who stored an OpenAI key before there was a
// service mode, with the desktop's keyring slow to answer at login: the launch's questions to it
// time out, and the keyring answers a moment later, before the first dictation.
#include "EndToEndFixture.h"
#include "support/StoppableKeyring.h"

using namespace quendle;
using namespace quendle::test;

namespace {

class LateKeyringEndToEndTest : public EndToEndFixture {
protected:
    // From here on the processes started (the program and secret-tool) use a keyring of their
    // own, on a session bus of its own; the window dictated into stays on the desktop's.
    void useStoppableKeyring()
    {
        m_keyring.emplace();
        ASSERT_TRUE(m_keyring->isReady());
    }

    std::optional<StoppableKeyring> m_keyring;
};

TEST_F(LateKeyringEndToEndTest, AnOpenAIKeyStoredBeforeKeepsOwnKeyModeOnceTheKeyringAnswers)
{
    ASSERT_NO_FATAL_FAILURE(startTarget());
    ASSERT_NO_FATAL_FAILURE(useStoppableKeyring());
    ASSERT_NO_FATAL_FAILURE(storeSecret(QStringLiteral("openai-api-key"), "sk-e2e-test-key"));
    ScriptedHttpServer& openAI = m_openAI.server();
    openAI.setFallback(ScriptedAnswer::json(
        200, QJsonDocument(QJsonObject { { QStringLiteral("text"), openAITranscript } }).toJson()));
    ASSERT_FALSE(defaults().contains(QStringLiteral("serviceMode")));

    m_keyring->stop();
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_TRUE(m_program->waitForOutput("could not read the device token", startupTimeoutMs))
        << m_program->output().toStdString();
    m_keyring->resume();
    ASSERT_TRUE(m_program->waitForOutput(
        "existing OpenAI key found: staying in own-key mode", startupTimeoutMs))
        << m_program->output().toStdString();

    ASSERT_NO_FATAL_FAILURE(dictate());
    ASSERT_TRUE(
        waitForText([](const QString& text) { return text == openAITranscript; }, uploadTimeoutMs))
        << "the target holds \"" << received().toStdString() << "\"\n"
        << m_program->output().toStdString();
    ASSERT_EQ(openAI.requestCount(), 1);
    EXPECT_EQ(
        openAI.requests().first().header("Authorization"), QByteArray("Bearer sk-e2e-test-key"));
    ASSERT_NO_FATAL_FAILURE(stopProgram());
}

} // namespace
