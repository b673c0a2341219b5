#include "fakes/FakeSecretStore.h"

#include "Security/KeychainStore.h"

namespace quendle::test {

std::optional<SecretStatus> FakeSecretStore::forcedStatus() const
{
    if (m_failure)
        return m_failure;
    if (m_locked)
        return SecretStatus { SecretStatus::locked, QStringLiteral("The collection is locked") };
    return std::nullopt;
}

SecretStatus FakeSecretStore::find(const SecretItemId& item)
{
    if (const auto forced = forcedStatus())
        return *forced;
    return m_items.contains(keyOf(item)) ? SecretStatus::ok() : SecretStatus::notFound();
}

SecretData FakeSecretStore::copyData(const SecretItemId& item)
{
    if (const auto forced = forcedStatus())
        return { *forced, std::nullopt };
    const auto found = m_items.constFind(keyOf(item));
    if (found == m_items.constEnd())
        return { SecretStatus::notFound(), std::nullopt };
    return { SecretStatus::ok(), *found };
}

SecretStatus FakeSecretStore::update(const SecretItemId& item, const QByteArray& secret)
{
    ++m_updates;
    if (const auto forced = forcedStatus())
        return *forced;
    const auto found = m_items.find(keyOf(item));
    if (found == m_items.end())
        return SecretStatus::notFound();
    *found = secret;
    return SecretStatus::ok();
}

SecretStatus FakeSecretStore::add(const SecretItemId& item, const QByteArray& secret)
{
    ++m_adds;
    if (const auto forced = forcedStatus())
        return *forced;
    m_items.insert(keyOf(item), secret);
    return SecretStatus::ok();
}

SecretStatus FakeSecretStore::remove(const SecretItemId& item)
{
    if (const auto forced = forcedStatus())
        return *forced;
    return m_items.remove(keyOf(item)) > 0 ? SecretStatus::ok() : SecretStatus::notFound();
}

void FakeSecretStore::failWith(qint32 status, std::optional<QString> message)
{
    m_failure = SecretStatus { status, std::move(message) };
}

void FakeSecretStore::setLocked(bool locked)
{
    m_locked = locked;
}

void FakeSecretStore::succeed()
{
    m_failure.reset();
    m_locked = false;
}

void FakeSecretStore::storeRaw(
    const QString& service, const QString& account, const QByteArray& bytes)
{
    m_items.insert({ service, account }, bytes);
}

std::optional<QByteArray> FakeSecretStore::bytes(
    const QString& service, const QString& account) const
{
    const auto found = m_items.constFind({ service, account });
    if (found == m_items.constEnd())
        return std::nullopt;
    return *found;
}

ScopedFakeSecretStore::ScopedFakeSecretStore()
    : m_store(std::make_shared<FakeSecretStore>())
{
    KeychainStore::setBackend(m_store);
}

ScopedFakeSecretStore::~ScopedFakeSecretStore()
{
    KeychainStore::setBackend(nullptr);
}

} // namespace quendle::test
