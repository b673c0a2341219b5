#pragma once

#include "Support/Error.h"

#include <QString>

namespace quendle {

// Why a recording could not start or go on.
class AudioError : public Error {
public:
    enum class Kind {
        engineFailedToStart,
        microphonePermissionDenied,
        noInputDevice,
        unsupportedInputFormat
    };

    // `detail` is the platform's own description, shown untranslated.
    static AudioError engineFailedToStart(QString detail);
    static AudioError microphonePermissionDenied();
    static AudioError noInputDevice();
    static AudioError unsupportedInputFormat();

    Kind kind() const { return m_kind; }
    const QString& detail() const { return m_detail; }
    QString localizedDescription() const override;

private:
    explicit AudioError(Kind kind, QString detail = {});
    Kind m_kind;
    QString m_detail;
};

} // namespace quendle
