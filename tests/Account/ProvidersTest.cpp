/*
 * Checks that the provider factories choose between the server-backed and the own-key
 * implementations by the mode stored at the moment of the call. The fixture points the server
 * address at a fake service and puts a fake secret store in place, and its destructor removes the
 * settings again. The last test runs both server-backed providers through to the fake service's
 * answers.
 */
#include "Account/Providers.h"

#include "Account/ServerTextPolisher.h"
#include "Account/ServerTranscriptionClient.h"
#include "Account/ServiceMode.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Polish/OpenAITextPolisher.h"
#include "Security/KeychainStore.h"
#include "Transcription/OpenAITranscriptionClient.h"
#include "fakes/FakeSecretStore.h"
#include "servers/FakeQuendleService.h"
#include "support/FinishTask.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quendle;

namespace {

class ProvidersTest : public ::testing::Test {
protected:
    // Members are constructed before this body runs, so the service already has an address to
    // store.
    ProvidersTest()
    {
        UserDefaults::standard().setString(
            QStringLiteral("serverURL"), service.baseURL().toString());
    }
    ~ProvidersTest() override
    {
        // Without this, a mode stored by one test would reach the next, and the first test expects
        // the default.
        UserDefaults::standard().remove(QStringLiteral("serverURL"));
        UserDefaults::standard().remove(ServiceMode::storageKey);
    }

    test::ScopedFakeSecretStore secrets;
    test::FakeQuendleService service;
};

template <typename Expected, typename Base> bool is(const std::unique_ptr<Base>& provider)
{
    // Casting a null pointer gives null, so a missing provider counts as false.
    return dynamic_cast<Expected*>(provider.get()) != nullptr;
}

} // namespace

TEST_F(ProvidersTest, EachDictationGetsTheProvidersOfTheModeStoredNow)
{
    // No mode has been stored yet, so this pins the server-backed providers as the default.
    EXPECT_TRUE(is<ServerTranscriptionClient>(Providers::transcription()));
    EXPECT_TRUE(is<ServerTextPolisher>(Providers::polisher()));
    ServiceMode::store(ServiceMode::ownKey);
    EXPECT_TRUE(is<OpenAITranscriptionClient>(Providers::transcription()));
    EXPECT_TRUE(is<OpenAITextPolisher>(Providers::polisher()));
    ServiceMode::store(ServiceMode::service);
    EXPECT_TRUE(is<ServerTranscriptionClient>(Providers::transcription()));
}

TEST_F(ProvidersTest, MissingTemplatesLeaveOnlyTheOwnKeyPolisherOut)
{
    QTemporaryDir empty;
    EXPECT_TRUE(is<ServerTextPolisher>(Providers::polisher(empty.path())));
    ServiceMode::store(ServiceMode::ownKey);
    // Without templates the own-key polisher is null, so callers must check for it.
    EXPECT_EQ(Providers::polisher(empty.path()), nullptr);
    EXPECT_TRUE(is<OpenAITranscriptionClient>(Providers::transcription()));
}

TEST_F(ProvidersTest, ServiceProvidersReachTheConfiguredServiceWithTheStoredToken)
{
    KeychainStore().save(QStringLiteral("stored-token"), KeychainStore::Account::deviceToken);
    // The temporary provider lives until the end of the full expression, long enough for finish to
    // run the call.
    EXPECT_EQ(test::finish(Providers::transcription()->transcribe("RIFF", {}, {})),
        QStringLiteral("hello from the service"));
    EXPECT_EQ(test::finish(Providers::polisher()->polish(QStringLiteral("hello"), {}, {})),
        QStringLiteral("Hello from the service."));
    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), 2);
    for (const auto& request : requests)
        EXPECT_EQ(request.header("authorization"), QByteArray("Bearer stored-token"));
}
