#pragma once

#include "Support/Error.h"
#include "Support/RawValue.h"

#include <QString>
#include <memory>
#include <optional>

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
            Account, { openAIKey, "openai-api-key" }, { deviceToken, "device-token" })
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

    // The Secret Service through libsecret by default; tests install a fake. Null restores it.
    static void setBackend(std::shared_ptr<SecretStoreBackend> backend);

private:
    QString m_service;
};

} // namespace quendle
