#pragma once

#include "Platform/Secrets/SecretStoreBackend.h"

#include <QMap>
#include <QPair>
#include <QSet>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace quendle::test {

// An in-memory secret store. It can be told to fail every call with a status, to behave as a
// locked store, to hold bytes that are not UTF-8, or to hang as a stopped store does until it is
// let go. Calls may come from any thread. Install it with `ScopedFakeSecretStore`.
class FakeSecretStore final : public SecretStoreBackend {
public:
    SecretStatus find(const SecretItemId& item, const CancelToken& abandoned) override;
    SecretData copyData(const SecretItemId& item, const CancelToken& abandoned) override;
    SecretStatus update(
        const SecretItemId& item, const QByteArray& secret, const CancelToken& abandoned) override;
    SecretStatus add(
        const SecretItemId& item, const QByteArray& secret, const CancelToken& abandoned) override;
    SecretStatus remove(const SecretItemId& item, const CancelToken& abandoned) override;

    // Every later call answers this status (with its message) until `succeed()`.
    void failWith(qint32 status, std::optional<QString> message = std::nullopt);
    void setLocked(bool locked);
    void succeed();
    // Every later call waits (without an answer) until `letGo()` or until its caller abandons
    // it; an abandoned call then ends without touching anything, as the real store's calls do.
    void hang();
    void letGo();
    // Calls that have begun waiting since `hang()`, and those waiting now.
    int hangingCalls() const;
    int waitingCalls() const;
    // The threads every call so far ran on.
    QSet<Qt::HANDLE> callingThreads() const;
    // Stores raw bytes, bypassing any encoding: how a foreign or damaged item looks.
    void storeRaw(const QString& service, const QString& account, const QByteArray& bytes);

    std::optional<QByteArray> bytes(const QString& service, const QString& account) const;
    int itemCount() const;
    int addCount() const;
    int updateCount() const;

private:
    using Key = QPair<QString, QString>;
    static Key keyOf(const SecretItemId& item) { return { item.service, item.account }; }
    // Waits while hung; false when the caller gave up meanwhile.
    bool admit(std::unique_lock<std::mutex>& lock, const CancelToken& abandoned);
    std::optional<SecretStatus> forcedStatus() const;

    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_hung = false;
    int m_hanging = 0;
    int m_waiting = 0;
    QSet<Qt::HANDLE> m_threads;
    QMap<Key, QByteArray> m_items;
    std::optional<SecretStatus> m_failure;
    bool m_locked = false;
    int m_adds = 0;
    int m_updates = 0;
};

// Installs a fresh fake as the store of every KeychainStore and puts the desktop's back when
// the scope ends.
class ScopedFakeSecretStore {
public:
    ScopedFakeSecretStore();
    ~ScopedFakeSecretStore();
    FakeSecretStore& operator*() { return *m_store; }
    FakeSecretStore* operator->() { return m_store.get(); }

private:
    std::shared_ptr<FakeSecretStore> m_store;
};

} // namespace quendle::test
