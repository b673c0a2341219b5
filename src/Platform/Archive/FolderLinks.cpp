#include "FolderLinks.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace quendle {

std::optional<FolderLinks::Stray> FolderLinks::firstStray(const QString& folder)
{
    const QString root = QFileInfo(folder).canonicalFilePath();
    QDirIterator walk(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QFileInfo item(walk.next());
        if (!item.isSymLink())
            continue;
        const QString resolved = item.canonicalFilePath();
        const QString name = QDir(root).relativeFilePath(item.filePath());
        if (resolved.isEmpty())
            return Stray { name, QStringLiteral("a link to nothing") };
        if (resolved != root && !resolved.startsWith(root + u'/'))
            return Stray { name, QStringLiteral("a link out of the folder") };
    }
    return std::nullopt;
}

} // namespace quendle
