#include "AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quendle {

namespace {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// After the rename the new name lives in the folder's own data; without this a crash can
// bring back the old file, or none. A folder that cannot be flushed changes nothing then.
void flushFolder(const QString& folder)
{
    const int descriptor
        = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    ::fsync(descriptor);
    ::close(descriptor);
}

} // namespace

std::optional<QByteArray> AtomicFile::read(const QString& path, qint64 maxBytes)
{
    // Without O_NONBLOCK opening a FIFO waits for a writer, possibly for ever.
    const int descriptor
        = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        if (errno == ENOENT)
            return std::nullopt;
        throw Failure(systemReason(errno));
    }
    QFile file;
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        throw Failure(file.errorString());
    }
    struct stat info { };
    if (::fstat(descriptor, &info) != 0)
        throw Failure(systemReason(errno));
    if (!S_ISREG(info.st_mode))
        throw Failure(QStringLiteral("not a regular file"));
    const QString tooLarge = QStringLiteral("larger than %1 bytes").arg(maxBytes);
    if (info.st_size > maxBytes)
        throw Failure(tooLarge);
    // The size it has, and one byte more for a file that grows while it is read, which may then
    // go on up to one byte past the bound.
    QByteArray contents = file.read(info.st_size + 1);
    if (contents.size() > info.st_size)
        contents += file.read(maxBytes + 1 - contents.size());
    if (file.error() != QFileDevice::NoError)
        throw Failure(file.errorString());
    if (contents.size() > maxBytes)
        throw Failure(tooLarge);
    return contents;
}

void AtomicFile::replace(const QString& path, const QByteArray& contents)
{
    QSaveFile file(path);
    // Never in place, where a failed write would leave half a file.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        throw Failure(file.errorString());
    // The write fills Qt's buffer and the flush hands it to the system, which says only then
    // that the disk is full; commit() would rename the short file over the old one all the same.
    // Whatever throws leaves the temporary file to QSaveFile, which removes it uncommitted.
    const qint64 written = file.write(contents);
    if (written != contents.size() || !file.flush())
        throw Failure(file.error() != QFileDevice::NoError
                ? file.errorString()
                : QStringLiteral("wrote %1 of %2 bytes").arg(written).arg(contents.size()));
    // Some file systems find out that the disk is full only when the data go to it.
    if (::fsync(file.handle()) != 0)
        throw Failure(systemReason(errno));
    if (!file.commit())
        throw Failure(file.errorString());
    // Through a link the file lives where the link leads.
    flushFolder(QFileInfo(path).canonicalPath());
}

} // namespace quendle
