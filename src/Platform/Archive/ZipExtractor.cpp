#include "ZipExtractor.h"

#include "Platform/Archive/FolderLinks.h"

#include <QDir>
#include <QFileInfo>
#include <archive.h>
#include <archive_entry.h>
#include <cstring>
#include <limits>
#include <memory>

namespace quendle {

namespace {

using Failure = ZipExtractor::Failure;

struct ReaderFree {
    void operator()(archive* reader) const { archive_read_free(reader); }
};
struct WriterFree {
    void operator()(archive* writer) const { archive_write_free(writer); }
};

QString reason(archive* handle)
{
    // libarchive returns null when it has recorded no error text.
    const char* text = archive_error_string(handle);
    return text ? QString::fromLocal8Bit(text) : QStringLiteral("unknown error");
}

// The disk writer keeps the system's reason ("No space left on device") apart from its text.
QString diskReason(archive* writer)
{
    const int error = archive_errno(writer);
    if (error <= 0)
        return reason(writer);
    return reason(writer) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
}

[[noreturn]] void refuse(const QString& name, const QString& why)
{
    throw Failure(QStringLiteral("refused entry \"%1\": %2").arg(name, why));
}

// How many folders below the top `path` reaches, read as written; negative once it climbs out.
int depthOf(const QStringList& segments, int start)
{
    // From start 1, "../a" goes 0, 1 and is accepted, while "../../a" reaches -1 and stops there,
    // even though later segments would climb back up.
    int depth = start;
    for (const QString& segment : segments) {
        if (segment == QLatin1String(".."))
            --depth;
        else if (!segment.isEmpty() && segment != QLatin1String("."))
            ++depth;
        if (depth < 0)
            return -1;
    }
    return depth;
}

void checkEntry(archive_entry* entry, const QString& name)
{
    // An undecodable name arrives here as empty and is refused too.
    if (name.isEmpty() || name.startsWith(u'/'))
        refuse(name, QStringLiteral("absolute or empty name"));
    const QStringList segments = name.split(u'/');
    if (segments.contains(QLatin1String("..")))
        refuse(name, QStringLiteral("\"..\" in the name"));
    const mode_t type = archive_entry_filetype(entry);
    if (type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK)
        refuse(name, QStringLiteral("neither a file, a folder nor a link"));
    if (archive_entry_hardlink(entry))
        refuse(name, QStringLiteral("a hard link"));
    // A link's target counts from the folder that holds it. For "a/b/link" that depth is 2, so
    // "../../c" stays inside (1, 0, 1) and "../../../c" is refused.
    if (type == AE_IFLNK) {
        const QString target = QString::fromUtf8(archive_entry_symlink_utf8(entry));
        const int parentDepth = int(segments.size()) - 1;
        if (target.isEmpty() || target.startsWith(u'/')
            || depthOf(target.split(u'/'), parentDepth) < 0)
            refuse(name, QStringLiteral("a link out of the folder"));
    }
}

// libarchive reports a damaged entry (a wrong size or checksum) and a failed write (a full
// disk) only as warnings, and then leaves the file at the size its header declared, the rest
// of it zeros: anything but a plain success is a failure. Returns the bytes that went into the
// file, as the writer counts them.
qint64 copyData(archive* reader, archive* writer, const QString& name, qint64& total, qint64 max)
{
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    qint64 written = 0;
    for (;;) {
        const int status = archive_read_data_block(reader, &block, &size, &offset);
        if (status == ARCHIVE_EOF)
            return written;
        if (status != ARCHIVE_OK)
            throw Failure(QStringLiteral("cannot read \"%1\": %2").arg(name, reason(reader)));
        total += qint64(size);
        if (total > max)
            throw Failure(QStringLiteral("the archive unpacks to more than %1 bytes").arg(max));
        // A zip entry's data come in one run: a gap would be a hole the file never had.
        if (offset != written)
            throw Failure(QStringLiteral("cannot read \"%1\": its data skip from byte %2 to %3")
                              .arg(name)
                              .arg(written)
                              .arg(offset));
        // The writer answers how many bytes it took: no more than the header declared.
        const la_ssize_t taken = archive_write_data(writer, block, size);
        if (taken < 0)
            throw Failure(QStringLiteral("cannot write \"%1\": %2").arg(name, diskReason(writer)));
        written += taken;
        if (size_t(taken) != size)
            throw Failure(QStringLiteral("cannot write \"%1\": it holds more than the %2 bytes "
                                         "its header declares")
                              .arg(name)
                              .arg(written));
    }
}

void checkSize(archive_entry* entry, const QString& name, qint64 written)
{
    if (archive_entry_size_is_set(entry) && written != archive_entry_size(entry))
        throw Failure(QStringLiteral("\"%1\" unpacked to %2 of %3 bytes")
                          .arg(name)
                          .arg(written)
                          .arg(archive_entry_size(entry)));
}

} // namespace

void ZipExtractor::extract(const QByteArray& bytes, const QString& destination, Limits limits)
{
    if (!QDir().mkdir(destination))
        throw Failure(QStringLiteral("cannot create %1").arg(destination));
    // The secure flags refuse a path through any link, so the folder's own is resolved first.
    const QString root = QFileInfo(destination).canonicalFilePath();
    const std::unique_ptr<archive, ReaderFree> reader(archive_read_new());
    archive_read_support_format_zip(reader.get());
    if (archive_read_open_memory(reader.get(), bytes.constData(), size_t(bytes.size()))
        != ARCHIVE_OK)
        throw Failure(QStringLiteral("cannot open the archive: %1").arg(reason(reader.get())));
    const std::unique_ptr<archive, WriterFree> writer(archive_write_disk_new());
    archive_write_disk_set_options(writer.get(),
        ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT
            | ARCHIVE_EXTRACT_NO_OVERWRITE);
    qint64 entries = 0;
    qint64 total = 0;
    for (;;) {
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF)
            break;
        if (status < ARCHIVE_WARN)
            throw Failure(QStringLiteral("cannot read the archive: %1").arg(reason(reader.get())));
        if (++entries > limits.maxEntries)
            throw Failure(
                QStringLiteral("the archive holds more than %1 entries").arg(limits.maxEntries));
        const char* raw = archive_entry_pathname_utf8(entry);
        const QString name = raw ? QString::fromUtf8(raw) : QString();
        checkEntry(entry, name);
        // Only the permission bits people set; never set-user or set-group bits.
        archive_entry_set_perm(entry, archive_entry_perm(entry) & 0755);
        archive_entry_set_pathname_utf8(entry, (root + u'/' + name).toUtf8().constData());
        if (archive_write_header(writer.get(), entry) != ARCHIVE_OK)
            throw Failure(
                QStringLiteral("cannot unpack \"%1\": %2").arg(name, diskReason(writer.get())));
        if (archive_entry_filetype(entry) == AE_IFREG)
            checkSize(
                entry, name, copyData(reader.get(), writer.get(), name, total, limits.maxBytes));
        if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK)
            throw Failure(
                QStringLiteral("cannot unpack \"%1\": %2").arg(name, diskReason(writer.get())));
    }
    // Links are checked once everything is there, as the file system resolves them.
    if (const std::optional<FolderLinks::Stray> stray = FolderLinks::firstStray(root))
        refuse(stray->name, stray->why);
}

// The central directory, as the seekable reader reads it, holds every entry's size; nothing is
// decompressed.
ZipExtractor::Declared ZipExtractor::declaredSize(const QByteArray& bytes)
{
    const std::unique_ptr<archive, ReaderFree> reader(archive_read_new());
    archive_read_support_format_zip_seekable(reader.get());
    if (archive_read_open_memory(reader.get(), bytes.constData(), size_t(bytes.size()))
        != ARCHIVE_OK)
        throw Failure(QStringLiteral("cannot open the archive: %1").arg(reason(reader.get())));
    Declared declared;
    for (;;) {
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF)
            return declared;
        if (status < ARCHIVE_WARN)
            throw Failure(QStringLiteral("cannot read the archive: %1").arg(reason(reader.get())));
        ++declared.entries;
        const qint64 size = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : 0;
        declared.bytes = size > std::numeric_limits<qint64>::max() - declared.bytes
            ? std::numeric_limits<qint64>::max()
            : declared.bytes + std::max<qint64>(size, 0);
    }
}

} // namespace quendle
