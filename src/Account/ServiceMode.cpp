#include "ServiceMode.h"

#include "Platform/Defaults/UserDefaults.h"
#include "Security/KeychainStore.h"
#include "Support/Log.h"

namespace quendle {

const QString ServiceMode::storageKey = QStringLiteral("serviceMode");

ServiceMode ServiceMode::current()
{
    const std::optional<QString> stored = UserDefaults::standard().string(storageKey);
    const std::optional<ServiceMode> mode = stored ? fromRaw(*stored) : std::nullopt;
    return mode.value_or(service);
}

void ServiceMode::store(ServiceMode mode)
{
    UserDefaults::standard().setString(storageKey, mode.rawValue());
}

void ServiceMode::adoptExistingKeyHolders(const KeychainStore& keychain)
{
    if (UserDefaults::standard().contains(storageKey))
        return;
    if (!keychain.contains(KeychainStore::Account::openAIKey))
        return;
    store(ownKey);
    appLog().log(QStringLiteral("existing OpenAI key found: staying in own-key mode"));
}

} // namespace quendle
