#include "support/UpdateFixtures.h"

#include "support/FinishTask.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <archive.h>
#include <archive_entry.h>
#include <openssl/evp.h>
#include <stdexcept>
#include <sys/stat.h>

namespace quendle::test {

namespace {

void writeFile(const QString& path, const QByteArray& content, QFile::Permissions permissions)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        throw std::runtime_error("cannot write " + path.toStdString());
    file.close();
    // The umask limits the mode a new file gets; setting it afterwards gives the wanted one
    // whatever the umask.
    file.setPermissions(permissions);
}

// libarchive's write callback: `buffer` is the QByteArray given to archive_write_open2(), and the
// return value says how many bytes were taken.
la_ssize_t appendTo(archive*, void* buffer, const void* data, size_t size)
{
    static_cast<QByteArray*>(buffer)->append(static_cast<const char*>(data), qsizetype(size));
    return la_ssize_t(size);
}

EVP_PKEY* key(void* raw)
{
    return static_cast<EVP_PKEY*>(raw);
}

} // namespace

QByteArray manifestJson(const QString& build, const QString& identifier)
{
    // Both texts go in as they are, so they must hold no quote or backslash. The two-argument
    // arg() fills both places in one pass, so a "%2" within the identifier stays untouched.
    return QStringLiteral(R"({"identifier":"%1","version":"2.0","build":"%2"})")
        .arg(identifier, build)
        .toUtf8();
}

void writeBundle(const QString& path, const QString& build, const QByteArray& executable,
    const QString& identifier)
{
    // As an install leaves them, whatever the umask of the test.
    const auto folderPermissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
        | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    QDir().mkpath(QDir(path).filePath(QStringLiteral("bin")));
    QFile::setPermissions(path, folderPermissions);
    QFile::setPermissions(QDir(path).filePath(QStringLiteral("bin")), folderPermissions);
    writeFile(QDir(path).filePath(QStringLiteral("manifest.json")), manifestJson(build, identifier),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    writeFile(QDir(path).filePath(QStringLiteral("bin/quendle")), executable,
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
            | QFile::ReadOther | QFile::ExeOther);
}

std::map<QString, QByteArray> snapshot(const QString& folder)
{
    std::map<QString, QByteArray> entries;
    // QDir::System brings in broken links too; links to folders are listed but not entered.
    QDirIterator walk(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QFileInfo item(walk.next());
        struct stat status { };
        // lstat looks at a link itself, not its target. A 0644 file holding "hi" is recorded as
        // "100644 hi", a 0755 folder as "40755 ".
        lstat(QFile::encodeName(item.filePath()).constData(), &status);
        QByteArray description = QByteArray::number(status.st_mode, 8) + ' ';
        // Links are tested first, because isFile() follows them to the target.
        if (item.isSymLink())
            description += item.symLinkTarget().toUtf8();
        else if (item.isFile()) {
            QFile file(item.filePath());
            file.open(QIODevice::ReadOnly);
            description += file.readAll();
        }
        entries[QDir(folder).relativeFilePath(item.filePath())] = description;
    }
    return entries;
}

ZipBuilder& ZipBuilder::file(const QString& name, const QByteArray& content, int permissions)
{
    m_entries.append({ Entry::Kind::file, name, content, permissions });
    return *this;
}

ZipBuilder& ZipBuilder::folder(const QString& name, int permissions)
{
    m_entries.append({ Entry::Kind::folder, name, {}, permissions });
    return *this;
}

ZipBuilder& ZipBuilder::link(const QString& name, const QString& target)
{
    m_entries.append({ Entry::Kind::link, name, target.toUtf8(), 0777 });
    return *this;
}

ZipBuilder& ZipBuilder::tree(const QString& root, const QString& prefix)
{
    // Folders get no entries of their own, so an empty one leaves no trace in the archive.
    QDirIterator walk(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        QFile content(path);
        content.open(QIODevice::ReadOnly);
        const int permissions = QFileInfo(path).isExecutable() ? 0755 : 0644;
        // With the prefix "app", bin/quendle under the root becomes "app/bin/quendle".
        file(prefix + u'/' + QDir(root).relativeFilePath(path), content.readAll(), permissions);
    }
    return *this;
}

QByteArray ZipBuilder::bytes() const
{
    archive* writer = archive_write_new();
    archive_write_set_format_zip(writer);
    // Without this libarchive may pad the last block, and the buffer would run past the zip's end.
    archive_write_set_bytes_in_last_block(writer, 1);
    QByteArray buffer;
    archive_write_open2(writer, &buffer, nullptr, appendTo, nullptr, nullptr);
    for (const Entry& item : m_entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname_utf8(entry, item.name.toUtf8().constData());
        switch (item.kind) {
        case Entry::Kind::file:
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_size(entry, item.content.size());
            break;
        case Entry::Kind::folder:
            archive_entry_set_filetype(entry, AE_IFDIR);
            break;
        case Entry::Kind::link:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink_utf8(entry, item.content.constData());
            break;
        }
        archive_entry_set_perm(entry, mode_t(item.permissions));
        archive_write_header(writer, entry);
        // A folder has no data, and a link's target already sits in its entry.
        if (item.kind == Entry::Kind::file)
            archive_write_data(writer, item.content.constData(), size_t(item.content.size()));
        archive_entry_free(entry);
    }
    // Closing writes the zip's central directory through appendTo(), so the buffer is not complete
    // before this.
    archive_write_close(writer);
    archive_write_free(writer);
    return buffer;
}

SigningKey::SigningKey()
    : m_key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"))
{
    if (!m_key)
        throw std::runtime_error("cannot make an Ed25519 key");
}

SigningKey::~SigningKey()
{
    EVP_PKEY_free(key(m_key));
}

QByteArray SigningKey::publicKey() const
{
    QByteArray raw(32, '\0');
    size_t size = size_t(raw.size());
    // `size` goes in as the room in the buffer; a raw Ed25519 public key fills exactly 32 bytes.
    EVP_PKEY_get_raw_public_key(key(m_key), reinterpret_cast<unsigned char*>(raw.data()), &size);
    return raw;
}

QByteArray SigningKey::sign(const QByteArray& message) const
{
    QByteArray signature(64, '\0');
    size_t size = size_t(signature.size());
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    // Ed25519 hashes the message itself, so no digest may be named and the whole message goes in
    // with one call.
    EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key(m_key));
    EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &size,
        reinterpret_cast<const unsigned char*>(message.constData()), size_t(message.size()));
    EVP_MD_CTX_free(context);
    return signature;
}

QByteArray SigningKey::signatureFile(const QByteArray& message) const
{
    // 64 signature bytes make 88 Base64 characters, 89 bytes with the newline.
    return sign(message).toBase64() + '\n';
}

ToolRun runTool(const QString& program, const QStringList& arguments, const QString& folder)
{
    QProcess tool;
    tool.setWorkingDirectory(folder);
    tool.start(program, arguments);
    ToolRun run;
    if (!tool.waitForFinished(4 * generousDeadlineMs)) {
        tool.kill();
        tool.waitForFinished();
        run.errors = program.toLocal8Bit() + " did not end in time\n";
    } else {
        run.succeeded = tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    }
    run.output = tool.readAllStandardOutput();
    run.errors += tool.readAllStandardError();
    return run;
}

ToolRun installBuildInto(const QString& prefix)
{
    return runTool(QStringLiteral("cmake"),
        { QStringLiteral("--install"), QStringLiteral(QUENDLE_BINARY_DIR),
            QStringLiteral("--prefix"), prefix });
}

QByteArray signatureByOpenssl(const QString& keyFile, const QByteArray& archive)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("update.zip"));
    writeFile(path, archive, QFile::ReadOwner | QFile::WriteOwner);
    const ToolRun openssl = runTool(QStringLiteral("bash"),
        { QStringLiteral("-c"),
            QStringLiteral("set -o pipefail; openssl pkeyutl -sign -rawin -inkey \"$1\" -in \"$2\" "
                           "| base64 -w0"),
            QStringLiteral("sign"), keyFile, path });
    if (!openssl.succeeded)
        throw std::runtime_error("openssl could not sign: " + openssl.errors.toStdString());
    return openssl.output;
}

} // namespace quendle::test
