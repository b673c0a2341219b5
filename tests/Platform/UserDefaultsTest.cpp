#include "Platform/Defaults/UserDefaults.h"

#include "fakes/CapturingLogSink.h"
#include "support/FinishTask.h"
#include "support/RerunTest.h"
#include "support/SmallVolume.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

using namespace quendle;

namespace {

class UserDefaultsTest : public ::testing::Test {
protected:
    // Neither of the two folders exists at first, so a test that writes through the store without
    // calling replaceFile() also checks that the store makes missing folders.
    QString path() const { return folder.filePath(QStringLiteral("nested/folder/defaults.json")); }

    QByteArray fileContents() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // A missing, unreadable or malformed file gives an empty object too, so comparing with
    // QJsonObject() does not tell these cases from a stored {}.
    QJsonObject fileObject() const { return QJsonDocument::fromJson(fileContents()).object(); }

    // Writes the file the way an editor that replaces files does.
    void replaceFile(const QByteArray& contents) const
    {
        // A test may call this before the store has written anything, and QSaveFile does not make
        // missing folders.
        QDir().mkpath(QFileInfo(path()).absolutePath());
        // QSaveFile fills a temporary file that commit() renames over the old one, which gives the
        // path a new inode. A failed ASSERT leaves only this helper: the calling test is marked as
        // failed but goes on.
        QSaveFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
        ASSERT_TRUE(file.commit());
    }

    // Writes the file in place, keeping its inode.
    void overwriteFile(const QByteArray& contents) const
    {
        // Truncating empties the existing file instead of making a new one. The buffered bytes are
        // flushed when the QFile is destroyed on return, so a caller that sets the file's time
        // must do so after this call.
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(contents);
    }

    QTemporaryDir folder;
};

// The tests run as root, who reads and renames any file: within this scope the calling thread
// obeys file permissions as a user's program does.
class FilePermissionsApply {
public:
    // Both capabilities lie in the first 32-bit word. Only the effective set is reduced: the
    // permitted set keeps them, and without that the destructor could not raise them again.
    // Capabilities belong to a thread, so the object must be destroyed on the thread that made it,
    // and threads that already run are not affected.
    FilePermissionsApply()
    {
        EXPECT_EQ(::syscall(SYS_capget, &m_header, m_saved), 0);
        __user_cap_data_struct reduced[2] = { m_saved[0], m_saved[1] };
        reduced[0].effective &= ~((1U << CAP_DAC_OVERRIDE) | (1U << CAP_DAC_READ_SEARCH));
        EXPECT_EQ(::syscall(SYS_capset, &m_header, reduced), 0);
    }
    ~FilePermissionsApply() { ::syscall(SYS_capset, &m_header, m_saved); }
    // A copy would put the saved capabilities back at its own end, while the first object's scope
    // still counts on their absence.
    FilePermissionsApply(const FilePermissionsApply&) = delete;
    FilePermissionsApply& operator=(const FilePermissionsApply&) = delete;

private:
    // Process id 0 means the calling thread.
    __user_cap_header_struct m_header { _LINUX_CAPABILITY_VERSION_3, 0 };
    // Version 3 of the interface passes 64 capability bits as two structs of 32 bits each, so the
    // kernel reads and writes two elements.
    __user_cap_data_struct m_saved[2] {};
};

// The fallback text keeps a file that cannot be opened apart from one that is empty, so a
// comparison fails with a telling value.
QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(cannot be read)");
}

// The mode is set last, after the contents are written and the file is closed, so it cannot hinder
// the writing itself.
void writeFile(const QString& path, const QByteArray& contents, QFileDevice::Permissions mode)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
    file.close();
    ASSERT_TRUE(file.setPermissions(mode));
}

TEST_F(UserDefaultsTest, EveryTypeRoundTripsThroughTheFile)
{
    // The length is given because the data starts with a zero byte, which would otherwise end it
    // at once. The literal has 17 characters, so 18 takes in its terminating zero as well: zero
    // bytes at both ends and bytes that are not valid UTF-8 must survive.
    const QByteArray bytes("\x00\xff\xfe{\"not\":\"json\"}", 18);
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1797772335123, Qt::UTC);
    // One day and one millisecond before the epoch, 1969-12-30 23:59:59.999 UTC: a negative count
    // must keep its sign and its milliseconds.
    const QDateTime beforeEpoch = QDateTime::fromMSecsSinceEpoch(-86400001, Qt::UTC);
    {
        // The writer is destroyed before the reader is made, so the reader can have the values
        // only from the file.
        UserDefaults writer(path());
        writer.setBool(QStringLiteral("bool"), false);
        writer.setDouble(QStringLiteral("double"), 0.45);
        writer.setString(QStringLiteral("string"), QStringLiteral("Grüße 👍🏽"));
        // A null QString equals an empty one, so the check below accepts either for the second
        // element, but the element itself must not be dropped.
        writer.setStringArray(QStringLiteral("array"), { QStringLiteral("a"), QString() });
        writer.setStringArray(QStringLiteral("emptyArray"), {});
        writer.setData(QStringLiteral("data"), bytes);
        writer.setData(QStringLiteral("emptyData"), {});
        writer.setDate(QStringLiteral("date"), when);
        writer.setDate(QStringLiteral("beforeEpoch"), beforeEpoch);
    }
    const UserDefaults reader(path());
    EXPECT_TRUE(reader.contains(QStringLiteral("bool")));
    // A stored false and an absent key both read as false here; the contains() check before it
    // tells them apart.
    EXPECT_FALSE(reader.boolean(QStringLiteral("bool")));
    EXPECT_EQ(reader.number(QStringLiteral("double")), 0.45);
    EXPECT_EQ(reader.string(QStringLiteral("string")), QStringLiteral("Grüße 👍🏽"));
    EXPECT_EQ(reader.stringArray(QStringLiteral("array")),
        QStringList({ QStringLiteral("a"), QString() }));
    EXPECT_EQ(reader.stringArray(QStringLiteral("emptyArray")), QStringList());
    EXPECT_EQ(reader.data(QStringLiteral("data")), bytes);
    // Empty is not absent: an optional without a value would not equal QByteArray().
    EXPECT_EQ(reader.data(QStringLiteral("emptyData")), QByteArray());
    EXPECT_EQ(reader.date(QStringLiteral("date")), when);
    EXPECT_EQ(reader.date(QStringLiteral("beforeEpoch")), beforeEpoch);
    EXPECT_EQ(reader.object(QStringLiteral("data")).toByteArray(), bytes);
    EXPECT_EQ(reader.object(QStringLiteral("date")).toDateTime(), when);
}

// Pins the format on disk, which files written earlier depend on: bytes become an object with one
// base64 member, "hi" giving "aGk=", and a date becomes an object with its milliseconds since the
// epoch as a number, here 1500.
TEST_F(UserDefaultsTest, DataAndDatesAreStoredInTheirDocumentedShape)
{
    UserDefaults defaults(path());
    defaults.setData(QStringLiteral("data"), QByteArray("hi"));
    defaults.setDate(QStringLiteral("date"), QDateTime::fromMSecsSinceEpoch(1500, Qt::UTC));
    const QJsonObject stored = fileObject();
    EXPECT_EQ(stored.value(QStringLiteral("data")).toObject(),
        QJsonObject({ { QStringLiteral("base64"), QStringLiteral("aGk=") } }));
    EXPECT_EQ(stored.value(QStringLiteral("date")).toObject(),
        QJsonObject({ { QStringLiteral("date"), 1500 } }));
}

TEST_F(UserDefaultsTest, AnAbsentKeyIsAnsweredAsAbsent)
{
    const UserDefaults defaults(path());
    const QString key = QStringLiteral("missing");
    EXPECT_FALSE(defaults.contains(key));
    EXPECT_FALSE(defaults.object(key).isValid());
    EXPECT_EQ(defaults.string(key), std::nullopt);
    // boolean() and doubleValue() have no way to say "absent" and fall back to false and 0; the
    // other typed readers return an empty optional.
    EXPECT_FALSE(defaults.boolean(key));
    EXPECT_EQ(defaults.doubleValue(key), 0);
    EXPECT_EQ(defaults.number(key), std::nullopt);
    EXPECT_EQ(defaults.stringArray(key), std::nullopt);
    EXPECT_EQ(defaults.data(key), std::nullopt);
    EXPECT_EQ(defaults.date(key), std::nullopt);
    EXPECT_FALSE(QFile::exists(path())) << "reading must not create the file";
}

// Two kinds of readers are compared. boolean() and doubleValue() convert: "12" reads as true and
// 12, "YES" as true but 0. The optional readers are strict and give no value when the stored type
// differs.
TEST_F(UserDefaultsTest, TypedReadsOfHandWrittenValues)
{
    replaceFile(R"({
        "true": true, "zero": 0, "two": 2.5, "yes": "YES", "truth": "true", "no": "no",
        "numeral": "12", "zeroNumeral": "0", "array": ["a"], "mixed": ["a", 1], "null": null,
        "badData": {"base64": "!!!"}, "dataWithExtra": {"base64": "aGk=", "x": 1},
        "dateAsString": {"date": "1500"}, "object": {"a": 1}
    })");
    const UserDefaults defaults(path());
    struct Case {
        const char* key;
        bool boolean;
        double doubleValue;
    };
    const Case cases[] = {
        { "true", true, 1 },
        { "zero", false, 0 },
        { "two", true, 2.5 },
        { "yes", true, 0 },
        { "truth", true, 0 },
        { "no", false, 0 },
        { "numeral", true, 12 },
        { "zeroNumeral", false, 0 },
        { "array", false, 0 },
        { "null", false, 0 },
        { "object", false, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(defaults.boolean(QString::fromLatin1(c.key)), c.boolean);
        EXPECT_EQ(defaults.doubleValue(QString::fromLatin1(c.key)), c.doubleValue);
    }
    // The same "12" that doubleValue() turned into 12 is not a number to number(), nor is true.
    EXPECT_EQ(defaults.number(QStringLiteral("numeral")), std::nullopt);
    EXPECT_EQ(defaults.number(QStringLiteral("true")), std::nullopt);
    EXPECT_EQ(defaults.string(QStringLiteral("zero")), std::nullopt);
    // One element that is not a string spoils the whole array; it is not shortened to the strings
    // in it.
    EXPECT_EQ(defaults.stringArray(QStringLiteral("mixed")), std::nullopt);
    EXPECT_EQ(defaults.stringArray(QStringLiteral("yes")), std::nullopt);
    // A JSON null counts as no value at all.
    EXPECT_FALSE(defaults.contains(QStringLiteral("null")));
    EXPECT_EQ(defaults.data(QStringLiteral("badData")), std::nullopt);
    // The base64 is valid, but an object with a further member is an ordinary object and not
    // stored data.
    EXPECT_EQ(defaults.data(QStringLiteral("dataWithExtra")), std::nullopt);
    EXPECT_EQ(defaults.data(QStringLiteral("yes")), std::nullopt);
    EXPECT_EQ(defaults.date(QStringLiteral("dateAsString")), std::nullopt);
    EXPECT_EQ(defaults.date(QStringLiteral("two")), std::nullopt);
    // Numbers inside objects and arrays come out as doubles, hence 1.0.
    EXPECT_EQ(defaults.object(QStringLiteral("object")).toMap().value(QStringLiteral("a")), 1.0);
    EXPECT_EQ(defaults.object(QStringLiteral("mixed")).toList(), QVariantList({ "a", 1.0 }));
}

// Each step changes the file in a way that fewer signs give away: first a new file, then a new
// size, then only a new time, then only a new inode. A store that leaves one of these out of its
// comparison would go on answering with the value it read before.
TEST_F(UserDefaultsTest, AFileChangedBehindItsBackIsReadAgain)
{
    UserDefaults defaults(path());
    defaults.setString(QStringLiteral("key"), QStringLiteral("ours"));
    ASSERT_EQ(defaults.string(QStringLiteral("key")), QStringLiteral("ours"));

    replaceFile(R"({"key": "replaced"})");
    EXPECT_EQ(defaults.string(QStringLiteral("key")), QStringLiteral("replaced"));

    overwriteFile(R"({"key": "edited in place, longer"})");
    EXPECT_EQ(defaults.string(QStringLiteral("key")), QStringLiteral("edited in place, longer"));

    // The same size in place: only the modification time tells.
    const QDateTime later = QFileInfo(path()).lastModified().addSecs(5);
    // Only the letter case of one word changes, so the byte count stays the same.
    overwriteFile(R"({"key": "edited in place, LONGER"})");
    QFile touched(path());
    ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
    // The time is set by hand, five seconds on, because two quick writes could otherwise carry the
    // same timestamp. ReadWrite opens the file without truncating it.
    ASSERT_TRUE(touched.setFileTime(later, QFileDevice::FileModificationTime));
    touched.close();
    EXPECT_EQ(defaults.string(QStringLiteral("key")), QStringLiteral("edited in place, LONGER"));

    // The same size and time, but another file: only the inode tells.
    const QDateTime stamp = QFileInfo(path()).lastModified();
    replaceFile(R"({"key": "EDITED IN PLACE, LONGER"})");
    QFile replaced(path());
    ASSERT_TRUE(replaced.open(QIODevice::ReadWrite));
    // Replacing the file gave it a new time, so the old one is put back before the store looks
    // again.
    ASSERT_TRUE(replaced.setFileTime(stamp, QFileDevice::FileModificationTime));
    replaced.close();
    EXPECT_EQ(defaults.string(QStringLiteral("key")), QStringLiteral("EDITED IN PLACE, LONGER"));

    // With the file gone, the value read last must not live on in the store.
    ASSERT_TRUE(QFile::remove(path()));
    EXPECT_FALSE(defaults.contains(QStringLiteral("key")));
}

// The store knew only "ours" when the file was replaced. Setting "another" must start from what
// the file holds now; writing out the remembered values would drop "theirs".
TEST_F(UserDefaultsTest, AWriteKeepsWhatAnotherProcessWroteMeanwhile)
{
    UserDefaults defaults(path());
    defaults.setBool(QStringLiteral("ours"), true);
    replaceFile(R"({"ours": true, "theirs": "kept"})");
    defaults.setDouble(QStringLiteral("another"), 2);
    EXPECT_EQ(fileObject(),
        QJsonObject({ { QStringLiteral("ours"), true }, { QStringLiteral("theirs"), "kept" },
            { QStringLiteral("another"), 2 } }));
}

TEST_F(UserDefaultsTest, AWriteReplacesTheFileAtomically)
{
    UserDefaults defaults(path());
    defaults.setString(QStringLiteral("key"), QStringLiteral("first"));
    const QByteArray before = fileContents();

    // A reader that opened the old file keeps reading the old, complete contents: the new
    // file is renamed over it, never written into it.
    QFile openBefore(path());
    ASSERT_TRUE(openBefore.open(QIODevice::ReadOnly));
    defaults.setString(QStringLiteral("key"), QStringLiteral("second, and longer"));
    EXPECT_EQ(openBefore.readAll(), before);

    // Hidden files are listed too, so a temporary file left behind would show up.
    EXPECT_EQ(QDir(QFileInfo(path()).absolutePath()).entryList(QDir::Files | QDir::Hidden),
        QStringList({ QStringLiteral("defaults.json") }));
    EXPECT_EQ(
        UserDefaults(path()).string(QStringLiteral("key")), QStringLiteral("second, and longer"));

    defaults.remove(QStringLiteral("key"));
    EXPECT_FALSE(UserDefaults(path()).contains(QStringLiteral("key")));
    EXPECT_EQ(fileObject(), QJsonObject());
}

TEST_F(UserDefaultsTest, ACorruptFileReadsAsEmptyAndIsReportedOnce)
{
    // The capture has to start before the store first reads the file, or the report would be
    // missed.
    test::ScopedLogCapture logs;
    const QByteArray corrupt = R"({"playSounds": false, "cut off)";
    replaceFile(corrupt);
    UserDefaults defaults(path());
    EXPECT_FALSE(defaults.contains(QStringLiteral("playSounds")));
    EXPECT_FALSE(defaults.boolean(QStringLiteral("playSounds")));
    EXPECT_EQ(defaults.string(QStringLiteral("cut off")), std::nullopt);
    EXPECT_EQ(fileContents(), corrupt) << "reading must leave the file alone";

    int errors = 0;
    // Three reads went before, yet only one Error record may name the file: the report must not be
    // repeated on each read.
    for (const LogRecord& record : logs->records())
        errors += record.level == LogLevel::Error && record.message.contains(path()) ? 1 : 0;
    EXPECT_EQ(errors, 1);
}

// Covers contents that do not parse and a file that may not be read. In both cases reads answer as
// if it were empty, and the first write renames the old file, so that its bytes stay available,
// before a new one is made.
TEST(UserDefaultsUnreadableTest, AnUnreadableFileIsMovedAsideBeforeTheFirstWrite)
{
    struct Case {
        const char* name;
        QByteArray contents;
        QFileDevice::Permissions mode;
    };
    const Case cases[] = {
        { "syntax error", R"({"playSounds": false, "cut off)",
            QFileDevice::ReadOwner | QFileDevice::WriteOwner },
        { "no read permission", R"({"playSounds": false})", QFileDevice::WriteOwner },
    };
    // The captured group is the time of the move, parsed again below.
    const QRegularExpression asideName(
        QStringLiteral(R"(^defaults\.unreadable-(\d{8}-\d{6})\.json$)"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScopedLogCapture logs;
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("defaults.json"));
        writeFile(path, c.contents, c.mode);
        // The name holds whole seconds only. A move at 12:00:00.900 is named 12:00:00, which lies
        // before a start taken at 12:00:00.850; going back one second makes room for this.
        const QDateTime start = QDateTime::currentDateTime().addMSecs(-1000);
        {
            // Declared before the store so that it outlasts it. The block ends before the results
            // are read, since the second case's file cannot be opened without the capabilities.
            const FilePermissionsApply permissions;
            UserDefaults defaults(path);
            EXPECT_FALSE(defaults.contains(QStringLiteral("playSounds")));
            defaults.setBool(QStringLiteral("polishEnabled"), true);
            // The second write finds a readable file and must not move it aside, which would make
            // a third entry in the folder.
            defaults.setBool(QStringLiteral("playSounds"), true);
        }
        const QDateTime end = QDateTime::currentDateTime();

        const QStringList entries = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
        ASSERT_EQ(entries.size(), 2) << entries.join(QLatin1Char(' ')).toStdString();
        // Takes whichever of the two entries is not the settings file, so the order of the listing
        // does not matter.
        const QString aside = entries.at(entries.at(0) == QStringLiteral("defaults.json") ? 1 : 0);
        const QRegularExpressionMatch match = asideName.match(aside);
        ASSERT_TRUE(match.hasMatch()) << aside.toStdString();
        const QDateTime named
            = QDateTime::fromString(match.captured(1), QStringLiteral("yyyyMMdd-HHmmss"));
        EXPECT_TRUE(named >= start && named <= end) << aside.toStdString();
        EXPECT_EQ(contentsOf(folder.filePath(aside)), c.contents);
        EXPECT_TRUE(logs->anyLineContains(folder.filePath(aside)));

        // The new file starts empty: exactly the two written values, and nothing taken over from
        // the old one.
        EXPECT_EQ(QJsonDocument::fromJson(contentsOf(path)).object(),
            QJsonObject({ { QStringLiteral("polishEnabled"), true },
                { QStringLiteral("playSounds"), true } }));
    }
}

// Renaming needs write permission on the folder, not on the file. The folder loses it here while
// the file stays writable, so a store that fell back to writing in place would destroy the old
// contents and fail the test.
TEST(UserDefaultsUnreadableTest, AnUnreadableFileThatCannotBeMovedIsNotWrittenOver)
{
    test::ScopedLogCapture logs;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("defaults.json"));
    const QByteArray corrupt = R"({"playSounds": false,)";
    writeFile(path, corrupt, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QFileDevice::Permissions folderMode = QFile::permissions(folder.path());
    ASSERT_TRUE(
        QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    {
        const FilePermissionsApply permissions;
        UserDefaults(path).setBool(QStringLiteral("polishEnabled"), true);
    }
    // The folder gets its mode back before the temporary folder is removed at the end of the test.
    ASSERT_TRUE(QFile::setPermissions(folder.path(), folderMode));

    EXPECT_EQ(contentsOf(path), corrupt);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
        QStringList({ QStringLiteral("defaults.json") }));
    const QStringList lines = logs->messages();
    // One and the same line must name the file and say that it was not written.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& line) {
        return line.contains(path) && line.contains(QStringLiteral("not written"));
    })) << lines.join(QLatin1Char('\n')).toStdString();
}

const QStringList vocabulary { QStringLiteral("Quendle"), QStringLiteral("Tolmarin"),
    QStringLiteral("Brenvik") };

// The settings of a user who set everything up, as the settings window writes them.
void storeAWholeSetup(UserDefaults& defaults)
{
    defaults.setString(QStringLiteral("serviceMode"), QStringLiteral("ownKey"));
    defaults.setData(QStringLiteral("hotkeyBindings"),
        R"({"dictatePushToTalk":{"modifiers":[{"kind":"option","side":"right"}],)"
        R"("trigger":"holdModifier","interceptsEvent":false,"distinguishesSides":true},)"
        R"("dictateToggle":{"keyCode":49,"modifiers":[{"kind":"option","side":"left"}],)"
        R"("trigger":"press","interceptsEvent":true,"distinguishesSides":false},)"
        R"("dictateRaw":{"keyCode":49,"modifiers":[{"kind":"shift","side":"left"},)"
        R"({"kind":"option","side":"left"}],"trigger":"press","interceptsEvent":true,)"
        R"("distinguishesSides":false},)"
        R"("openSettings":{"keyCode":43,"modifiers":[{"kind":"option","side":"left"}],)"
        R"("trigger":"press","interceptsEvent":true,"distinguishesSides":false}})");
    defaults.setStringArray(QStringLiteral("vocabulary"), vocabulary);
    defaults.setData(
        QStringLiteral("spokenLanguages"), R"({"automatic":false,"picked":["en","de"]})");
    defaults.setBool(QStringLiteral("polishEnabled"), true);
    defaults.setString(QStringLiteral("textStyle"), QStringLiteral("chat"));
    defaults.setBool(QStringLiteral("playSounds"), true);
}

// A disk that is full when a setting changes: the old file stays whole, and the log says why.
TEST(UserDefaultsFullDiskTest, AFullVolumeKeepsTheFileAsItWasAndLogsWhy)
{
    if (!test::inAMountNamespaceOfItsOwn())
        return;
    QTemporaryDir home;
    const QString config = home.filePath(QStringLiteral("config"));
    const test::SmallVolume volume(config, 64 * 1024);
    ASSERT_TRUE(volume.isMounted());
    const QString folder = config + QStringLiteral("/com.tolmarin.brenvik");
    const QString path = folder + QStringLiteral("/defaults.json");
    UserDefaults defaults(path);
    storeAWholeSetup(defaults);
    const QByteArray before = contentsOf(path);
    ASSERT_GT(before.size(), 500);
    ASSERT_TRUE(volume.fill());

    test::ScopedLogCapture logs;
    defaults.setBool(QStringLiteral("playSounds"), false);
    defaults.remove(QStringLiteral("vocabulary"));

    EXPECT_EQ(contentsOf(path).toStdString(), before.toStdString());
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
        QStringList({ QStringLiteral("defaults.json") }));
    EXPECT_TRUE(logs->contains(QStringLiteral("could not write defaults file %1: No space left on "
                                              "device; the file is kept as it was")
                                   .arg(path),
        LogLevel::Error))
        << logs->messages().join(u'\n').toStdString();
    // What the store answers is what the file holds, in this process and in the next.
    const UserDefaults nextStart(path);
    for (const UserDefaults* reader : { &std::as_const(defaults), &nextStart }) {
        EXPECT_TRUE(reader->boolean(QStringLiteral("playSounds")));
        EXPECT_EQ(reader->stringArray(QStringLiteral("vocabulary")), vocabulary);
        EXPECT_EQ(reader->string(QStringLiteral("serviceMode")), QStringLiteral("ownKey"));
    }
}

// Whatever stands at the settings path is read without waiting and within a bound; what is no
// regular file of a sane size counts as unreadable and is kept aside, as a malformed file is.
TEST(UserDefaultsUnreadableTest, WhatIsNoRegularFileOfASaneSizeIsNeitherWaitedForNorReadWhole)
{
    struct Case {
        const char* name;
        std::function<void(const QString&)> place;
        QString reason;
    };
    const QByteArray oversized = R"({"playSounds": false, "vocabulary": [")"
        + QByteArray(UserDefaults::maxFileBytes, 'x') + R"("]})";
    const Case cases[] = {
        { "a FIFO",
            [](const QString& path) {
                ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            },
            QStringLiteral("not a regular file") },
        { "a link to /dev/zero",
            [](const QString& path) {
                ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path));
            },
            QStringLiteral("not a regular file") },
        { "a file over the bound",
            [&](const QString& path) {
                writeFile(path, oversized, QFile::ReadOwner | QFile::WriteOwner);
            },
            QStringLiteral("larger than %1 bytes").arg(UserDefaults::maxFileBytes) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScopedLogCapture logs;
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("defaults.json"));
        c.place(path);
        struct stat placed { };
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &placed), 0);

        auto reading = std::async(std::launch::async, [&] {
            UserDefaults defaults(path);
            const bool found = defaults.contains(QStringLiteral("playSounds"));
            defaults.setBool(QStringLiteral("polishEnabled"), true);
            return found;
        });
        if (reading.wait_for(test::generousDeadline) != std::future_status::ready) {
            // A reader stuck on the FIFO: a writer that comes and goes lets it end.
            const int writer = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
            ::close(writer);
            reading.wait();
            ADD_FAILURE() << "the read waited for the file";
        }
        EXPECT_FALSE(reading.get());
        EXPECT_TRUE(logs->contains(
            QStringLiteral("defaults file %1 is unreadable (%2); its settings count as absent")
                .arg(path, c.reason),
            LogLevel::Error))
            << logs->messages().join(u'\n').toStdString();

        // Kept aside as it was, and the new setting written in its place.
        const QStringList aside = QDir(folder.path())
                                      .entryList({ QStringLiteral("defaults.unreadable-*") },
                                          QDir::Files | QDir::System | QDir::Hidden);
        ASSERT_EQ(aside.size(), 1);
        struct stat kept { };
        ASSERT_EQ(::lstat(QFile::encodeName(folder.filePath(aside[0])).constData(), &kept), 0);
        EXPECT_EQ(kept.st_ino, placed.st_ino);
        EXPECT_EQ(kept.st_size, placed.st_size);
        EXPECT_EQ(QJsonDocument::fromJson(contentsOf(path)).object(),
            QJsonObject({ { QStringLiteral("polishEnabled"), true } }));
    }
}

// An array is valid JSON, but keys can only be looked up in an object, so the file is reported
// just like one that does not parse.
TEST_F(UserDefaultsTest, AFileThatHoldsNoObjectCountsAsCorrupt)
{
    test::ScopedLogCapture logs;
    replaceFile(R"(["playSounds", false])");
    EXPECT_FALSE(UserDefaults(path()).contains(QStringLiteral("playSounds")));
    EXPECT_TRUE(logs->anyLineContains(path()));
}

// Four threads store 20 different keys each through one store. A write is a read, a change and a
// replacement of the whole file, so two that overlapped would lose a key and leave fewer than 80.
TEST_F(UserDefaultsTest, ConcurrentWritersLoseNothing)
{
    UserDefaults defaults(path());
    std::vector<std::thread> writers;
    for (int thread = 0; thread < 4; ++thread) {
        // The loop counter is captured by value, as it changes while the threads run; the store is
        // shared by reference and must outlive them, which the joins ensure.
        writers.emplace_back([&defaults, thread] {
            for (int i = 0; i < 20; ++i) {
                const QString key = QStringLiteral("t%1k%2").arg(thread).arg(i);
                defaults.setDouble(key, i);
                // Each thread must see its own write at once. An empty optional differs from every
                // number, so a lost key fails here too.
                if (defaults.number(key) != i)
                    ADD_FAILURE() << key.toStdString();
            }
        });
    }
    for (std::thread& writer : writers)
        writer.join();
    EXPECT_EQ(fileObject().size(), 80);
}

// A power cut leaves the old file or the new one, whole: the new file is on the disk before it
// takes the old one's place, and the folder's new entry after.
TEST(UserDefaultsDurableTest, ASettingIsOnTheDiskBeforeItReplacesTheFileAndItsNameAfter)
{
    if (test::isRerun()) {
        QTemporaryDir folder;
        UserDefaults defaults(folder.filePath(QStringLiteral("defaults.json")));
        defaults.setBool(QStringLiteral("playSounds"), true);
        defaults.setBool(QStringLiteral("playSounds"), false);
        return;
    }
    QTemporaryDir traces;
    const QString calls = traces.filePath(QStringLiteral("calls"));
    const test::Rerun rerun = test::rerunCurrentTestTracing(
        QStringLiteral("fsync,fdatasync,linkat,rename,renameat,renameat2"), calls);
    ASSERT_TRUE(rerun.passed()) << rerun.output.toStdString();

    // "pid fsync(7</folder/#123>(deleted)) = 0" for a file not yet named, "pid fsync(7</folder>)
    // = 0", then the file named with "pid linkat(…, "/folder/defaults.json", …) = 0" or
    // "pid rename("/folder/defaults.json.XXXXXX", "/folder/defaults.json") = 0".
    const QRegularExpression flushed(QStringLiteral(R"re(f(?:data)?sync\(\d+<([^>]*)>.* = 0$)re"));
    const QRegularExpression placed(
        QStringLiteral(R"re((?:rename(?:at2?)?|linkat)\(.*"([^"]*)/defaults\.json".* = 0$)re"));
    int placements = 0;
    QString folder;
    bool dataFlushed = false;
    bool folderFlushed = true;
    for (const QString& line : QString::fromUtf8(contentsOf(calls)).split(u'\n')) {
        if (const auto flush = flushed.match(line); flush.hasMatch()) {
            if (flush.captured(1) == folder)
                folderFlushed = true;
            else
                dataFlushed = true;
        } else if (const auto place = placed.match(line); place.hasMatch()) {
            ++placements;
            EXPECT_TRUE(dataFlushed)
                << "named before its contents were flushed: " << line.toStdString();
            EXPECT_TRUE(folderFlushed) << "the folder was not flushed after the last name";
            folder = place.captured(1);
            dataFlushed = false;
            folderFlushed = false;
        }
    }
    EXPECT_EQ(placements, 2) << contentsOf(calls).toStdString();
    EXPECT_TRUE(folderFlushed) << "the folder was not flushed after the last name";
}

TEST(UserDefaultsStandardTest, LivesInTheConfigurationFolder)
{
    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    ASSERT_FALSE(configHome.isEmpty());
    EXPECT_EQ(UserDefaults::standardFilePath(),
        configHome + QStringLiteral("/com.tolmarin.brenvik/defaults.json"));
    EXPECT_EQ(UserDefaults::standard().filePath(), UserDefaults::standardFilePath());

    // The variable is missing for this one call only and is put back before the check, so later
    // tests find it as it was.
    qunsetenv("XDG_CONFIG_HOME");
    const QString unset = UserDefaults::standardFilePath();
    qputenv("XDG_CONFIG_HOME", configHome.toUtf8());
    EXPECT_EQ(
        unset, QDir::homePath() + QStringLiteral("/.config/com.tolmarin.brenvik/defaults.json"));
}

} // namespace
