#pragma once

#include "Support/DescribedError.h"

#include <QString>
#include <optional>

namespace quendle {

// The folder the program is installed into, which an update replaces as a whole: the
// executable at "bin/quendle" and "manifest.json", which names the application, its version
// and its build. A program started from anywhere else (a build tree) has no bundle.
class ApplicationBundle {
public:
    struct Manifest {
        QString identifier; // "com.tolmarin.brenvik"
        QString version; // the version shown to people
        QString build; // the build number as decimal text
    };

    // A file operation that failed, with the system's reason.
    class Failure final : public DescribedError {
    public:
        using DescribedError::DescribedError;
    };

    // The application's identifier, which a manifest must name.
    static const QString identifier;
    static const QString manifestName;
    static const QString executablePath;
    // The bundle's folder in a release's archive; installed, it may have any name.
    static const QString folderName;

    // The bundle that holds the running executable, or an empty path.
    static QString runningPath();
    // The bundle's manifest: a JSON object whose "identifier", "version" and "build" are
    // strings; anything else is nothing.
    static std::optional<Manifest> manifest(const QString& bundlePath);
    // Swaps `replacement` and the bundle in one step, so the old bundle is then where
    // `replacement` was and no moment passes without a bundle. Every file and folder of
    // `replacement` is on the disk before the swap, and the swap itself when this returns.
    // Throws Failure, the old bundle in place, also on a file system that cannot swap two
    // folders at once.
    static void replace(const QString& bundlePath, const QString& replacement);
};

} // namespace quendle
