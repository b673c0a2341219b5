#pragma once

#include "Support/Cancellation.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

namespace quendle {

// One stored secret is found by these two attributes alone.
struct SecretItemId {
    QString service;
    QString account;
};

// The outcome of one call to the secret store, as a signed status number and, for a failure,
// the store's own message for it. The numbers are the Keychain's OSStatus values of the
// nearest meaning, so a status reads the same whatever store answered.
struct SecretStatus {
    static constexpr qint32 success = 0;
    static constexpr qint32 itemNotFound = -25300; // errSecItemNotFound
    static constexpr qint32 notAvailable = -25291; // errSecNotAvailable: no store answers
    static constexpr qint32 noDefaultCollection = -25294; // errSecNoSuchKeychain
    static constexpr qint32 locked = -25308; // errSecInteractionNotAllowed: locked, no prompt
    static constexpr qint32 internalError = -26276; // errSecInternalError: anything else

    qint32 code = success;
    std::optional<QString> message;

    bool isSuccess() const { return code == success; }
    static SecretStatus ok() { return {}; }
    static SecretStatus notFound() { return { itemNotFound, std::nullopt }; }
    // What a store that did not answer in time gives: no store answers, in the desktop's words.
    static SecretStatus timedOut();
};

struct SecretData {
    SecretStatus status;
    std::optional<QByteArray> bytes; // set on success when the item carries a secret
};

// The desktop's secret store, reduced to what the program's store of secrets asks of it. Every
// call goes to the store; nothing is cached and nothing may prompt the user: a locked store
// answers `locked`. Calls block and may come from any thread. Once `abandoned` is cancelled the
// caller no longer waits for the answer: the call ends as soon as it can and starts no further
// step, so a late answer changes nothing that was stored.
class SecretStoreBackend {
public:
    virtual ~SecretStoreBackend();

    // Success when a matching item exists and is readable; no secret is fetched.
    virtual SecretStatus find(const SecretItemId& item, const CancelToken& abandoned) = 0;
    virtual SecretData copyData(const SecretItemId& item, const CancelToken& abandoned) = 0;
    // Replaces the secret of every matching item and nothing else; `itemNotFound` when none.
    virtual SecretStatus update(
        const SecretItemId& item, const QByteArray& secret, const CancelToken& abandoned)
        = 0;
    // A new item in the store's default collection: kept only on this device and readable
    // only while the user's session has it unlocked.
    virtual SecretStatus add(
        const SecretItemId& item, const QByteArray& secret, const CancelToken& abandoned)
        = 0;
    // Deletes every matching item; `itemNotFound` when there was none.
    virtual SecretStatus remove(const SecretItemId& item, const CancelToken& abandoned) = 0;
};

} // namespace quendle
