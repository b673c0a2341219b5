#include "StagingFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <unistd.h>

namespace quendle {

namespace {

const QString uniquePart = QStringLiteral("XXXXXX");

bool isOwnFolder(const QFileInfo& entry)
{
    return !entry.isSymLink() && entry.isDir() && entry.ownerId() == geteuid();
}

// An unpacked archive may hold folders without write permission, whose entries could not be
// removed otherwise; links are never followed.
void grantOwnerAccess(const QString& folder)
{
    QFile::setPermissions(folder,
        QFile::permissions(folder) | QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QFileInfoList inside = QDir(folder).entryInfoList(
        QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : inside) {
        if (!entry.isSymLink())
            grantOwnerAccess(entry.filePath());
    }
}

} // namespace

QString StagingFolders::nameTemplate(const QString& bundlePath)
{
    const QFileInfo bundle(bundlePath);
    return QDir(bundle.absolutePath())
        .filePath(u'.' + bundle.fileName() + QStringLiteral("-update-") + uniquePart);
}

bool StagingFolders::remove(const QString& folder)
{
    if (!QFileInfo::exists(folder))
        return true;
    grantOwnerAccess(folder);
    return QDir(folder).removeRecursively();
}

StagingFolders::Swept StagingFolders::sweep(const QString& bundlePath, const QStringList& spared)
{
    const QFileInfo bundle(bundlePath);
    const QString name = QFileInfo(nameTemplate(bundlePath)).fileName();
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(name.chopped(uniquePart.size()))
        + QStringLiteral("[A-Za-z0-9]{%1}").arg(uniquePart.size())));
    Swept swept;
    const QFileInfoList beside
        = QDir(bundle.absolutePath())
              .entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : beside) {
        if (!pattern.match(entry.fileName()).hasMatch() || !isOwnFolder(entry)
            || spared.contains(entry.absoluteFilePath()))
            continue;
        (remove(entry.filePath()) ? swept.removed : swept.failed) << entry.filePath();
    }
    return swept;
}

} // namespace quendle
