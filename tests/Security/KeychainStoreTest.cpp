/*
 * Checks the keyring store's synchronous and coroutine calls against a fake secret store that can
 * be locked, made to fail or made to hang. The synchronous tests settle what counts as a missing
 * item, a damaged value or a failure. The asynchronous ones then check that the same outcomes
 * arrive on the caller's thread and that a silent store cannot hold a call for ever. Several tests
 * write bytes straight into the fake, to set up values that save() would not produce.
 */
#include "Security/KeychainStore.h"

#include "fakes/FakeSecretStore.h"
#include "support/FinishTask.h"

#include <QThread>
#include <functional>
#include <gmock/gmock.h>

using namespace quendle;
using Account = KeychainStore::Account;
using Failure = KeychainStore::Failure;

namespace {

// The tests address items in the fake by this name, so it has to equal the default service of
// KeychainStore, which is checked below.
const QString service = QStringLiteral("com.tolmarin.brenvik");

// Returns a copy of the failure so that several of its properties can be checked. Exceptions of
// other types pass through and fail the test.
template <typename Operation> Failure failureOf(Operation operation)
{
    try {
        operation();
    } catch (const Failure& failure) {
        return failure;
    }
    ADD_FAILURE() << "no failure thrown";
    // A placeholder with status 0, so the caller's comparisons can go on after the failure is
    // recorded.
    return Failure::unhandled(0, std::nullopt);
}

// Deadlines far past the store's bound, for a loaded machine.
constexpr auto answerDeadline = KeychainStore::answerBound + std::chrono::seconds(30);

// One asynchronous call, reduced to whether it ended and what it threw.
struct AsyncCall {
    const char* name;
    // The coroutine keeps only a reference, so the store must outlive the task. A temporary in
    // call.start(KeychainStore()) is enough when finish() wraps it in the same expression, as it
    // lives until finish() returns.
    std::function<QCoro::Task<>(const KeychainStore&)> start;
};

// Results are thrown away, since only the end and the exception matter here. The lambdas capture
// nothing, so their coroutines depend on no closure.
const AsyncCall asyncCalls[] = {
    { "contains",
        [](const KeychainStore& keychain) -> QCoro::Task<> {
            (void)co_await keychain.containsAsync(Account::openAIKey);
        } },
    { "read",
        [](const KeychainStore& keychain) -> QCoro::Task<> {
            (void)co_await keychain.readAsync(Account::openAIKey);
        } },
    { "save",
        [](const KeychainStore& keychain) -> QCoro::Task<> {
            co_await keychain.saveAsync(QStringLiteral("sk-late"), Account::openAIKey);
        } },
    { "remove",
        [](const KeychainStore& keychain) -> QCoro::Task<> {
            co_await keychain.removeAsync(Account::openAIKey);
        } },
};

} // namespace

TEST(KeychainStoreFailure, DescriptionsAreTheUsersSentences)
{
    struct Case {
        Failure failure;
        const char* description;
    };
    // A missing message and an empty one both come out as "?", while the status is kept in each
    // case.
    const Case cases[] = {
        { Failure::dataCorrupted(), "The stored key is unreadable. Enter it again." },
        { Failure::unhandled(-25308, QStringLiteral("The default collection is locked")),
            "Could not access the keyring. (-25308: The default collection is locked)" },
        { Failure::unhandled(-25291, std::nullopt), "Could not access the keyring. (-25291: ?)" },
        { Failure::unhandled(7, QString()), "Could not access the keyring. (7: ?)" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.failure.localizedDescription(), QString::fromUtf8(c.description));
}

TEST(KeychainStoreAccount, RawValuesAreTheItemsAccounts)
{
    // Items are found by these strings, so changing one would put secrets that are already saved
    // out of reach.
    EXPECT_EQ(Account(Account::openAIKey).rawValue(), QStringLiteral("openai-api-key"));
    EXPECT_EQ(Account(Account::deviceToken).rawValue(), QStringLiteral("device-token"));
    EXPECT_EQ(KeychainStore().service(), service);
}

TEST(KeychainStore, SaveAddsOnceThenOnlyUpdates)
{
    test::ScopedFakeSecretStore store;
    const KeychainStore keychain;
    keychain.save(QStringLiteral("sk-one"), Account::openAIKey);
    keychain.save(QStringLiteral("sk-twö"), Account::openAIKey);
    // The first save adds the item and the second updates it in place, so both counts stay at one.
    // The value is stored as UTF-8, where ö takes the two bytes c3 b6.
    EXPECT_EQ(store->addCount(), 1);
    EXPECT_EQ(store->itemCount(), 1);
    EXPECT_EQ(store->bytes(service, QStringLiteral("openai-api-key")), QByteArray("sk-tw\xc3\xb6"));
    EXPECT_EQ(keychain.read(Account::openAIKey), QStringLiteral("sk-twö"));
}

TEST(KeychainStore, AFailedUpdateIsThrownWithoutTryingToAdd)
{
    test::ScopedFakeSecretStore store;
    store->failWith(-26276, QStringLiteral("Protocol error"));
    const auto failure
        = failureOf([] { KeychainStore().save(QStringLiteral("x"), Account::openAIKey); });
    EXPECT_EQ(failure.kind(), Failure::Kind::unhandled);
    EXPECT_EQ(failure.status(), -26276);
    EXPECT_EQ(failure.localizedDescription(),
        QStringLiteral("Could not access the keyring. (-26276: Protocol error)"));
    // Only an item reported as missing may lead to an add. Any other failed update is thrown as it
    // is.
    EXPECT_EQ(store->addCount(), 0);
}

TEST(KeychainStore, ReadingAndDeletingAMissingItemAreNotFailures)
{
    test::ScopedFakeSecretStore store;
    const KeychainStore keychain;
    EXPECT_EQ(keychain.read(Account::deviceToken), std::nullopt);
    EXPECT_NO_THROW(keychain.remove(Account::deviceToken));
    EXPECT_FALSE(keychain.contains(Account::deviceToken));
}

TEST(KeychainStore, AnEmptySecretIsAValue)
{
    test::ScopedFakeSecretStore store;
    store->storeRaw(service, QStringLiteral("device-token"), QByteArray());
    const auto value = KeychainStore().read(Account::deviceToken);
    // An empty secret must stay distinct from a missing item, which reads as nullopt.
    ASSERT_TRUE(value.has_value());
    EXPECT_TRUE(value->isEmpty());
}

TEST(KeychainStore, BytesThatAreNotUtf8AreDataCorrupted)
{
    test::ScopedFakeSecretStore store;
    // A stray byte, an overlong slash, an encoded surrogate, a cut-off sequence.
    const QByteArray damaged[] = { "sk-\xff", "\xc0\xaf", "\xed\xa0\x80", "sk-\xe2\x82" };
    for (const auto& bytes : damaged) {
        store->storeRaw(service, QStringLiteral("openai-api-key"), bytes);
        const auto failure = failureOf([] { (void)KeychainStore().read(Account::openAIKey); });
        EXPECT_EQ(failure.kind(), Failure::Kind::dataCorrupted) << bytes.toHex().constData();
    }
    // The last damaged value is still stored. contains() answers true because it does not decode
    // the bytes, so a true answer does not promise that read() will succeed.
    EXPECT_TRUE(KeychainStore().contains(Account::openAIKey));
}

TEST(KeychainStore, ALockedOrFailingStoreAnswersContainsFalseAndThrowsOtherwise)
{
    test::ScopedFakeSecretStore store;
    store->storeRaw(service, QStringLiteral("openai-api-key"), "sk-kept");
    const KeychainStore keychain;
    // Two passes, first locked and then failing. succeed() at the end of each restores the store,
    // so the second pass starts from a working one.
    for (const bool locked : { true, false }) {
        if (locked)
            store->setLocked(true);
        else
            store->failWith(-25291, QStringLiteral("No Secret Service"));
        const auto expectedStatus = locked ? -25308 : -25291;
        // A false answer here does not mean that the key is missing: contains() hides the failure
        // that the other three calls throw.
        EXPECT_FALSE(keychain.contains(Account::openAIKey));
        EXPECT_EQ(
            failureOf([&] { (void)keychain.read(Account::openAIKey); }).status(), expectedStatus);
        EXPECT_EQ(
            failureOf([&] { keychain.save(QStringLiteral("new"), Account::openAIKey); }).status(),
            expectedStatus);
        EXPECT_EQ(failureOf([&] { keychain.remove(Account::openAIKey); }).status(), expectedStatus);
        store->succeed();
    }
    // The failed save and remove of both passes must have left the value untouched.
    EXPECT_EQ(keychain.read(Account::openAIKey), QStringLiteral("sk-kept"));
}

TEST(KeychainStoreAsync, CallsRunOnAStoreThreadAndResumeOnTheCallersThread)
{
    test::ScopedFakeSecretStore store;
    const auto caller = QThread::currentThreadId();
    std::vector<Qt::HANDLE> resumedOn;
    // The store is taken by value, so the coroutine holds its own copy. The lambda itself has to
    // outlive the task, because the captured references live in it.
    const auto run = [&](const KeychainStore keychain) -> QCoro::Task<std::optional<QString>> {
        co_await keychain.saveAsync(QStringLiteral("sk-async"), Account::openAIKey);
        resumedOn.push_back(QThread::currentThreadId());
        const bool contained = co_await keychain.containsAsync(Account::openAIKey);
        resumedOn.push_back(QThread::currentThreadId());
        const auto read = co_await keychain.readAsync(Account::openAIKey);
        resumedOn.push_back(QThread::currentThreadId());
        co_await keychain.removeAsync(Account::openAIKey);
        resumedOn.push_back(QThread::currentThreadId());
        EXPECT_TRUE(contained);
        co_return read;
    };
    EXPECT_EQ(test::finish(run(KeychainStore()), answerDeadline), QStringLiteral("sk-async"));
    // One entry for each of the four awaits, all on the thread that started the coroutine.
    EXPECT_EQ(resumedOn, std::vector<Qt::HANDLE>(4, caller));
    // Needed before the next check, which an empty list would pass without showing anything.
    EXPECT_FALSE(store->callingThreads().isEmpty());
    EXPECT_FALSE(store->callingThreads().contains(caller));
    EXPECT_EQ(store->itemCount(), 0);
    EXPECT_FALSE(test::finish(KeychainStore().containsAsync(Account::openAIKey), answerDeadline));
    EXPECT_EQ(
        test::finish(KeychainStore().readAsync(Account::openAIKey), answerDeadline), std::nullopt);
}

TEST(KeychainStoreAsync, FailuresAreThoseOfTheSynchronousCalls)
{
    test::ScopedFakeSecretStore store;
    store->storeRaw(service, QStringLiteral("openai-api-key"), "sk-kept");
    store->setLocked(true);
    const KeychainStore keychain;
    EXPECT_FALSE(test::finish(keychain.containsAsync(Account::openAIKey), answerDeadline));
    for (const auto& call : asyncCalls) {
        // Skipped because contains() answers false on a locked store, as just checked, and throws
        // nothing for failureOf to catch.
        if (call.name == std::string_view("contains"))
            continue;
        const auto failure = failureOf([&] { test::finish(call.start(keychain), answerDeadline); });
        EXPECT_EQ(failure.status(), -25308) << call.name;
    }
    store->succeed();
    store->storeRaw(service, QStringLiteral("openai-api-key"), "sk-\xff");
    EXPECT_EQ(failureOf([&] { test::finish(keychain.readAsync(Account::openAIKey)); }).kind(),
        Failure::Kind::dataCorrupted);
}

// A store that never answers makes every call fail after the bound, as a failure to reach the
// store and never as a missing item; the calls still waiting change nothing once let go.
TEST(KeychainStoreAsync, AStoreThatDoesNotAnswerFailsEachCallAfterTheBound)
{
    test::ScopedFakeSecretStore store;
    store->storeRaw(service, QStringLiteral("openai-api-key"), "sk-kept");
    store->hang();
    // Here contains() is included: unlike on a locked store, it throws when the store does not
    // answer, so a hang is not taken for a missing key.
    for (const auto& call : asyncCalls) {
        const auto failure
            = failureOf([&] { test::finish(call.start(KeychainStore()), answerDeadline); });
        EXPECT_EQ(failure.kind(), Failure::Kind::unhandled) << call.name;
        EXPECT_EQ(failure.status(), -25291) << call.name;
        EXPECT_TRUE(failure.localizedDescription().endsWith(
            QStringLiteral(" (-25291: Timeout was reached)")))
            << failure.localizedDescription().toStdString();
    }
    // One hanging call for each of the four operations, so each really reached the store and none
    // was tried twice.
    EXPECT_EQ(store->hangingCalls(), 4);
    // Abandoned calls end at once: a hung store holds no thread for long.
    EXPECT_TRUE(test::spinUntil([&] { return store->waitingCalls() == 0; }, answerDeadline));
    store->letGo();
    EXPECT_EQ(store->bytes(service, QStringLiteral("openai-api-key")), QByteArray("sk-kept"));
    // The abandoned save must not go through late. Counts are never negative, so a sum of zero
    // means neither an add nor an update took place.
    EXPECT_EQ(store->addCount() + store->updateCount(), 0);
    // Once the store answers again, new calls work, so the earlier timeouts leave no lasting state
    // behind.
    EXPECT_EQ(test::finish(KeychainStore().readAsync(Account::openAIKey), answerDeadline),
        QStringLiteral("sk-kept"));
}
