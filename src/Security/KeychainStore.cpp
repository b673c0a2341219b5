#include "Security/KeychainStore.h"

#include "Platform/Secrets/LibsecretStore.h"
#include "Platform/Secrets/SecretStoreBackend.h"
#include "Support/Localized.h"

#include <QFutureWatcher>
#include <QStringDecoder>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <mutex>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>

namespace quendle {

namespace {

// The token is also read from request tasks, which need not run on the main thread.
std::mutex backendMutex;
std::shared_ptr<SecretStoreBackend> installedBackend;

std::shared_ptr<SecretStoreBackend> backend()
{
    const std::lock_guard lock(backendMutex);
    if (!installedBackend)
        installedBackend = std::make_shared<LibsecretStore>();
    return installedBackend;
}

// Strict: any byte sequence that is not UTF-8 fails, a cut-off one at the end included, and a
// leading byte-order mark stays part of the value, so what was saved reads back unchanged.
std::optional<QString> decodedUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8,
        QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

bool containsItem(const SecretItemId& item, const CancelToken& abandoned)
{
    return backend()->find(item, abandoned).isSuccess();
}

void saveItem(const SecretItemId& item, const QString& value, const CancelToken& abandoned)
{
    const auto bytes = value.toUtf8();
    const auto store = backend();
    const auto updated = store->update(item, bytes, abandoned);
    if (updated.isSuccess() || abandoned.isCancelled())
        return;
    if (updated.code != SecretStatus::itemNotFound)
        throw KeychainStore::Failure::unhandled(updated.code, updated.message);
    const auto added = store->add(item, bytes, abandoned);
    if (!added.isSuccess())
        throw KeychainStore::Failure::unhandled(added.code, added.message);
}

std::optional<QString> readItem(const SecretItemId& item, const CancelToken& abandoned)
{
    const auto data = backend()->copyData(item, abandoned);
    if (data.status.code == SecretStatus::itemNotFound)
        return std::nullopt;
    if (!data.status.isSuccess())
        throw KeychainStore::Failure::unhandled(data.status.code, data.status.message);
    if (!data.bytes)
        throw KeychainStore::Failure::dataCorrupted();
    auto text = decodedUtf8(*data.bytes);
    if (!text)
        throw KeychainStore::Failure::dataCorrupted();
    return text;
}

void removeItem(const SecretItemId& item, const CancelToken& abandoned)
{
    const auto status = backend()->remove(item, abandoned);
    if (!status.isSuccess() && status.code != SecretStatus::itemNotFound)
        throw KeychainStore::Failure::unhandled(status.code, status.message);
}

// One thread of its own, so a store that hangs never holds up the rest of the program's
// background work, and the calls reach the store in the order they were made: a removal is
// never overtaken by the save that follows it. Never destroyed: a call still waiting on the bus
// must not hold up the exit.
QThreadPool& storeThreads()
{
    static QThreadPool* const pool = [] {
        auto* threads = new QThreadPool;
        threads->setMaxThreadCount(1);
        return threads;
    }();
    return *pool;
}

// What a call that returns nothing gives back.
struct Done { };

template <typename Result> struct Answer {
    std::optional<Result> value;
    std::exception_ptr error;
};

// Cancels when the waiting coroutine ends, however it ends: nobody waits any longer.
struct Abandonment {
    CancelSource source;
    ~Abandonment() { source.cancel(); }
};

// Runs `call` on the store's thread and waits for it, without blocking, for at most the bound.
template <typename Result, typename Call> QCoro::Task<Result> bounded(Call call)
{
    Abandonment abandonment;
    QFutureWatcher<Answer<Result>> watcher;
    watcher.setFuture(QtConcurrent::run(
        &storeThreads(), [call = std::move(call), abandoned = abandonment.source.token()] {
            Answer<Result> answer;
            if (abandoned.isCancelled())
                return answer;
            try {
                answer.value = call(abandoned);
            } catch (...) {
                answer.error = std::current_exception();
            }
            return answer;
        }));
    if (!watcher.future().isFinished())
        co_await qCoro(&watcher, &QFutureWatcherBase::finished, KeychainStore::answerBound);
    if (!watcher.future().isFinished()) {
        const auto timedOut = SecretStatus::timedOut();
        throw KeychainStore::Failure::unhandled(timedOut.code, timedOut.message);
    }
    auto answer = watcher.future().result();
    if (answer.error)
        std::rethrow_exception(answer.error);
    co_return std::move(*answer.value);
}

} // namespace

KeychainStore::Failure KeychainStore::Failure::unhandled(
    qint32 status, std::optional<QString> systemMessage)
{
    Failure failure;
    failure.m_kind = Kind::unhandled;
    failure.m_status = status;
    failure.m_systemMessage = std::move(systemMessage);
    return failure;
}

KeychainStore::Failure KeychainStore::Failure::dataCorrupted()
{
    return Failure();
}

QString KeychainStore::Failure::localizedDescription() const
{
    if (m_kind == Kind::dataCorrupted)
        return localized("The stored key is unreadable. Enter it again.");
    const auto message
        = m_systemMessage && !m_systemMessage->isEmpty() ? *m_systemMessage : QStringLiteral("?");
    return localized("Could not access the keyring.")
        + QStringLiteral(" (%1: %2)").arg(m_status).arg(message);
}

QString KeychainStore::defaultService()
{
    return QStringLiteral("com.tolmarin.brenvik");
}

KeychainStore::KeychainStore(QString service)
    : m_service(std::move(service))
{
}

bool KeychainStore::contains(Account account) const
{
    return containsItem({ m_service, account.rawValue() }, CancelToken());
}

void KeychainStore::save(const QString& value, Account account) const
{
    saveItem({ m_service, account.rawValue() }, value, CancelToken());
}

std::optional<QString> KeychainStore::read(Account account) const
{
    return readItem({ m_service, account.rawValue() }, CancelToken());
}

void KeychainStore::remove(Account account) const
{
    removeItem({ m_service, account.rawValue() }, CancelToken());
}

// The item is built before the first suspension, as the store may be a temporary of the
// caller, and each call is made before it is awaited: GCC 12 destroys the class-type arguments
// of an awaited call twice.
QCoro::Task<bool> KeychainStore::containsAsync(Account account) const
{
    const SecretItemId item { m_service, account.rawValue() };
    auto call = bounded<bool>(
        [item](const CancelToken& abandoned) { return containsItem(item, abandoned); });
    co_return co_await std::move(call);
}

QCoro::Task<std::optional<QString>> KeychainStore::readAsync(Account account) const
{
    const SecretItemId item { m_service, account.rawValue() };
    auto call = bounded<std::optional<QString>>(
        [item](const CancelToken& abandoned) { return readItem(item, abandoned); });
    co_return co_await std::move(call);
}

QCoro::Task<void> KeychainStore::saveAsync(QString value, Account account) const
{
    const SecretItemId item { m_service, account.rawValue() };
    auto call = bounded<Done>([item, value](const CancelToken& abandoned) {
        saveItem(item, value, abandoned);
        return Done();
    });
    co_await std::move(call);
}

QCoro::Task<void> KeychainStore::removeAsync(Account account) const
{
    const SecretItemId item { m_service, account.rawValue() };
    auto call = bounded<Done>([item](const CancelToken& abandoned) {
        removeItem(item, abandoned);
        return Done();
    });
    co_await std::move(call);
}

void KeychainStore::setBackend(std::shared_ptr<SecretStoreBackend> backend)
{
    const std::lock_guard lock(backendMutex);
    installedBackend = std::move(backend);
}

} // namespace quendle
