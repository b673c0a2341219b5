/*
 * Keeps secrets in a map by service and account, under one mutex, and answers as a test has
 * arranged. The five store calls share a path: lock, pass admit(), which notes the thread and
 * waits while the store hangs, then return a forced status if there is one, and only then use the
 * map. Abandonment therefore wins over a forced status, and a forced status over the content. The
 * other methods arrange these states or read the results, without passing admit().
 */
#include "fakes/FakeSecretStore.h"

#include "Security/KeychainStore.h"

#include <QThread>

namespace quendle::test {

// The caller must hold the mutex. A status from failWith() wins over the locked state when both
// are set.
std::optional<SecretStatus> FakeSecretStore::forcedStatus() const
{
    if (m_failure)
        return m_failure;
    if (m_locked)
        return SecretStatus { SecretStatus::locked, QStringLiteral("The collection is locked") };
    return std::nullopt;
}

// The lock must be held on entry. Each wait releases it, so other calls and letGo() can get in.
// Only letGo() signals the condition, so the wait also wakes every 10 ms to look at the token.
bool FakeSecretStore::admit(std::unique_lock<std::mutex>& lock, const CancelToken& abandoned)
{
    m_threads.insert(QThread::currentThreadId());
    if (m_hung) {
        ++m_hanging;
        ++m_waiting;
        // Like a call on the bus, a waiting call ends once its caller gives up.
        while (m_hung && !abandoned.isCancelled())
            m_released.wait_for(lock, std::chrono::milliseconds(10));
        --m_waiting;
    }
    // This also turns away a call that was abandoned before it arrived, even when nothing hangs.
    return !abandoned.isCancelled();
}

SecretStatus FakeSecretStore::find(const SecretItemId& item, const CancelToken& abandoned)
{
    std::unique_lock lock(m_mutex);
    if (!admit(lock, abandoned))
        return SecretStatus::timedOut();
    if (const auto forced = forcedStatus())
        return *forced;
    return m_items.contains(keyOf(item)) ? SecretStatus::ok() : SecretStatus::notFound();
}

SecretData FakeSecretStore::copyData(const SecretItemId& item, const CancelToken& abandoned)
{
    std::unique_lock lock(m_mutex);
    if (!admit(lock, abandoned))
        return { SecretStatus::timedOut(), std::nullopt };
    if (const auto forced = forcedStatus())
        return { *forced, std::nullopt };
    const auto found = m_items.constFind(keyOf(item));
    if (found == m_items.constEnd())
        return { SecretStatus::notFound(), std::nullopt };
    return { SecretStatus::ok(), *found };
}

SecretStatus FakeSecretStore::update(
    const SecretItemId& item, const QByteArray& secret, const CancelToken& abandoned)
{
    std::unique_lock lock(m_mutex);
    if (!admit(lock, abandoned))
        return SecretStatus::timedOut();
    // Counted before the forced status is looked at, so failed attempts count too; abandoned ones
    // do not.
    ++m_updates;
    if (const auto forced = forcedStatus())
        return *forced;
    // An update does not create a missing item; that takes add().
    const auto found = m_items.find(keyOf(item));
    if (found == m_items.end())
        return SecretStatus::notFound();
    *found = secret;
    return SecretStatus::ok();
}

SecretStatus FakeSecretStore::add(
    const SecretItemId& item, const QByteArray& secret, const CancelToken& abandoned)
{
    std::unique_lock lock(m_mutex);
    if (!admit(lock, abandoned))
        return SecretStatus::timedOut();
    ++m_adds;
    if (const auto forced = forcedStatus())
        return *forced;
    // An item already under this key is replaced, and the answer is still ok.
    m_items.insert(keyOf(item), secret);
    return SecretStatus::ok();
}

SecretStatus FakeSecretStore::remove(const SecretItemId& item, const CancelToken& abandoned)
{
    std::unique_lock lock(m_mutex);
    if (!admit(lock, abandoned))
        return SecretStatus::timedOut();
    if (const auto forced = forcedStatus())
        return *forced;
    return m_items.remove(keyOf(item)) > 0 ? SecretStatus::ok() : SecretStatus::notFound();
}

void FakeSecretStore::failWith(qint32 status, std::optional<QString> message)
{
    const std::lock_guard lock(m_mutex);
    m_failure = SecretStatus { status, std::move(message) };
}

void FakeSecretStore::setLocked(bool locked)
{
    const std::lock_guard lock(m_mutex);
    m_locked = locked;
}

// Lifts the failure and the lock together, but a hung store stays hung until letGo().
void FakeSecretStore::succeed()
{
    const std::lock_guard lock(m_mutex);
    m_failure.reset();
    m_locked = false;
}

// Works even while the store hangs or fails, and leaves the add and update counts alone.
void FakeSecretStore::storeRaw(
    const QString& service, const QString& account, const QByteArray& bytes)
{
    const std::lock_guard lock(m_mutex);
    m_items.insert({ service, account }, bytes);
}

std::optional<QByteArray> FakeSecretStore::bytes(
    const QString& service, const QString& account) const
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_items.constFind({ service, account });
    if (found == m_items.constEnd())
        return std::nullopt;
    return *found;
}

void FakeSecretStore::hang()
{
    const std::lock_guard lock(m_mutex);
    m_hung = true;
    // Only the total restarts. Calls still waiting from an earlier hang will each lower m_waiting
    // themselves, so resetting that would drive it below zero.
    m_hanging = 0;
}

void FakeSecretStore::letGo()
{
    {
        const std::lock_guard lock(m_mutex);
        m_hung = false;
    }
    // Notified after the mutex is released, so woken calls can take it at once.
    m_released.notify_all();
}

int FakeSecretStore::hangingCalls() const
{
    const std::lock_guard lock(m_mutex);
    return m_hanging;
}

int FakeSecretStore::waitingCalls() const
{
    const std::lock_guard lock(m_mutex);
    return m_waiting;
}

QSet<Qt::HANDLE> FakeSecretStore::callingThreads() const
{
    const std::lock_guard lock(m_mutex);
    return m_threads;
}

int FakeSecretStore::itemCount() const
{
    const std::lock_guard lock(m_mutex);
    return static_cast<int>(m_items.size());
}

int FakeSecretStore::addCount() const
{
    const std::lock_guard lock(m_mutex);
    return m_adds;
}

int FakeSecretStore::updateCount() const
{
    const std::lock_guard lock(m_mutex);
    return m_updates;
}

ScopedFakeSecretStore::ScopedFakeSecretStore()
    : m_store(std::make_shared<FakeSecretStore>())
{
    KeychainStore::setBackend(m_store);
}

ScopedFakeSecretStore::~ScopedFakeSecretStore()
{
    // A call still hanging on a store thread would otherwise outlive the test.
    m_store->letGo();
    KeychainStore::setBackend(nullptr);
}

} // namespace quendle::test
