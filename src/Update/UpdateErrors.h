#pragma once

#include "Support/DescribedError.h"

#include <QtGlobal>

namespace quendle {

// Failures of a check or an installation; they reach only the log, as the case's name with the
// carried status in parentheses.
class UpdateError final : public Error {
public:
    enum class Kind {
        unzipFailed,
        signature,
        badResponse,
        checksumMismatch,
        noAppInArchive,
        wrongBuild,
        // The archive, its signature or what it unpacks to is larger than an update can be.
        tooLarge
    };
    explicit UpdateError(Kind kind, qint32 status = 0);
    Kind kind() const { return m_kind; }
    // The archive is not the maker's: its checksum or its signature failed.
    bool isRefusal() const;
    QString localizedDescription() const override;

private:
    Kind m_kind;
    qint32 m_status;
};

// A request that got no HTTP answer: no connection, a broken one, or no answer in time.
class UpdateTransportError final : public DescribedError {
public:
    using DescribedError::DescribedError;
};

// A file or process operation that failed, with the system's reason.
class UpdateSystemError final : public DescribedError {
public:
    using DescribedError::DescribedError;
};

// The disk has no room for the update, with the system's reason or the sizes.
class UpdateNoSpaceError final : public DescribedError {
public:
    using DescribedError::DescribedError;
};

} // namespace quendle
