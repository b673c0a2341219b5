#pragma once

#include "Support/DescribedError.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace quendle {

// A file that the program keeps for the user (its settings, its autostart entry), which the
// user or another program may also have written or replaced by something odd.
class AtomicFile {
public:
    // Why a file could not be read or written, in the system's words.
    class Failure final : public DescribedError {
    public:
        using DescribedError::DescribedError;
    };

    // The contents of a regular file of at most `maxBytes` bytes; none when nothing is at the
    // path. Never blocks and never reads past the bound: a FIFO, a device, a folder or a larger
    // file throws Failure, as does a file that cannot be opened.
    static std::optional<QByteArray> read(const QString& path, qint64 maxBytes);

    // Replaces the file with `contents` as a whole: written beside it, flushed to the disk and
    // renamed over it. When anything fails (a full disk, a folder that is not writable) the old
    // file stays as it was and Failure says why.
    static void replace(const QString& path, const QByteArray& contents);
};

} // namespace quendle
