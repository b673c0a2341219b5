#include "ApplicationBundle.h"

#include "Support/JsonReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace quendle {

const QString ApplicationBundle::identifier = QStringLiteral("com.tolmarin.brenvik");
const QString ApplicationBundle::manifestName = QStringLiteral("manifest.json");
const QString ApplicationBundle::executablePath = QStringLiteral("bin/quendle");
const QString ApplicationBundle::folderName = QStringLiteral("Quendle");

namespace {

// Reads errno, so call it directly after the operation that failed.
QString systemReason(const char* what, const QString& path)
{
    return QStringLiteral("%1 %2: %3")
        .arg(QLatin1String(what), path, QString::fromLocal8Bit(std::strerror(errno)));
}

// Writes the file or folder at `path` out to the disk.
bool flush(const QString& path)
{
    const int item
        = open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (item < 0)
        return false;
    const bool flushed = fsync(item) == 0;
    const int error = errno;
    close(item);
    errno = error;
    return flushed;
}

// Everything under the folder and the folder itself, so that no power cut after the swap can
// leave a bundle whose files were never written out.
void flushTree(const QString& folder)
{
    QDirIterator walk(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString item = walk.next();
        // A link is written with the folder that holds it.
        if (walk.fileInfo().isSymLink())
            continue;
        if (!flush(item))
            throw ApplicationBundle::Failure(systemReason("cannot flush", item));
    }
    if (!flush(folder))
        throw ApplicationBundle::Failure(systemReason("cannot flush", folder));
}

bool exchange(const QByteArray& first, const QByteArray& second)
{
    return renameat2(AT_FDCWD, first.constData(), AT_FDCWD, second.constData(), RENAME_EXCHANGE)
        == 0;
}

} // namespace

QString ApplicationBundle::runningPath()
{
    const QDir bin(QCoreApplication::applicationDirPath());
    // Goes one folder up: "/opt/app/bin" gives "/opt/app".
    const QString bundle = QFileInfo(bin.absolutePath()).absolutePath();
    // Canonical paths resolve links, so a program started through a link still matches its bundle.
    if (QFileInfo(QDir(bundle).filePath(executablePath)).canonicalFilePath()
            != QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath()
        || !QFileInfo::exists(QDir(bundle).filePath(manifestName)))
        return {};
    return bundle;
}

std::optional<ApplicationBundle::Manifest> ApplicationBundle::manifest(const QString& bundlePath)
{
    QFile file(QDir(bundlePath).filePath(manifestName));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const std::optional<JsonReader> reader = JsonReader::parseObject(file.readAll());
    if (!reader)
        return std::nullopt;
    const auto identifier = reader->string(QStringLiteral("identifier")).required();
    const auto version = reader->string(QStringLiteral("version")).required();
    const auto build = reader->string(QStringLiteral("build")).required();
    // Only the presence of the three strings is checked; comparing the identifier with the
    // application's own is left to the caller.
    if (!identifier || !version || !build)
        return std::nullopt;
    return Manifest { *identifier, *version, *build };
}

void ApplicationBundle::replace(const QString& bundlePath, const QString& replacement)
{
    flushTree(replacement);
    const QByteArray bundle = QFile::encodeName(bundlePath);
    const QByteArray incoming = QFile::encodeName(replacement);
    if (!exchange(incoming, bundle))
        throw Failure(systemReason("cannot swap", bundlePath));
    // The swap is on the disk once the folder that holds the bundle is, and the old bundle must
    // not go before; when that cannot be made sure, the swap is undone and has failed.
    const QString parent = QFileInfo(bundlePath).absolutePath();
    if (flush(parent))
        return;
    const QString reason = systemReason("cannot flush", parent);
    exchange(incoming, bundle);
    throw Failure(reason);
}

} // namespace quendle
