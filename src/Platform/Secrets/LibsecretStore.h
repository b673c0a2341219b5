#pragma once

#include "Platform/Secrets/SecretStoreBackend.h"

namespace quendle {

// The desktop's Secret Service (GNOME Keyring, KWallet) through libsecret, in its default
// collection. Items are matched by their "service" and "account" attributes alone, whatever
// schema stored them, so one set from the shell with `secret-tool store --label=… service …
// account …` is found too. Nothing is ever unlocked: unlocking prompts, so a locked collection
// or item is reported as `locked` instead. Reads share one connection to the service, and a read
// that fails on it is made again on a new one; each write opens its own. So a service that
// starts, stops or restarts later is seen by the next call.
class LibsecretStore final : public SecretStoreBackend {
public:
    SecretStatus find(const SecretItemId& item, const CancelToken& abandoned) override;
    SecretData copyData(const SecretItemId& item, const CancelToken& abandoned) override;
    SecretStatus update(
        const SecretItemId& item, const QByteArray& secret, const CancelToken& abandoned) override;
    SecretStatus add(
        const SecretItemId& item, const QByteArray& secret, const CancelToken& abandoned) override;
    SecretStatus remove(const SecretItemId& item, const CancelToken& abandoned) override;
};

} // namespace quendle
