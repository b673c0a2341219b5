#include "ServiceMode.h"

#include "Platform/Defaults/UserDefaults.h"
#include "Security/KeychainStore.h"
#include "Support/Log.h"
#include "Support/TaskHandle.h"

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

QCoro::Task<> ServiceMode::adoptExistingKeyHolders(KeychainStore keychain)
{
    if (UserDefaults::standard().contains(storageKey))
        co_return;
    bool holdsKey = false;
    try {
        holdsKey = co_await keychain.containsAsync(KeychainStore::Account::openAIKey);
    } catch (const KeychainStore::Failure&) {
        // Only a store that did not answer in time fails this call. It is asked again as soon as
        // it answers another one, such as the launch's second look for a sign-in, so that the
        // mode is settled by the time a person dictates.
        KeychainStore::whenNextAnswered([keychain] {
            TaskHandle::start(
                [keychain](CancelToken) { return adoptExistingKeyHolders(keychain); });
        });
        co_return;
    }
    // A mode the user chose while the keyring was being asked stays.
    if (!holdsKey || UserDefaults::standard().contains(storageKey))
        co_return;
    store(ownKey);
    appLog().log(QStringLiteral("existing OpenAI key found: staying in own-key mode"));
}

} // namespace quendle
