#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <array>
#include <optional>

namespace quendle {

class JsonReader;

// The service's answer to GET /v1/account. Kept in memory only.
struct AccountStatus {
    struct MonthlyUsage {
        qint64 secondsUsed = 0;
        QDateTime resetsAt;
        bool operator==(const MonthlyUsage&) const = default;
    };

    struct Transcription {
        class Mode {
        public:
            enum Value { cloud, onDevice };
            constexpr Mode(Value value)
                : m_value(value)
            {
            }
            constexpr operator Value() const { return m_value; }
            static const std::array<Mode, 2>& allCases();
            static std::optional<Mode> fromRaw(const QString& raw);
            QString rawValue() const; // "cloud", "on_device"

        private:
            Value m_value;
        };

        Mode mode = Mode::cloud;
        std::optional<QDateTime> until;
        bool prepareOnDevice = false;
        bool operator==(const Transcription&) const = default;
    };

    QString email;
    std::optional<MonthlyUsage> monthlyUsage;
    std::optional<Transcription> transcription;

    bool operator==(const AccountStatus&) const = default;

    // Strict: any required key missing or of another type fails the whole status.
    static std::optional<AccountStatus> decode(const JsonReader& reader);
    static std::optional<AccountStatus> decode(const QByteArray& body);

    // The end of the on-device period the status names, when its mode is on-device.
    std::optional<QDateTime> onDeviceUntil() const;
};

} // namespace quendle
