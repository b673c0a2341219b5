#include "Security/KeychainStore.h"

#include "Platform/Secrets/LibsecretStore.h"
#include "Platform/Secrets/SecretStoreBackend.h"
#include "Support/Localized.h"

#include <QStringDecoder>
#include <mutex>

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
    return localized("Could not access the Keychain.")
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
    return backend()->find({ m_service, account.rawValue() }).isSuccess();
}

void KeychainStore::save(const QString& value, Account account) const
{
    const SecretItemId item { m_service, account.rawValue() };
    const auto bytes = value.toUtf8();
    const auto store = backend();
    const auto updated = store->update(item, bytes);
    if (updated.isSuccess())
        return;
    if (updated.code != SecretStatus::itemNotFound)
        throw Failure::unhandled(updated.code, updated.message);
    const auto added = store->add(item, bytes);
    if (!added.isSuccess())
        throw Failure::unhandled(added.code, added.message);
}

std::optional<QString> KeychainStore::read(Account account) const
{
    const auto data = backend()->copyData({ m_service, account.rawValue() });
    if (data.status.code == SecretStatus::itemNotFound)
        return std::nullopt;
    if (!data.status.isSuccess())
        throw Failure::unhandled(data.status.code, data.status.message);
    if (!data.bytes)
        throw Failure::dataCorrupted();
    auto text = decodedUtf8(*data.bytes);
    if (!text)
        throw Failure::dataCorrupted();
    return text;
}

void KeychainStore::remove(Account account) const
{
    const auto status = backend()->remove({ m_service, account.rawValue() });
    if (!status.isSuccess() && status.code != SecretStatus::itemNotFound)
        throw Failure::unhandled(status.code, status.message);
}

void KeychainStore::setBackend(std::shared_ptr<SecretStoreBackend> backend)
{
    const std::lock_guard lock(backendMutex);
    installedBackend = std::move(backend);
}

} // namespace quendle
