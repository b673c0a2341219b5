#include "ServiceMode.h"

#include "Platform/Defaults/UserDefaults.h"
#include "Security/KeychainStore.h"
#include "Support/Log.h"

namespace quendle {

const QString ServiceMode::storageKey = QStringLiteral("serviceMode");

ServiceMode ServiceMode::current()
{
    // A missing value and one that fromRaw does not recognise both give service mode.
    const std::optional<QString> stored = UserDefaults::standard().string(storageKey);
    const std::optional<ServiceMode> mode = stored ? fromRaw(*stored) : std::nullopt;
    return mode.value_or(service);
}

void ServiceMode::store(ServiceMode mode)
{
    UserDefaults::standard().setString(storageKey, mode.rawValue());
}

QCoro::Task<> ServiceMode::adoptExistingKeyHolders(KeychainStore keychain)
{
    std::optional<bool> holdsKey;
    while (!holdsKey) {
        // A mode the user chose while the keyring was being asked stays.
        if (UserDefaults::standard().contains(storageKey))
            co_return;
        // Only a store that did not answer in time fails this call. Asked again, the question
        // waits behind the one it left unanswered and is answered as soon as the store is back.
        try {
            holdsKey = co_await keychain.containsAsync(KeychainStore::Account::openAIKey);
        } catch (const KeychainStore::Failure&) {
        }
    }
    if (!*holdsKey || UserDefaults::standard().contains(storageKey))
        co_return;
    store(ownKey);
    appLog().log(QStringLiteral("existing OpenAI key found: staying in own-key mode"));
}

} // namespace quendle
