#pragma once

#include "Support/RawValue.h"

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
            QUENDLE_RAW_VALUE_ENUM(Mode, { cloud, u"cloud" }, { onDevice, u"on_device" })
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
