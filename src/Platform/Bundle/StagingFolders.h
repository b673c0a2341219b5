#pragma once

#include <QString>
#include <QStringList>

namespace quendle {

// The folders an update is staged in: beside the bundle, so on its volume, and named after it,
// so that what an installation cut short (a quit, a crash) leaves behind is found again.
class StagingFolders {
public:
    // The template for a new staging folder of the bundle; "XXXXXX" stands for what makes it
    // unique.
    static QString nameTemplate(const QString& bundlePath);
    struct Swept {
        QStringList removed;
        QStringList failed; // this user's, but not (wholly) removable
    };

    // Removes one staging folder whole, also folders in it that its owner may not write (an
    // unpacked archive may hold them); links are never followed. True when it is gone.
    static bool remove(const QString& folder);

    // Removes the staging folders beside the bundle that this user owns, but the `spared` ones.
    // A link of that name, another user's folder and every other entry stay.
    static Swept sweep(const QString& bundlePath, const QStringList& spared = {});
};

} // namespace quendle
