#include "Platform/LoginItem/XdgAutostartLoginItem.h"

#include "support/FinishTask.h"
#include "support/RerunTest.h"
#include "support/ScopedEnvironment.h"
#include "support/SmallVolume.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quendle;

namespace {

class XdgAutostartLoginItemTest : public ::testing::Test {
protected:
    QString entryPath() const { return m_home.filePath(QStringLiteral("autostart/x.desktop")); }

    void writeEntry(const QByteArray& text) const
    {
        QDir().mkpath(m_home.filePath(QStringLiteral("autostart")));
        QFile file(entryPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // The order of these members matters, as they are initialised from top to bottom: the variable
    // needs the folder's path, and the item needs the executable.
    QTemporaryDir m_home;
    test::ScopedEnvironment m_config { "XDG_CONFIG_HOME", m_home.path().toUtf8() };
    // The space in the path forces quoting wherever the path appears in an Exec value.
    const QString executable = QStringLiteral("/opt/My Apps/quendle");
    XdgAutostartLoginItem item { executable, QStringLiteral("x.desktop") };
};

TEST_F(XdgAutostartLoginItemTest, TheEntryIsWrittenReadBackAndRemoved)
{
    EXPECT_EQ(item.entryPath(), entryPath());
    EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);
    item.registerItem();
    EXPECT_EQ(item.status(), LoginItem::Status::enabled);
    QFile file(entryPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Desktop Entry]\n")));
    // The line breaks on both sides make sure that the whole line matches, not just a part of one.
    EXPECT_TRUE(text.contains(QStringLiteral("\nType=Application\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nExec=\"/opt/My Apps/quendle\"\n")));
    file.close();
    item.unregister();
    EXPECT_FALSE(QFile::exists(entryPath()));
    EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);
    item.unregister(); // nothing there: no failure
}

TEST_F(XdgAutostartLoginItemTest, EnabledMeansOursAndNotHidden)
{
    const QByteArray ours = "[Desktop Entry]\nType=Application\nExec=\"/opt/My Apps/quendle\"\n";
    struct Case {
        const char* name;
        QByteArray text;
        LoginItem::Status status;
        bool removedByUnregister;
    };
    const Case cases[] = {
        { "ours", ours, LoginItem::Status::enabled, true },
        { "hidden", ours + "Hidden=true\n", LoginItem::Status::notRegistered, true },
        { "switched off for GNOME", ours + "X-GNOME-Autostart-enabled=false\n",
            LoginItem::Status::notRegistered, true },
        { "another program's entry of that name",
            "[Desktop Entry]\nType=Application\nExec=/usr/bin/other\n",
            LoginItem::Status::notRegistered, false },
        { "our program with a field code after it",
            "[Desktop Entry]\nExec=\"/opt/My Apps/quendle\" %U\n", LoginItem::Status::enabled,
            true },
        { "a space written as \\s splits the program's path",
            "[Desktop Entry]\nExec=/opt/My\\sApps/quendle\n", LoginItem::Status::notRegistered,
            false },
        { "Exec in another group only",
            "[Desktop Action x]\nExec=\"/opt/My Apps/quendle\"\n[Desktop "
            "Entry]\nType=Application\n",
            LoginItem::Status::notRegistered, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeEntry(c.text);
        EXPECT_EQ(item.status(), c.status);
        item.unregister();
        EXPECT_EQ(QFile::exists(entryPath()), !c.removedByUnregister);
        QFile::remove(entryPath());
    }
}

TEST_F(XdgAutostartLoginItemTest, ExecValuesAreQuotedAndEscapedBothWays)
{
    struct Case {
        QStringList arguments;
        QString value;
    };
    // Two layers of escaping add up. Inside the quotes one backslash becomes two, and escaping the
    // value as a string doubles these to four, written as eight in the C++ literal. A dollar sign
    // gets one backslash from the quoting, which the second layer makes two. A percent sign is
    // doubled because it starts a field code, and needs no quotes.
    const Case cases[] = {
        { { QStringLiteral("/usr/bin/quendle") }, QStringLiteral("/usr/bin/quendle") },
        { { QStringLiteral("/opt/a b/quendle") }, QStringLiteral("\"/opt/a b/quendle\"") },
        { { QStringLiteral("/opt/$HOME/q\"x") }, QStringLiteral("\"/opt/\\\\$HOME/q\\\\\"x\"") },
        { { QStringLiteral("/opt/back\\slash") }, QStringLiteral("\"/opt/back\\\\\\\\slash\"") },
        { { QStringLiteral("/opt/100%/q") }, QStringLiteral("/opt/100%%/q") },
        { { QStringLiteral("/opt/`x`;rm") }, QStringLiteral("\"/opt/\\\\`x\\\\`;rm\"") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        EXPECT_EQ(XdgAutostartLoginItem::execValue(c.arguments), c.value);
        EXPECT_EQ(XdgAutostartLoginItem::execArguments(c.value), c.arguments);
    }
    // A quote that never closes gives no arguments at all, not the part read so far.
    EXPECT_FALSE(XdgAutostartLoginItem::execArguments(QStringLiteral("\"/opt/unclosed")));
}

TEST_F(XdgAutostartLoginItemTest, AFolderThatCannotBeMadeFailsWithTheReason)
{
    QFile blocker(m_home.filePath(QStringLiteral("autostart")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    try {
        item.registerItem();
        FAIL() << "registered over a file in the folder's place";
    } catch (const LoginItem::Failure& failure) {
        EXPECT_TRUE(
            failure.localizedDescription().contains(m_home.filePath(QStringLiteral("autostart"))));
    }
    EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);
}

// Another kind of file in the entry's place is not waited for: it is no entry of ours, and
// registering replaces it.
TEST_F(XdgAutostartLoginItemTest, AFifoInTheEntrysPlaceIsNotWaitedFor)
{
    QDir().mkpath(m_home.filePath(QStringLiteral("autostart")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(entryPath()).constData(), 0600), 0);
    auto asking = std::async(std::launch::async, [this] {
        const LoginItem::Status status = item.status();
        item.unregister();
        return status;
    });
    if (asking.wait_for(test::generousDeadline) != std::future_status::ready) {
        // A reader stuck on the FIFO: a writer that comes and goes lets it go on.
        while (asking.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
            ::close(::open(QFile::encodeName(entryPath()).constData(), O_WRONLY | O_NONBLOCK));
        ADD_FAILURE() << "the entry was waited for";
    }
    EXPECT_EQ(asking.get(), LoginItem::Status::notRegistered);
    item.registerItem();
    EXPECT_EQ(item.status(), LoginItem::Status::enabled);
}

// A full disk keeps the entry that was there, and the failure says why.
TEST(XdgAutostartLoginItemFullDiskTest, AFullVolumeKeepsTheOldEntryAndSaysWhy)
{
    if (!test::inAMountNamespaceOfItsOwn())
        return;
    QTemporaryDir home;
    const QString config = home.filePath(QStringLiteral("config"));
    const test::SmallVolume volume(config, 64 * 1024);
    ASSERT_TRUE(volume.isMounted());
    const test::ScopedEnvironment configHome("XDG_CONFIG_HOME", config.toUtf8());
    // The entry of a copy that was started from another folder before.
    XdgAutostartLoginItem(QStringLiteral("/opt/Old/quendle"), QStringLiteral("x.desktop"))
        .registerItem();
    XdgAutostartLoginItem item(QStringLiteral("/opt/New/quendle"), QStringLiteral("x.desktop"));
    QFile entry(item.entryPath());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QByteArray before = entry.readAll();
    entry.close();
    ASSERT_TRUE(volume.fill());

    try {
        item.registerItem();
        ADD_FAILURE() << "registered on a full disk";
    } catch (const LoginItem::Failure& failure) {
        EXPECT_EQ(failure.localizedDescription(),
            QStringLiteral("Could not write %1: No space left on device").arg(item.entryPath()));
    }
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    EXPECT_EQ(entry.readAll().toStdString(), before.toStdString());
    EXPECT_EQ(QDir(config + QStringLiteral("/autostart")).entryList(QDir::Files | QDir::Hidden),
        QStringList({ QStringLiteral("x.desktop") }));
    EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);
}

TEST_F(XdgAutostartLoginItemTest, WithoutTheVariableTheHomeConfigFolderIsUsed)
{
    // The item was built while the variable pointed to the temporary folder, so the path must be
    // worked out anew on each call. Only the path is asked for here: registering now would write
    // to the real home folder.
    test::ScopedEnvironment unset("XDG_CONFIG_HOME", std::nullopt);
    EXPECT_EQ(item.entryPath(), QDir::homePath() + QStringLiteral("/.config/autostart/x.desktop"));
    // A relative path in the variable is ignored, as if it were not set.
    test::ScopedEnvironment relative("XDG_CONFIG_HOME", QByteArray("relative/path"));
    EXPECT_EQ(item.entryPath(), QDir::homePath() + QStringLiteral("/.config/autostart/x.desktop"));
}

} // namespace
