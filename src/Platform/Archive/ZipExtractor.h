#pragma once

#include "Support/DescribedError.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace quendle {

// Unpacks a zip archive that came from outside, so that nothing lands outside the folder it
// is unpacked into: absolute names, ".." and entries through a link are refused, and so are
// links that point out of the folder or nowhere, and anything but files, folders and links.
// A file is unpacked whole or not at all: a damaged entry, a write that failed (a full disk)
// or fewer bytes than the entry's header declares refuse the archive.
class ZipExtractor {
public:
    struct Limits {
        qint64 maxEntries = 20'000;
        qint64 maxBytes = qint64(2) << 30; // unpacked, whatever the archive claims
    };

    // Why an archive was not unpacked (whole or at all).
    class Failure final : public DescribedError {
    public:
        using DescribedError::DescribedError;
    };

    // Unpacks the archive's bytes (the very bytes whose signature was checked) into
    // `destination`, a folder it creates; throws Failure. What was unpacked before a failure
    // stays for the caller to remove.
    static void extract(const QByteArray& archive, const QString& destination, Limits limits);
    static void extract(const QByteArray& archive, const QString& destination)
    {
        extract(archive, destination, Limits {});
    }

    // What the archive's directory says its entries unpack to, before anything is unpacked.
    struct Declared {
        qint64 bytes = 0; // the sizes of its files, added up
        qint64 entries = 0;
    };
    // Throws Failure when the archive's directory cannot be read.
    static Declared declaredSize(const QByteArray& archive);
};

} // namespace quendle
