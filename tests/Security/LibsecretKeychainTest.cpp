// The program's secret store on the real Secret Service that the test session runs
// (gnome-keyring, unlocked), and in processes of their own where no Secret Service answers.
#include "Security/KeychainStore.h"
#include "support/FinishTask.h"
#include "support/MainThreadPulse.h"
#include "support/StoppableKeyring.h"
#include "support/TestSupport.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>
#include <gmock/gmock.h>

using namespace quendle;
using Account = KeychainStore::Account;
using Failure = KeychainStore::Failure;
using ::testing::StartsWith;

namespace {

// Applies to each wait on its own: runProcess may spend it once on starting a process and again on
// its finish, and callSecrets uses it for one D-Bus call.
constexpr int processTimeoutMs = 20000;
// Far past the store's bound, yet short of the bus's own 25 s: a call that only the bus ended
// would miss it.
constexpr auto answerDeadline = std::chrono::seconds(20);

// The -1 stands for a process that did not start, ran out of time or crashed, so one comparison
// with 0 rules out all three.
struct ProcessResult {
    int exitCode = -1;
    QByteArray output;
};

// Runs a program to its end while the caller blocks, and gives back its exit code and standard
// output. Tests that need another session bus pass an environment of their own, which leaves that
// of the test process untouched.
ProcessResult runProcess(const QString& program, const QStringList& arguments,
    const QByteArray& input = {},
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForStarted(processTimeoutMs))
        return {};
    process.write(input);
    // The child sees the end of its input only once this side is closed. A program that reads a
    // secret up to the end of its input would otherwise wait until the timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(processTimeoutMs)) {
        process.kill();
        // A QProcess should not be destroyed while its child still runs, so the killed child is
        // waited for before returning.
        process.waitForFinished();
        return {};
    }
    // After a crash exitCode() means nothing, hence the -1; whatever the child had printed by then
    // is still returned.
    return { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
        process.readAllStandardOutput() };
}

// A second client of the same Secret Service, so that what the store writes can be read, and what
// it reads can be written, without going through the store.
ProcessResult secretTool(const QStringList& arguments, const QByteArray& input = {})
{
    return runProcess(QStringLiteral("secret-tool"), arguments, input);
}

// An item as the Secret Service itself describes it over D-Bus.
struct StoredItem {
    QString path;
    QString label;
    QMap<QString, QString> attributes;
};

const QString secretsService = QStringLiteral("org.freedesktop.secrets");

// Blocks until the reply is there. The arguments travel with the D-Bus types that Qt derives from
// the variants, so a type Qt doesn't know by itself has to be registered before the call.
QDBusMessage callSecrets(const QString& path, const QString& interface, const QString& method,
    const QVariantList& arguments)
{
    auto call = QDBusMessage::createMethodCall(secretsService, path, interface, method);
    call.setArguments(arguments);
    return QDBusConnection::sessionBus().call(call, QDBus::Block, processTimeoutMs);
}

// The reply wraps the value in a D-Bus variant, which is taken off here. With no reply argument
// the result is an invalid QVariant, which reads as an empty string or map.
QVariant itemProperty(const QString& path, const QString& name)
{
    const auto reply = callSecrets(path, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"), { QStringLiteral("org.freedesktop.Secret.Item"), name });
    return reply.arguments().value(0).value<QDBusVariant>().variant();
}

// Finds the items whose attributes match both service and account, then asks for label and
// attributes item by item. An item with further attributes matches too.
QList<StoredItem> storedItems(const QString& service, const QString& account)
{
    // Without the registration Qt can't send the query map as a D-Bus argument. Repeating it on
    // later calls does no harm.
    qDBusRegisterMetaType<QMap<QString, QString>>();
    const QMap<QString, QString> query { { QStringLiteral("service"), service },
        { QStringLiteral("account"), account } };
    const auto reply = callSecrets(QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("SearchItems"),
        { QVariant::fromValue(query) });
    QList<StoredItem> items;
    // SearchItems answers with two lists, the unlocked items and the locked ones. Joining them
    // keeps a locked duplicate from escaping the tests that expect exactly one item.
    for (const auto& found : reply.arguments()) {
        for (const auto& path : qdbus_cast<QList<QDBusObjectPath>>(found)) {
            items.append(
                { path.path(), itemProperty(path.path(), QStringLiteral("Label")).toString(),
                    qdbus_cast<QMap<QString, QString>>(
                        itemProperty(path.path(), QStringLiteral("Attributes"))) });
        }
    }
    return items;
}

QString defaultCollectionPath()
{
    const auto reply = callSecrets(QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("ReadAlias"),
        { QStringLiteral("default") });
    return reply.arguments().value(0).value<QDBusObjectPath>().path();
}

// GoogleTest builds a new fixture for each test, so each one works with two service names of its
// own and can't meet items that another test stored.
class LibsecretKeychainTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Covers the four pairs of service and account that the tests can store. The result is
        // ignored, since a test may have stored none of them, and this also runs after a failed
        // assertion.
        for (const auto& account : { "openai-api-key", "device-token" }) {
            for (const auto& service : { service1, service2 })
                secretTool({ "clear", "service", service, "account", account });
        }
    }

    // Stores the item under service1 as the OpenAI key. Extra attributes are given as alternating
    // names and values. A failed ASSERT_EQ leaves this helper but not the test that called it.
    void storeWithSecretTool(const QByteArray& secret, const QStringList& extraAttributes = {})
    {
        const auto stored = secretTool(QStringList { "store", "--label=Stored from the shell",
                                           "service", service1, "account", "openai-api-key" }
                + extraAttributes,
            secret);
        ASSERT_EQ(stored.exitCode, 0);
    }

    // The random part keeps the tests away from the user's real items in the same keyring.
    static QString uniqueService()
    {
        return QStringLiteral("com.tolmarin.brenvik.test.")
            + QUuid::createUuid().toString(QUuid::WithoutBraces);
    }

    const QString service1 = uniqueService();
    const QString service2 = uniqueService();
};

} // namespace

TEST_F(LibsecretKeychainTest, SavesReadsUpdatesAndDeletes)
{
    // With nothing stored, reading gives nullopt and removing is no error. The end of the test
    // asks for the same after a removal.
    const KeychainStore store(service1);
    EXPECT_FALSE(store.contains(Account::openAIKey));
    EXPECT_EQ(store.read(Account::openAIKey), std::nullopt);
    EXPECT_NO_THROW(store.remove(Account::openAIKey));

    store.save(QStringLiteral("sk-first"), Account::openAIKey);
    EXPECT_TRUE(store.contains(Account::openAIKey));
    EXPECT_EQ(store.read(Account::openAIKey), QStringLiteral("sk-first"));

    // Letters outside ASCII and a character outside the 16-bit range show that the text survives
    // its conversion to bytes and back.
    const auto updated = QStringLiteral("sk-ключ-🔑");
    store.save(updated, Account::openAIKey);
    EXPECT_EQ(store.read(Account::openAIKey), updated);
    // The other client must get exactly the UTF-8 bytes, so the store may add neither a terminator
    // nor an encoding of its own.
    EXPECT_EQ(secretTool({ "lookup", "service", service1, "account", "openai-api-key" }).output,
        updated.toUtf8());
    // Saving a second time must replace the item; a second item with the same attributes would
    // make the count 2.
    EXPECT_EQ(storedItems(service1, QStringLiteral("openai-api-key")).size(), 1);

    // An empty secret is still a stored item: read() returns an optional that holds an empty
    // string, which differs from the nullopt of a missing item.
    store.save(QString(), Account::openAIKey);
    EXPECT_EQ(store.read(Account::openAIKey), QString());

    store.remove(Account::openAIKey);
    EXPECT_FALSE(store.contains(Account::openAIKey));
    EXPECT_EQ(store.read(Account::openAIKey), std::nullopt);
    EXPECT_NO_THROW(store.remove(Account::openAIKey));
}

// The login collection is the session's default: locked with the session, never synchronised.
TEST_F(LibsecretKeychainTest, AsynchronousCallsSaveReadAndDelete)
{
    // Each task is finished before the next begins, so every step sees the outcome of the one
    // before.
    const KeychainStore store(service1);
    test::finish(store.saveAsync(QStringLiteral("sk-async"), Account::openAIKey), answerDeadline);
    EXPECT_TRUE(test::finish(store.containsAsync(Account::openAIKey), answerDeadline));
    EXPECT_EQ(test::finish(store.readAsync(Account::openAIKey), answerDeadline),
        QStringLiteral("sk-async"));
    EXPECT_EQ(storedItems(service1, QStringLiteral("openai-api-key")).size(), 1);
    test::finish(store.removeAsync(Account::openAIKey), answerDeadline);
    EXPECT_FALSE(test::finish(store.containsAsync(Account::openAIKey), answerDeadline));
    EXPECT_EQ(test::finish(store.readAsync(Account::openAIKey), answerDeadline), std::nullopt);
}

// Ties the item to its collection through its object path, which lies below the path of the
// collection.
TEST_F(LibsecretKeychainTest, ANewItemIsKeptInTheLoginCollection)
{
    KeychainStore(service1).save(QStringLiteral("sk-login"), Account::openAIKey);
    const auto collection = defaultCollectionPath();
    EXPECT_EQ(collection, QStringLiteral("/org/freedesktop/secrets/collection/login"));
    const auto items = storedItems(service1, QStringLiteral("openai-api-key"));
    ASSERT_EQ(items.size(), 1);
    // The added slash makes the match end at a whole path element: an item below a collection
    // named login2 would otherwise pass as well.
    EXPECT_THAT(items[0].path.toStdString(), StartsWith((collection + '/').toStdString()));
}

// Fills three of the four pairs of service and account. The fourth, deviceToken under service2,
// must stay absent, which shows that both parts take part in the lookup.
TEST_F(LibsecretKeychainTest, ServicesAndAccountsAreKeptApart)
{
    KeychainStore(service1).save(QStringLiteral("sk-one"), Account::openAIKey);
    KeychainStore(service1).save(QStringLiteral("token-one"), Account::deviceToken);
    KeychainStore(service2).save(QStringLiteral("sk-two"), Account::openAIKey);

    EXPECT_EQ(KeychainStore(service1).read(Account::openAIKey), QStringLiteral("sk-one"));
    EXPECT_EQ(KeychainStore(service1).read(Account::deviceToken), QStringLiteral("token-one"));
    EXPECT_EQ(KeychainStore(service2).read(Account::openAIKey), QStringLiteral("sk-two"));
    EXPECT_FALSE(KeychainStore(service2).contains(Account::deviceToken));

    // Removing must be as narrow as reading: the same account under the other service keeps its
    // value.
    KeychainStore(service2).remove(Account::openAIKey);
    EXPECT_EQ(KeychainStore(service1).read(Account::openAIKey), QStringLiteral("sk-one"));
}

// The item carries an attribute the store doesn't know, note=kept. The store must still find it by
// service and account, and saving must change the secret while label and extra attribute stay.
TEST_F(LibsecretKeychainTest, AnItemStoredBySecretToolIsReadAndUpdatedInPlace)
{
    storeWithSecretTool("sk-from-shell", { "note", "kept" });
    const KeychainStore store(service1);
    EXPECT_TRUE(store.contains(Account::openAIKey));
    EXPECT_EQ(store.read(Account::openAIKey), QStringLiteral("sk-from-shell"));

    store.save(QStringLiteral("sk-replaced"), Account::openAIKey);
    const auto items = storedItems(service1, QStringLiteral("openai-api-key"));
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].label, QStringLiteral("Stored from the shell"));
    EXPECT_EQ(items[0].attributes.value(QStringLiteral("note")), QStringLiteral("kept"));
    EXPECT_EQ(store.read(Account::openAIKey), QStringLiteral("sk-replaced"));
}

TEST_F(LibsecretKeychainTest, AnItemThatIsNotUtf8IsDataCorrupted)
{
    // The bytes 0xff and 0xfe can't occur in UTF-8, so the secret can't be turned into text
    // without loss.
    storeWithSecretTool(QByteArray("sk-\xff\xfe-\xc0\xaf"));
    const KeychainStore store(service1);
    // The item does exist, so contains() answers true even though read() can't deliver its text.
    EXPECT_TRUE(store.contains(Account::openAIKey));
    try {
        (void)store.read(Account::openAIKey);
        // Reached only if read() returns. An exception of another type passes the catch below and
        // GoogleTest reports it as a failure.
        ADD_FAILURE() << "read did not throw";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.kind(), Failure::Kind::dataCorrupted);
        EXPECT_EQ(failure.localizedDescription(),
            QStringLiteral("The stored key is unreadable. Enter it again."));
    }
}

// The probe is a process of its own because it needs a different bus address from the one the test
// process runs with.
TEST(KeychainWithoutSecretService, ContainsIsFalseAndEveryOtherOperationFails)
{
    QTemporaryDir scratch;
    auto environment = QProcessEnvironment::systemEnvironment();
    // Nothing creates this socket in the fresh directory, so connecting to the bus must fail.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
        QStringLiteral("unix:path=") + scratch.filePath(QStringLiteral("no-bus")));
    const auto probe = test::binaryPath(QStringLiteral("tests/keychain_probe"));
    const auto service = QStringLiteral("com.tolmarin.brenvik");
    // The probe is expected to exit with 0 even when the operation fails; the failure shows in
    // what it prints.
    const auto run = [&](const QStringList& operation) {
        const auto result = runProcess(probe, QStringList { service } + operation, {}, environment);
        EXPECT_EQ(result.exitCode, 0);
        return QString::fromUtf8(result.output);
    };

    // contains has no failure to report here: an unreachable keyring counts as holding nothing.
    EXPECT_EQ(run({ "contains" }), QStringLiteral("false"));
    for (const auto& operation :
        { QStringList { "read" }, QStringList { "save", "sk-new" }, QStringList { "remove" } }) {
        const auto output = run(operation);
        // The system's message names the missing bus, so it is there and not "?".
        EXPECT_THAT(
            output.toStdString(), StartsWith("failure: Could not access the keyring. (-25291: "))
            << operation.join(' ').toStdString();
        EXPECT_TRUE(output.endsWith(QLatin1Char(')')));
        EXPECT_FALSE(output.endsWith(QStringLiteral(": ?)"))) << output.toStdString();
    }
}

// A private session with a keyring of its own whose login collection is locked after an item was
// stored: nothing may prompt to unlock it, and each operation answers at once.
TEST(KeychainWithLockedCollection, ContainsIsFalseAndEveryOtherOperationFails)
{
    // Runtime directory, data directory and bus are all new, so locking the collection below
    // touches no keyring but the one created here.
    QTemporaryDir scratch;
    QDir(scratch.path()).mkpath(QStringLiteral("runtime"));
    // A runtime directory is meant to be open to its owner alone, and programs may refuse one that
    // others can enter.
    QFile::setPermissions(scratch.filePath(QStringLiteral("runtime")),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    auto environment = QProcessEnvironment::systemEnvironment();
    // The outer session's keyring must stay out of reach: it serves the other tests.
    environment.remove(QStringLiteral("GNOME_KEYRING_CONTROL"));
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    environment.insert(
        QStringLiteral("XDG_RUNTIME_DIR"), scratch.filePath(QStringLiteral("runtime")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), scratch.filePath(QStringLiteral("data")));
    // The first contains runs before the lock and proves that the item is there, so the later
    // false comes from locking. Each echo ends one answer with a line break, and $op stays
    // unquoted so that 'save sk-new' splits into two arguments.
    const auto script = QStringLiteral(
        "eval \"$(printf test | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)\"\n"
        "printf sk-locked | secret-tool store --label=locked service \"$1\" account "
        "openai-api-key\n"
        "\"$2\" \"$1\" contains; echo\n"
        "dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets "
        "org.freedesktop.Secret.Service.Lock "
        "array:objpath:/org/freedesktop/secrets/collection/login >/dev/null\n"
        "for op in contains read 'save sk-new' remove; do \"$2\" \"$1\" $op; echo; done\n");
    // The words after the script become its parameters: sh is $0, the service name $1 and the
    // probe's path $2.
    const auto result = runProcess(QStringLiteral("dbus-run-session"),
        { "--", "sh", "-c", script, "sh", "com.tolmarin.brenvik",
            test::binaryPath(QStringLiteral("tests/keychain_probe")) },
        {}, environment);
    ASSERT_EQ(result.exitCode, 0);
    const auto locked = QStringLiteral(
        "failure: Could not access the keyring. (-25308: The default collection is locked)");
    // Five answers give six parts: true before the lock, false for contains after it, three
    // failures for read, save and remove, and the empty part behind the last line break.
    EXPECT_EQ(QString::fromUtf8(result.output).split(QLatin1Char('\n')),
        (QStringList { "true", "false", locked, locked, locked, "" }));
}

namespace {

// Turns a thrown Failure into a value that can be checked once all calls are done; success leaves
// the optional empty. The reference is written when the call ends, so its target must outlive the
// task.
QCoro::Task<> afterStoreAnswered(QCoro::Task<> call, std::optional<Failure>& failure)
{
    try {
        co_await std::move(call);
    } catch (const Failure& thrown) {
        failure = thrown;
    }
}

} // namespace

// A keyring that is stopped (hung, busy, waiting on a prompt) fails every call after the bound,
// with the main thread free all along; what the late calls would have changed stays as it was.
TEST(KeychainWithStoppedKeyring, EveryCallFailsWithinTheBoundAndChangesNothing)
{
    test::StoppableKeyring keyring;
    ASSERT_TRUE(keyring.isReady());
    const KeychainStore store(QStringLiteral("com.tolmarin.brenvik"));
    // Saved while the keyring still answers, so that a late save or remove would have something to
    // change.
    store.save(QStringLiteral("sk-kept"), Account::openAIKey);

    keyring.stop();
    test::MainThreadPulse pulse;
    // Declared before the calls and so destroyed after them: the tasks hold references into this
    // array.
    std::array<std::optional<Failure>, 4> failures;
    std::vector<test::Watched<void>> calls;
    // The lambda drops the result to get the Task<> that afterStoreAnswered takes. Its closure is
    // gone when the answer comes, so the body may use its captures only up to the co_await.
    calls.emplace_back(afterStoreAnswered(
        [&]() -> QCoro::Task<> { (void)co_await store.containsAsync(Account::openAIKey); }(),
        failures[0]));
    calls.emplace_back(afterStoreAnswered(
        [&]() -> QCoro::Task<> { (void)co_await store.readAsync(Account::openAIKey); }(),
        failures[1]));
    calls.emplace_back(afterStoreAnswered(
        store.saveAsync(QStringLiteral("sk-late"), Account::openAIKey), failures[2]));
    calls.emplace_back(afterStoreAnswered(store.removeAsync(Account::openAIKey), failures[3]));
    // All four calls are already under way here, so their waits overlap instead of adding up.
    for (auto& call : calls)
        EXPECT_TRUE(call.waitUntilDone(answerDeadline));
    // A call that blocked the main thread until the bound would leave a gap at least that long.
    // The tick count shows that the pulse ran at all.
    EXPECT_LT(pulse.longestGapMs(), KeychainStore::answerBound.count());
    EXPECT_GT(pulse.ticks(), 0);
    // containsAsync is held to this as well: a keyring that doesn't answer in time is a failure,
    // not a false.
    for (const auto& failure : failures) {
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->kind(), Failure::Kind::unhandled);
        EXPECT_EQ(failure->status(), -25291);
        EXPECT_TRUE(failure->localizedDescription().endsWith(
            QStringLiteral(" (-25291: Timeout was reached)")))
            << failure->localizedDescription().toStdString();
    }

    keyring.resume();
    // The resumed keyring may still get to the abandoned save and remove. Asking twice gives a
    // late change another chance to show.
    for (int round = 0; round < 2; ++round) {
        EXPECT_TRUE(test::finish(store.containsAsync(Account::openAIKey), answerDeadline));
        EXPECT_EQ(test::finish(store.readAsync(Account::openAIKey), answerDeadline),
            QStringLiteral("sk-kept"));
    }
}
