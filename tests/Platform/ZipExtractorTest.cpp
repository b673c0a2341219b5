#include "Platform/Archive/ZipExtractor.h"

#include "support/UpdateFixtures.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quendle;
using quendle::test::ZipBuilder;

namespace {

class ZipExtractorTest : public ::testing::Test {
protected:
    // One level below the temporary root, so that an entry climbing out by one folder lands where
    // the test can look for it: "a/../../outside" would end up at root/outside.
    QString destination() const { return root.filePath(QStringLiteral("unpacked")); }

    // Unpacks and says why it refused, or nothing.
    std::optional<QString> refusal(const ZipBuilder& zip, ZipExtractor::Limits limits = {})
    {
        // Every call starts without a destination folder, so nothing left by an earlier case can
        // help or hinder the next.
        QDir(destination()).removeRecursively();
        try {
            ZipExtractor::extract(zip.bytes(), destination(), limits);
        } catch (const ZipExtractor::Failure& failure) {
            return failure.localizedDescription();
        }
        return std::nullopt;
    }

    QTemporaryDir root;
};

TEST_F(ZipExtractorTest, UnpacksFilesFoldersAndLinksInsideTheFolder)
{
    // The modes ask for more than may be granted: 04755 carries the set-user bit, and 0666 lets
    // everyone write. The second link contains ".." but resolves to share/notes.txt, still inside
    // the folder, so ".." in a link target is not refused in itself.
    const ZipBuilder zip
        = ZipBuilder()
              .folder(QStringLiteral("Quendle"))
              .file(QStringLiteral("Quendle/bin/quendle"), "program", 04755)
              .file(QStringLiteral("Quendle/share/notes.txt"), "notes", 0666)
              .link(QStringLiteral("Quendle/bin/q"), QStringLiteral("quendle"))
              .link(QStringLiteral("Quendle/notes"), QStringLiteral("bin/../share/notes.txt"));
    ASSERT_EQ(refusal(zip), std::nullopt);
    const QString bundle = destination() + QStringLiteral("/Quendle");
    QFile program(bundle + QStringLiteral("/bin/quendle"));
    ASSERT_TRUE(program.open(QIODevice::ReadOnly));
    EXPECT_EQ(program.readAll(), "program");
    EXPECT_TRUE(QFileInfo(program).isExecutable());
    // Never set-user bits, never writable by others.
    EXPECT_FALSE(program.permissions() & QFile::WriteOther);
    EXPECT_EQ(QFileInfo(bundle + QStringLiteral("/bin/quendle")).permissions()
            & (QFile::WriteGroup | QFile::WriteOther),
        QFile::Permissions());
    EXPECT_FALSE(
        QFileInfo(bundle + QStringLiteral("/share/notes.txt")).permissions() & QFile::WriteOther);
    EXPECT_EQ(QFileInfo(bundle + QStringLiteral("/notes")).canonicalFilePath(),
        QFileInfo(bundle + QStringLiteral("/share/notes.txt")).canonicalFilePath());
}

TEST_F(ZipExtractorTest, RefusesWhatWouldLeaveTheFolderOrExceedTheLimits)
{
    const QString outside = root.filePath(QStringLiteral("outside"));
    struct Case {
        const char* what;
        ZipBuilder zip;
        ZipExtractor::Limits limits;
        const char* reason;
    };
    const ZipExtractor::Limits none;
    // In the chain case "a/here" points at "a" itself. Read as plain text, "../here/../.." from
    // a/b goes to a, a/here, a and then the destination. Followed on disk, "here" is already a, so
    // the two steps up end at the root above the destination. The limits are the entry count, then
    // the bytes unpacked: 5000 bytes exceed 4096 though one entry is within 10.
    const Case cases[] = {
        { "a traversal entry", ZipBuilder().file(QStringLiteral("a/../../outside"), "x"), none,
            "\"..\" in the name" },
        { "an absolute entry", ZipBuilder().file(outside, "x"), none, "absolute or empty name" },
        { "an absolute link", ZipBuilder().link(QStringLiteral("etc"), QStringLiteral("/etc")),
            none, "a link out of the folder" },
        { "a link that climbs out",
            ZipBuilder().link(QStringLiteral("a/b"), QStringLiteral("../../outside")), none,
            "a link out of the folder" },
        // Each link stays inside when read alone; followed one after the other they lead out.
        { "a chain of links that leads out",
            ZipBuilder()
                .link(QStringLiteral("a/here"), QStringLiteral("."))
                .link(QStringLiteral("a/b/up"), QStringLiteral("../here/../.."))
                .folder(QStringLiteral("a/b")),
            none, "a link" },
        { "a file written through a link",
            ZipBuilder()
                .link(QStringLiteral("a"), QStringLiteral("."))
                .file(QStringLiteral("a/file"), "x"),
            none, "cannot unpack \"a/file\"" },
        { "a link to nothing", ZipBuilder().link(QStringLiteral("gone"), QStringLiteral("missing")),
            none, "a link to nothing" },
        { "too many entries",
            ZipBuilder()
                .file(QStringLiteral("1"), "x")
                .file(QStringLiteral("2"), "x")
                .file(QStringLiteral("3"), "x"),
            { 2, 1000 }, "more than 2 entries" },
        { "too many bytes unpacked",
            ZipBuilder().file(QStringLiteral("big"), QByteArray(5000, 'x')), { 10, 4096 },
            "more than 4096 bytes" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<QString> reason = refusal(c.zip, c.limits);
        ASSERT_TRUE(reason);
        EXPECT_TRUE(reason->contains(QLatin1String(c.reason))) << reason->toStdString();
        // Checked after every refusal, since an extractor that wrote first and refused later would
        // still give the right reason.
        EXPECT_FALSE(QFileInfo::exists(outside));
    }
}

// The archive with a 32-bit field of its first entry set to `value`, `offset` bytes into the
// first record that starts with `signature`.
QByteArray patched(QByteArray zip, const char* signature, int offset, quint32 value)
{
    const qsizetype record = zip.indexOf(QByteArray(signature, 4));
    if (record < 0)
        return {};
    for (int i = 0; i < 4; ++i)
        zip[record + offset + i] = char((value >> (8 * i)) & 0xff);
    return zip;
}

const char* const localHeader = "PK\x03\x04";
const char* const centralRecord = "PK\x01\x02";

quint32 crc32Of(const QByteArray& data)
{
    quint32 crc = 0xffffffff;
    for (const char byte : data) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

// A zip archive of one stored file whose zip64 sizes say that it unpacks to `declared` bytes,
// while it holds `data`.
QByteArray zip64WithOneFile(const QByteArray& name, const QByteArray& data, quint64 declared)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    const auto zip64Sizes = [&] {
        out << quint16(0x0001) << quint16(16) << quint64(declared) << quint64(data.size());
    };
    const quint32 crc = crc32Of(data);
    // The local header: version 4.5, no flags, stored, no time, the sizes in the zip64 field.
    out << quint32(0x04034b50) << quint16(45) << quint16(0) << quint16(0) << quint32(0) << crc
        << quint32(0xffffffff) << quint32(0xffffffff) << quint16(name.size()) << quint16(20);
    out.writeRawData(name.constData(), int(name.size()));
    zip64Sizes();
    out.writeRawData(data.constData(), int(data.size()));
    const auto centralStart = quint32(bytes.size());
    out << quint32(0x02014b50) << quint16(0x0300 | 45) << quint16(45) << quint16(0) << quint16(0)
        << quint32(0) << crc << quint32(0xffffffff) << quint32(0xffffffff) << quint16(name.size())
        << quint16(20) << quint16(0) << quint16(0) << quint16(0) << quint32(0100644u << 16)
        << quint32(0);
    out.writeRawData(name.constData(), int(name.size()));
    zip64Sizes();
    const auto centralSize = quint32(bytes.size()) - centralStart;
    out << quint32(0x06054b50) << quint16(0) << quint16(0) << quint16(1) << quint16(1)
        << centralSize << centralStart << quint16(0);
    return bytes;
}

// Whatever the archive says of an entry, a file is unpacked whole or not at all: libarchive
// reports a damaged entry only as a warning, and leaves the file at the size it was declared.
TEST_F(ZipExtractorTest, RefusesAnEntryThatDoesNotUnpackWhole)
{
    const QByteArray zip
        = ZipBuilder().file(QStringLiteral("bin/quendle"), QByteArray(3000, 'q'), 0755).bytes();
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    const Case cases[] = {
        { "sizes larger than the data",
            patched(patched(zip, localHeader, 22, 3100), centralRecord, 24, 3100) },
        { "a wrong checksum", patched(zip, centralRecord, 16, 0x12345678) },
        { "sizes smaller than the data",
            zip64WithOneFile("bin/quendle", QByteArray(3000, 'q'), 2900) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.bytes.isEmpty());
        QDir(destination()).removeRecursively();
        try {
            ZipExtractor::extract(c.bytes, destination());
            QFile file(destination() + QStringLiteral("/bin/quendle"));
            file.open(QIODevice::ReadOnly);
            ADD_FAILURE() << "unpacked " << file.size() << " bytes, " << file.readAll().count('\0')
                          << " of them zero";
        } catch (const ZipExtractor::Failure& failure) {
            EXPECT_TRUE(failure.localizedDescription().contains(QLatin1String("\"bin/quendle\"")))
                << failure.localizedDescription().toStdString();
        }
    }
}

// libarchive's reader compares an entry's bytes with its header only in their low 32 bits: a
// file that says it is 4 GiB larger than it is unpacks without a word, as a sparse file of the
// declared size. The count of what was written is the one check that refuses it.
TEST_F(ZipExtractorTest, RefusesAFileThatUnpacksToLessThanItsHeaderDeclares)
{
    const QByteArray data(3000, 'q');
    const quint64 declared = (quint64(1) << 32) + quint64(data.size());
    const QByteArray zip = zip64WithOneFile("bin/quendle", data, declared);
    QDir(destination()).removeRecursively();
    try {
        ZipExtractor::extract(zip, destination());
        ADD_FAILURE() << "unpacked to "
                      << QFileInfo(destination() + QStringLiteral("/bin/quendle")).size()
                      << " bytes";
    } catch (const ZipExtractor::Failure& failure) {
        EXPECT_EQ(failure.localizedDescription(),
            QStringLiteral("\"bin/quendle\" unpacked to 3000 of %1 bytes").arg(declared));
    }
    // The same archive with the size it really has unpacks.
    QDir(destination()).removeRecursively();
    ZipExtractor::extract(zip64WithOneFile("bin/quendle", data, data.size()), destination());
    QFile unpacked(destination() + QStringLiteral("/bin/quendle"));
    ASSERT_TRUE(unpacked.open(QIODevice::ReadOnly));
    EXPECT_EQ(unpacked.readAll(), data);
}

TEST_F(ZipExtractorTest, RefusesBytesThatAreNoZipArchive)
{
    // The bytes start with PK, as zip records do, so a check of those two letters alone would not
    // pass this test.
    EXPECT_THROW(
        ZipExtractor::extract("PK but not a zip archive", destination()), ZipExtractor::Failure);
}

} // namespace
