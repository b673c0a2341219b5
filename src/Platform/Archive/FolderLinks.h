#pragma once

#include <QString>
#include <optional>

namespace quendle {

// The links under a folder as the file system resolves them, so that a chain of links that
// each stay inside cannot lead out either.
class FolderLinks {
public:
    struct Stray {
        QString name; // relative to the folder
        QString why;
    };

    // The first link under `folder` that leads out of it or to nothing; nothing when every
    // link stays inside.
    static std::optional<Stray> firstStray(const QString& folder);
};

} // namespace quendle
