#pragma once

#include "Platform/Secrets/SecretStoreBackend.h"

#include <QMap>
#include <QPair>
#include <memory>

namespace quendle::test {

// An in-memory secret store. It can be told to fail every call with a status, to behave as a
// locked store, or to hold bytes that are not UTF-8. Install it with `installFakeSecretStore()`.
class FakeSecretStore final : public SecretStoreBackend {
public:
    SecretStatus find(const SecretItemId& item) override;
    SecretData copyData(const SecretItemId& item) override;
    SecretStatus update(const SecretItemId& item, const QByteArray& secret) override;
    SecretStatus add(const SecretItemId& item, const QByteArray& secret) override;
    SecretStatus remove(const SecretItemId& item) override;

    // Every later call answers this status (with its message) until `succeed()`.
    void failWith(qint32 status, std::optional<QString> message = std::nullopt);
    void setLocked(bool locked);
    void succeed();
    // Stores raw bytes, bypassing any encoding: how a foreign or damaged item looks.
    void storeRaw(const QString& service, const QString& account, const QByteArray& bytes);

    std::optional<QByteArray> bytes(const QString& service, const QString& account) const;
    int itemCount() const { return static_cast<int>(m_items.size()); }
    int addCount() const { return m_adds; }
    int updateCount() const { return m_updates; }

private:
    using Key = QPair<QString, QString>;
    static Key keyOf(const SecretItemId& item) { return { item.service, item.account }; }
    std::optional<SecretStatus> forcedStatus() const;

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
