#include "Account/ServiceMode.h"

#include "Platform/Defaults/UserDefaults.h"
#include "Security/KeychainStore.h"
#include "fakes/CapturingLogSink.h"
#include "fakes/FakeSecretStore.h"
#include "support/FinishTask.h"

#include <gtest/gtest.h>

using namespace quendle;

namespace {

const QString adoptedLine = QStringLiteral("existing OpenAI key found: staying in own-key mode");

class ServiceModeTest : public ::testing::Test {
protected:
    // The defaults are shared by the whole process, so a value left behind would reach the next
    // test, which counts on starting with no stored mode.
    ~ServiceModeTest() override { defaults().remove(ServiceMode::storageKey); }
    static UserDefaults& defaults() { return UserDefaults::standard(); }

    test::ScopedFakeSecretStore secrets;
};

} // namespace

TEST_F(ServiceModeTest, ReadsTheStoredStringAtEveryCall)
{
    EXPECT_EQ(ServiceMode::current(), ServiceMode::service);
    defaults().setString(QStringLiteral("serviceMode"), QStringLiteral("ownKey"));
    EXPECT_EQ(ServiceMode::current(), ServiceMode::ownKey);
    defaults().setString(QStringLiteral("serviceMode"), QStringLiteral("service"));
    EXPECT_EQ(ServiceMode::current(), ServiceMode::service);
    // The match is case-sensitive: "OwnKey" is not "ownKey", so it falls back to service.
    defaults().setString(QStringLiteral("serviceMode"), QStringLiteral("OwnKey"));
    EXPECT_EQ(ServiceMode::current(), ServiceMode::service);
    // A value of the wrong type falls back to service as well.
    defaults().setBool(QStringLiteral("serviceMode"), true);
    EXPECT_EQ(ServiceMode::current(), ServiceMode::service);

    ServiceMode::store(ServiceMode::ownKey);
    EXPECT_EQ(defaults().string(QStringLiteral("serviceMode")), QStringLiteral("ownKey"));
    EXPECT_EQ(ServiceMode::current(), ServiceMode::ownKey);
}

TEST_F(ServiceModeTest, AnExistingOpenAIKeyKeepsOwnKeyModeOnce)
{
    const KeychainStore keychain;
    test::ScopedLogCapture logs;
    // With no key stored, nothing is written. The mode reads as service only by default, which
    // leaves a later launch free to adopt a key.
    test::finish(ServiceMode::adoptExistingKeyHolders(keychain));
    EXPECT_FALSE(defaults().contains(ServiceMode::storageKey));
    EXPECT_EQ(ServiceMode::current(), ServiceMode::service);

    keychain.save(QStringLiteral("sk-test"), KeychainStore::Account::openAIKey);
    test::finish(ServiceMode::adoptExistingKeyHolders(keychain));
    EXPECT_EQ(defaults().string(ServiceMode::storageKey), QStringLiteral("ownKey"));
    test::finish(ServiceMode::adoptExistingKeyHolders(keychain)); // the next launch
    EXPECT_EQ(logs->messages().count(adoptedLine), 1);
    EXPECT_FALSE(logs->anyLineContains(QStringLiteral("sk-test")));
}

TEST_F(ServiceModeTest, AStoredModeIsNeverOverruled)
{
    const KeychainStore keychain;
    keychain.save(QStringLiteral("sk-test"), KeychainStore::Account::openAIKey);
    // This equals the default, but now it is an explicit choice, and that is what stops the stored
    // key from switching the mode.
    ServiceMode::store(ServiceMode::service);
    test::ScopedLogCapture logs;
    test::finish(ServiceMode::adoptExistingKeyHolders(keychain));
    EXPECT_EQ(ServiceMode::current(), ServiceMode::service);
    EXPECT_TRUE(logs->messages().isEmpty());
}

// Only a keyring that says no key is stored leaves service mode. One that does not answer in
// time is asked again, and the mode is settled once it answers.
TEST_F(ServiceModeTest, AKeyringThatDidNotAnswerIsAskedAgainUntilItAnswers)
{
    const KeychainStore keychain;
    keychain.save(QStringLiteral("sk-test"), KeychainStore::Account::openAIKey);
    test::ScopedLogCapture logs;
    secrets->hang();
    test::Watched<void> adoption(ServiceMode::adoptExistingKeyHolders(keychain));
    ASSERT_TRUE(test::spinUntil([&] { return secrets->hangingCalls() >= 2; },
        KeychainStore::answerBound + test::generousDeadline));
    EXPECT_FALSE(adoption.isDone());
    EXPECT_FALSE(defaults().contains(ServiceMode::storageKey));

    secrets->letGo();
    ASSERT_TRUE(adoption.waitUntilDone());
    EXPECT_EQ(ServiceMode::current(), ServiceMode::ownKey);
    EXPECT_EQ(logs->messages().count(adoptedLine), 1);
}

// A mode chosen while the keyring is not answering ends the asking.
TEST_F(ServiceModeTest, AModeChosenWhileTheKeyringDoesNotAnswerStays)
{
    const KeychainStore keychain;
    keychain.save(QStringLiteral("sk-test"), KeychainStore::Account::openAIKey);
    secrets->hang();
    test::Watched<void> adoption(ServiceMode::adoptExistingKeyHolders(keychain));
    ServiceMode::store(ServiceMode::service);
    ASSERT_TRUE(adoption.waitUntilDone(KeychainStore::answerBound + test::generousDeadline));
    secrets->letGo();
    EXPECT_EQ(ServiceMode::current(), ServiceMode::service);
}
