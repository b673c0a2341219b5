#pragma once

#include "Support/Error.h"
#include "Support/RawValue.h"

#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace quendle {

class SecretStoreBackend;

// The program's two secrets as items of the desktop's Secret Service, identified by service
// and account. No cache: every call asks the store.
class KeychainStore {
public:
    class Account {
    public:
        enum Value { openAIKey, deviceToken };
        QUENDLE_RAW_VALUE_ENUM(
            Account, { openAIKey, u"openai-api-key" }, { deviceToken, u"device-token" })
    };

    class Failure : public Error {
    public:
        enum class Kind { unhandled, dataCorrupted };
        static Failure unhandled(qint32 status, std::optional<QString> systemMessage);
        static Failure dataCorrupted();

        Kind kind() const { return m_kind; }
        qint32 status() const { return m_status; }
        QString localizedDescription() const override;

    private:
        Kind m_kind = Kind::dataCorrupted;
        qint32 m_status = 0;
        std::optional<QString> m_systemMessage;
    };

    static QString defaultService(); // "com.tolmarin.brenvik"
    explicit KeychainStore(QString service = defaultService());

    const QString& service() const { return m_service; }

    bool contains(Account account) const;
    void save(const QString& value, Account account) const; // throws Failure
    std::optional<QString> read(Account account) const; // throws Failure
    void remove(Account account) const; // throws Failure; the platform's delete

    // The same calls, made on a worker thread so the caller's thread never waits on the store;
    // each resumes on the caller's thread, which needs an event loop. A store that has not
    // answered within `answerBound` makes the call throw `Failure::unhandled` with the store's
    // own words for a timeout, never an absent item: a store that is hung or busy is not one
    // without the secret. What the late call had not done by then it never does, so nothing
    // stored is changed after the caller was told it failed. containsAsync throws only then.
    static constexpr std::chrono::milliseconds answerBound { 4000 };
    QCoro::Task<bool> containsAsync(Account account) const;
    QCoro::Task<std::optional<QString>> readAsync(Account account) const;
    QCoro::Task<void> saveAsync(QString value, Account account) const;
    QCoro::Task<void> removeAsync(Account account) const;

    // The Secret Service through libsecret by default; tests install a fake. Null restores it.
    static void setBackend(std::shared_ptr<SecretStoreBackend> backend);

private:
    QString m_service;
};

} // namespace quendle
