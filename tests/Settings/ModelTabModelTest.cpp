#include "Settings/ModelTabModel.h"

#include "Platform/Defaults/UserDefaults.h"
#include "Security/KeychainStore.h"
#include "fakes/FakeSecretStore.h"
#include "servers/ScriptedHttpServer.h"
#include "support/FinishTask.h"

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::test;
using Validation = ModelTabModel::Validation;

namespace {

const QString service = KeychainStore::defaultService();
const QString account = QStringLiteral("openai-api-key");

class ModelTabModelTest : public ::testing::Test {
protected:
    // A model name left by an earlier test would break the first test, which expects no stored
    // transcriptionModel before load().
    void SetUp() override { QFile::remove(UserDefaults::standardFilePath()); }

    // Asks the store directly, past the model, so a test can tell what was written from what the
    // model claims.
    std::optional<QByteArray> storedKey() { return store->bytes(service, account); }

    // The order of these members matters: the model takes the server's address when it is built,
    // and as the last member it is destroyed first, while server and store still exist.
    ScopedFakeSecretStore store;
    ScriptedHttpServer server;
    ModelTabModel model { ModelTabModel::Environment { server.baseUrl(), nullptr } };
};

TEST_F(ModelTabModelTest, NothingIsKnownBeforeLoadAndLoadWritesTheModelBack)
{
    // The key is in the store from here on, yet the model denies having one until load() has
    // finished.
    store->storeRaw(service, account, "sk-stored");
    EXPECT_FALSE(model.hasStoredKey());
    EXPECT_FALSE(UserDefaults::standard().string(QStringLiteral("transcriptionModel")));
    finish(model.load());
    EXPECT_TRUE(model.hasStoredKey());
    // No choice was stored, so this is the default model, written out by load() itself.
    EXPECT_EQ(UserDefaults::standard().string(QStringLiteral("transcriptionModel")),
        QStringLiteral("gpt-transcribe"));
}

TEST_F(ModelTabModelTest, SavingStoresTheTrimmedKeyAndResetsTheTest)
{
    struct Case {
        const char* name;
        QString draft;
        // Without a value the save must leave the old key "sk-old" in place.
        std::optional<QByteArray> stored;
        bool cleared;
    };
    const Case cases[] = {
        { "spaces and a newline around it", QStringLiteral("  sk-abc\n"), QByteArray("sk-abc"),
            true },
        { "only white space", QStringLiteral(" \n\t "), std::nullopt, false },
        { "a line break inside, refused", QStringLiteral("sk-ab\ncd"), std::nullopt, false },
        { "a tab inside, refused", QStringLiteral("sk-ab\tcd"), std::nullopt, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store->storeRaw(service, account, "sk-old");
        // Each case gets its own model, so no draft or key problem carries over from the case
        // before.
        ModelTabModel fresh { ModelTabModel::Environment { server.baseUrl(), nullptr } };
        finish(fresh.load());
        fresh.setDraft(c.draft);
        finish(fresh.save());
        EXPECT_EQ(storedKey(), c.stored.value_or("sk-old"));
        EXPECT_EQ(fresh.draft().isEmpty(), c.cleared);
        EXPECT_EQ(fresh.validation(), Validation::idle());
        // Separates a refused key from a blank one, since both leave the old key in the store. "
        // \n\t " trims to nothing and must raise no problem, while "sk-ab\ncd" still has its line
        // break after trimming and must raise one.
        const bool refused = QString(c.draft).trimmed().contains(QRegularExpression("[\\n\\t]"));
        EXPECT_EQ(fresh.keyProblem().has_value(), refused);
    }
}

TEST_F(ModelTabModelTest, ASaveTheKeyringRefusesKeepsTheTextAndSaysWhy)
{
    // Makes the store fail with this status. The typed text has to survive so that the user can
    // try again, and the number has to appear in the message.
    store->failWith(-25308, QStringLiteral("locked"));
    model.setDraft(QStringLiteral("sk-new"));
    finish(model.save());
    EXPECT_EQ(model.draft(), QStringLiteral("sk-new"));
    EXPECT_FALSE(model.hasStoredKey());
    ASSERT_TRUE(model.keyProblem());
    EXPECT_TRUE(model.keyProblem()->contains(QStringLiteral("-25308")));
}

TEST_F(ModelTabModelTest, RemovingWithoutAKeySucceedsAndKeepsTheDraft)
{
    // The store is empty here, so removing a missing key has to count as success, not as a
    // failure.
    model.setDraft(QStringLiteral("typed"));
    finish(model.remove());
    EXPECT_FALSE(model.hasStoredKey());
    EXPECT_EQ(model.validation(), Validation::idle());
    EXPECT_EQ(model.draft(), QStringLiteral("typed"));

    store->storeRaw(service, account, "sk-x");
    finish(model.load());
    finish(model.remove());
    EXPECT_FALSE(storedKey());
    EXPECT_FALSE(model.hasStoredKey());
}

// The stored key against the OpenAI models endpoint of a local server, each answer to the
// sentence the tab shows.
TEST_F(ModelTabModelTest, TheKeyTestTurnsEachAnswerIntoItsOutcome)
{
    struct Case {
        const char* name;
        std::optional<QByteArray> stored;
        std::optional<ScriptedAnswer> answer;
        Validation outcome;
    };
    const Case cases[] = {
        { "accepted", QByteArray("sk-good"), ScriptedAnswer::json(200, R"({"data":[]})"),
            Validation::ok() },
        { "rejected", QByteArray("sk-bad"),
            ScriptedAnswer::json(401, R"({"error":{"message":"bad key"}})"),
            Validation::failed(QStringLiteral(
                "The API key was rejected. Paste the key again above and save it.")) },
        { "out of credit", QByteArray("sk-poor"),
            ScriptedAnswer::json(429, R"({"error":{"code":"insufficient_quota"}})"),
            Validation::failed(QStringLiteral(
                "Your OpenAI account is out of credit. Waiting will not help — top it up.")) },
        { "server trouble", QByteArray("sk-good"), ScriptedAnswer::json(503, "{}"),
            Validation::failed(QStringLiteral("OpenAI is having trouble. (HTTP 503)")) },
        { "no key stored", std::nullopt, std::nullopt,
            Validation::failed(QStringLiteral("No API key yet. Add one in Settings → Model.")) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored)
            store->storeRaw(service, account, *c.stored);
        else
            finish(KeychainStore().removeAsync(KeychainStore::Account::openAIKey));
        const int before = server.requestCount();
        if (c.answer)
            server.enqueue(*c.answer);
        model.setDraft(QStringLiteral("sk-typed-not-saved"));
        QList<Validation> seen;
        QObject::connect(
            &model, &ModelTabModel::validationChanged, [&] { seen << model.validation(); });
        finish(model.validate());
        QObject::disconnect(&model, &ModelTabModel::validationChanged, nullptr, nullptr);
        EXPECT_EQ(model.validation(), c.outcome);
        ASSERT_FALSE(seen.isEmpty());
        EXPECT_EQ(seen.first(), Validation::checking());
        EXPECT_EQ(server.requestCount() - before, c.answer ? 1 : 0);
        if (c.answer) {
            const RecordedRequest request = server.requests().last();
            EXPECT_EQ(request.target, "/v1/models");
            EXPECT_EQ(request.header("Authorization"), "Bearer " + *c.stored)
                << "the draft was tested instead of the stored key";
        }
    }
}

TEST_F(ModelTabModelTest, AKeyringThatFailsWhileTestingIsTheTestsOutcome)
{
    // The key cannot even be read, so the test must fail without a request. Only the start of the
    // sentence is checked, which leaves the rest free to carry details.
    store->failWith(-25293, QStringLiteral("denied"));
    finish(model.validate());
    ASSERT_EQ(model.validation().kind, Validation::Kind::failed);
    EXPECT_TRUE(
        model.validation().text.startsWith(QStringLiteral("Unexpected response from OpenAI.")));
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(ModelTabModelTest, ASuccessfulSaveAfterATestPutsItBackToIdle)
{
    store->storeRaw(service, account, "sk-good");
    server.enqueue(ScriptedAnswer::json(200, "{}"));
    finish(model.validate());
    // A new model is idle too, so the last check means something only once the outcome was ok.
    ASSERT_EQ(model.validation(), Validation::ok());
    model.setDraft(QStringLiteral("sk-newer"));
    finish(model.save());
    EXPECT_EQ(model.validation(), Validation::idle());
}

TEST_F(ModelTabModelTest, PickingTheSelectedModelWritesItAgainWithoutNotifying)
{
    QSignalSpy changes(&model, &ModelTabModel::selectedModelChanged);
    // load() has not run and the file is gone, so the value found below can only come from this
    // call, although it changes nothing in the model.
    model.setSelectedModel(TranscriptionModel::gptTranscribe);
    EXPECT_EQ(UserDefaults::standard().string(QStringLiteral("transcriptionModel")),
        QStringLiteral("gpt-transcribe"));
    EXPECT_EQ(changes.count(), 0);
}

TEST_F(ModelTabModelTest, ATestStillRunningWhenTheModelGoesEndsQuietly)
{
    store->storeRaw(service, account, "sk-good");
    server.enqueue(ScriptedAnswer::json(200, "{}"));
    auto fresh
        = std::make_unique<ModelTabModel>(ModelTabModel::Environment { server.baseUrl(), nullptr });
    auto task = fresh->validate();
    // Destroys the model between the start of its task and the wait for it. The task object lives
    // on, and finish() must still return.
    fresh.reset();
    finish(std::move(task));
    SUCCEED();
}

} // namespace
