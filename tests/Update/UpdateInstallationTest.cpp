#include "Update/Updater.h"
#include "fakes/CapturingLogSink.h"
#include "fakes/FakeUpdateAlerts.h"
#include "fakes/VirtualClock.h"
#include "servers/FakeQuendleService.h"
#include "support/FinishTask.h"
#include "support/UpdateFixtures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quendle;
using quendle::test::FakeQuendleService;
using quendle::test::ZipBuilder;
using Answer = FakeQuendleService::Answer;
using Kind = Updater::State::Kind;

namespace {

const QString archivePath = QStringLiteral("/download/Quendle-2.zip");
const QString signaturePath = QStringLiteral("/download/Quendle-2.zip.sig");

QByteArray sha256(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the server hands out for one installation.
struct Offer {
    QByteArray archive;
    QByteArray signature;
    QByteArray checksum;
    int archiveStatus = 200;
    int signatureStatus = 200;
};

// A bundle installed in a folder of the test's own, an updater that takes its update from a
// local server and trusts a key made here, and a stand-in for the running process: the
// relaunch waits for it to end, and "terminating" ends it.
class UpdateInstallationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::writeBundle(bundle(), QString::number(Updater::currentBuild()), "#!/bin/sh\nold\n");
        standIn.start(QStringLiteral("sleep"), { QStringLiteral("600") });
        ASSERT_TRUE(standIn.waitForStarted());
        updater = std::make_unique<Updater>(
            clock, server.baseURL(), bundle(), alerts, QList<QByteArray> { key.publicKey() });
        updater->setHandover({ QStringLiteral("/bin/sh"), standIn.processId(), [this] {
                                  ++terminations;
                                  standIn.kill();
                                  standIn.waitForFinished();
                              } });
    }

    void TearDown() override
    {
        standIn.kill();
        standIn.waitForFinished();
    }

    QString bundle() const { return root.filePath(QStringLiteral("Quendle")); }
    QString marker() const { return root.filePath(QStringLiteral("relaunched")); }
    // The shell makes the file before the program writes it.
    bool relaunched() const { return readFile(marker()) == "started\n"; }

    // The new bundle's executable only says that it was started.
    QByteArray markerProgram() const
    {
        return "#!/bin/sh\necho started > '" + QFile::encodeName(marker()) + "'\n";
    }

    // A bundle of the given build, identifier and executable, as the maker packs it.
    ZipBuilder newBundle(const QString& name = QStringLiteral("Quendle"),
        const QString& build = QString::number(Updater::currentBuild() + 1),
        const QString& identifier = QStringLiteral("com.tolmarin.brenvik")) const
    {
        ZipBuilder zip;
        zip.folder(name)
            .file(name + QStringLiteral("/manifest.json"), test::manifestJson(build, identifier))
            .file(name + QStringLiteral("/bin/quendle"), markerProgram(), 0755)
            .link(name + QStringLiteral("/bin/quendle-link"), QStringLiteral("quendle"));
        return zip;
    }

    Offer signedOffer(const QByteArray& archive) const
    {
        return { archive, key.signatureFile(archive), sha256(archive) };
    }

    UpdateFeed feedFor(const Offer& offer) const
    {
        UpdateFeed feed;
        feed.version = QStringLiteral("2.0");
        feed.build = Updater::currentBuild() + 1;
        feed.url = server.baseURL().resolved(QUrl(archivePath));
        feed.sha256 = QString::fromLatin1(offer.checksum);
        return feed;
    }

    // Offers the update, says yes to the question and waits until the installation ended,
    // one way or the other.
    void install(const Offer& offer, const UpdateFeed& feed)
    {
        server.enqueue(signaturePath, Answer::json(offer.signatureStatus, offer.signature));
        // Without its signature the archive is never asked for.
        if (offer.signatureStatus == 200)
            server.enqueue(archivePath, Answer::json(offer.archiveStatus, offer.archive));
        updater->setState(Updater::State::available(feed));
        updater->installAvailable();
        ASSERT_TRUE(test::spinUntil(
            [&] { return terminations > 0 || updater->state().kind() != Kind::installing; },
            std::chrono::seconds(20)));
    }

    // Nothing but the bundle is left beside it: the staging folder is gone.
    QStringList besideTheBundle() const
    {
        return QDir(root.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    test::ScopedLogCapture logs;
    test::VirtualClock clock;
    QTemporaryDir root;
    FakeQuendleService server { QString() };
    test::SigningKey key;
    std::shared_ptr<test::FakeUpdateAlerts> alerts = std::make_shared<test::FakeUpdateAlerts>();
    QProcess standIn;
    int terminations = 0;
    std::unique_ptr<Updater> updater;
};

TEST_F(UpdateInstallationTest, AGoodUpdateReplacesTheBundleAndStartsItOnceThisProcessEnded)
{
    const QByteArray archive = newBundle().bytes();
    // The checksum in the feed may be written in upper case.
    Offer offer = signedOffer(archive);
    offer.checksum = offer.checksum.toUpper();
    const UpdateFeed feed = feedFor(offer);
    install(offer, feed);

    ASSERT_EQ(terminations, 1) << logs->messages().join('\n').toStdString();
    EXPECT_EQ(alerts->titles(), QStringList({ "Install the update?" }));
    EXPECT_TRUE(logs->contains(
        QStringLiteral("installed build %1, relaunching").arg(feed.build), LogLevel::Default));
    EXPECT_EQ(readFile(bundle() + QStringLiteral("/bin/quendle")), markerProgram());
    EXPECT_EQ(QFileInfo(bundle() + QStringLiteral("/bin/quendle-link")).symLinkTarget(),
        bundle() + QStringLiteral("/bin/quendle"));
    EXPECT_TRUE(QFileInfo(bundle() + QStringLiteral("/bin/quendle")).isExecutable());
    EXPECT_EQ(besideTheBundle(), QStringList({ "Quendle" }));
    EXPECT_TRUE(test::spinUntil([&] { return relaunched(); }, std::chrono::seconds(10)));
    EXPECT_EQ(server.requests(signaturePath).size(), 1);
    EXPECT_EQ(server.requests(archivePath).size(), 1);
}

// The archive is staged beside the bundle, on its volume, where no other user can look in.
TEST_F(UpdateInstallationTest, TheStagingFolderIsPrivateAndBesideTheBundle)
{
    const Offer offer = signedOffer(newBundle().bytes());
    Answer held = Answer::json(200, offer.archive);
    held.held = true;
    server.enqueue(signaturePath, Answer::json(200, offer.signature));
    server.enqueue(archivePath, held);
    updater->setState(Updater::State::available(feedFor(offer)));
    updater->installAvailable();
    ASSERT_TRUE(server.waitForHeld(1));
    const QStringList beside = besideTheBundle();
    ASSERT_EQ(beside.size(), 2) << beside.join(' ').toStdString();
    const QString staging = beside.filter(QStringLiteral(".Quendle-update-")).value(0);
    ASSERT_FALSE(staging.isEmpty()) << beside.join(' ').toStdString();
    EXPECT_EQ(QFileInfo(root.filePath(staging)).permissions() & 0x0777,
        QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
    ASSERT_TRUE(server.release());
    ASSERT_TRUE(test::spinUntil([&] { return terminations > 0; }, std::chrono::seconds(20)));
    EXPECT_EQ(besideTheBundle(), QStringList({ "Quendle" }));
}

// The relaunch waits for the process it replaces: while that runs, the new bundle stays shut.
TEST_F(UpdateInstallationTest, TheRelaunchWaitsForTheOldProcessWithThePathAsOneArgument)
{
    const QString odd = root.filePath(QStringLiteral("My \"Apps\" $(touch hacked); x/Quendle"));
    test::writeBundle(odd, QStringLiteral("1"), markerProgram());
    Updater::relaunch(QStringLiteral("/bin/sh"), odd, standIn.processId());
    EXPECT_FALSE(test::spinUntil([&] { return relaunched(); }, std::chrono::seconds(1)));
    standIn.kill();
    standIn.waitForFinished();
    ASSERT_TRUE(test::spinUntil([&] { return relaunched(); }, std::chrono::seconds(5)));
    EXPECT_FALSE(QFile::exists(root.filePath(QStringLiteral("hacked"))));
    EXPECT_FALSE(QFile::exists(QStringLiteral("hacked")));
}

// A process id that another program took over must not keep the new version shut for ever.
TEST_F(UpdateInstallationTest, TheRelaunchWaitsABoundedTime)
{
    test::writeBundle(bundle(), QStringLiteral("1"), markerProgram());
    QElapsedTimer waited;
    waited.start();
    Updater::relaunch(QStringLiteral("/bin/sh"), bundle(), standIn.processId());
    ASSERT_TRUE(test::spinUntil(
        [&] { return relaunched(); }, std::chrono::seconds(Updater::relaunchWaitSeconds + 20)));
    EXPECT_GE(waited.elapsed(), (Updater::relaunchWaitSeconds - 1) * 1000);
    EXPECT_EQ(standIn.state(), QProcess::Running);
}

TEST_F(UpdateInstallationTest, AnUpdateThatFailsAProofLeavesTheOldBundleAsItWas)
{
    const QByteArray good = newBundle().bytes();
    QByteArray flipped = good;
    flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x01);
    test::SigningKey stranger;
    QByteArray truncated = key.signatureFile(good);
    truncated.chop(10);
    const QByteArray traversal = newBundle().file(QStringLiteral("../escaped"), "x").bytes();
    const QByteArray absolute
        = newBundle().file(root.filePath(QStringLiteral("escaped")), "x").bytes();
    const QByteArray escapingLink
        = newBundle()
              .link(QStringLiteral("Quendle/etc"), QStringLiteral("../../../../etc"))
              .bytes();
    const QByteArray absoluteLink
        = newBundle().link(QStringLiteral("Quendle/etc"), QStringLiteral("/etc")).bytes();
    const QByteArray otherName = newBundle(QStringLiteral("Quendle-2.0")).bytes();
    const QByteArray nested
        = ZipBuilder()
              .file(QStringLiteral("release/Quendle/manifest.json"),
                  test::manifestJson(QString::number(Updater::currentBuild() + 1),
                      QStringLiteral("com.tolmarin.brenvik")))
              .bytes();
    const QByteArray otherApplication = newBundle(QStringLiteral("Quendle"),
        QString::number(Updater::currentBuild() + 1), QStringLiteral("com.example.other"))
                                            .bytes();
    const QByteArray leadingZero
        = newBundle(QStringLiteral("Quendle"), u'0' + QString::number(Updater::currentBuild() + 1))
              .bytes();

    struct Case {
        const char* what;
        Offer offer;
        QString logged;
    };
    Offer changedByte = signedOffer(good);
    changedByte.archive = flipped;
    Offer changedUnderItsChecksum = changedByte;
    changedUnderItsChecksum.checksum = sha256(flipped);
    Offer wrongKey = signedOffer(good);
    wrongKey.signature = stranger.signatureFile(good);
    Offer truncatedSignature = signedOffer(good);
    truncatedSignature.signature = truncated;
    Offer noSignature = signedOffer(good);
    noSignature.signatureStatus = 404;
    Offer noArchive = signedOffer(good);
    noArchive.archiveStatus = 404;
    const Case cases[] = {
        { "a changed byte", changedByte, "checksumMismatch" },
        { "a changed byte under its own checksum", changedUnderItsChecksum, "signature(2)" },
        { "signed with another key", wrongKey, "signature(2)" },
        { "a truncated signature", truncatedSignature, "signature(1)" },
        { "no signature", noSignature, "badResponse" },
        { "no archive", noArchive, "badResponse" },
        { "a traversal entry", signedOffer(traversal),
            "refused entry \"../escaped\": \"..\" in the name" },
        { "an absolute entry", signedOffer(absolute), "absolute or empty name" },
        { "a link escaping the folder", signedOffer(escapingLink),
            "refused entry \"Quendle/etc\": a link out of the folder" },
        { "an absolute link", signedOffer(absoluteLink),
            "refused entry \"Quendle/etc\": a link out of the folder" },
        { "a bundle of another name", signedOffer(otherName), "noAppInArchive" },
        { "a bundle inside an extra folder", signedOffer(nested), "noAppInArchive" },
        { "another application", signedOffer(otherApplication), "signature(4)" },
        { "a build with a leading zero", signedOffer(leadingZero), "wrongBuild" },
    };
    const auto before = test::snapshot(bundle());
    ASSERT_FALSE(before.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        alerts->shown.clear();
        logs->clear();
        const UpdateFeed feed = feedFor(c.offer);
        install(c.offer, feed);
        EXPECT_EQ(terminations, 0);
        EXPECT_EQ(test::snapshot(bundle()), before);
        EXPECT_EQ(updater->state(), Updater::State::available(feed));
        ASSERT_EQ(alerts->shown.size(), 2);
        EXPECT_EQ(alerts->shown[1].title, "The update could not be installed.");
        EXPECT_EQ(alerts->shown[1].text,
            "Nothing was changed. Try again later or download the new version from the site.");
        EXPECT_EQ(alerts->shown[1].buttons, QStringList({ "Download", "Close" }));
        const QStringList failures = logs->messages().filter(QStringLiteral("install failed: "));
        ASSERT_EQ(failures.size(), 1) << logs->messages().join('\n').toStdString();
        EXPECT_TRUE(failures[0].contains(c.logged)) << failures[0].toStdString();
        EXPECT_EQ(besideTheBundle(), QStringList({ "Quendle" }));
        EXPECT_FALSE(QFile::exists(root.filePath(QStringLiteral("escaped"))));
        EXPECT_FALSE(QFile::exists(marker()));
    }
}

// The new bundle is in place; only the restart failed. "Nothing was changed" would be untrue.
TEST_F(UpdateInstallationTest, AFailedRelaunchSaysTheUpdateIsInstalled)
{
    updater->setHandover(
        { QStringLiteral("/nonexistent/sh"), standIn.processId(), [this] { ++terminations; } });
    const Offer offer = signedOffer(newBundle().bytes());
    const UpdateFeed feed = feedFor(offer);
    install(offer, feed);
    EXPECT_EQ(terminations, 0);
    EXPECT_EQ(readFile(bundle() + QStringLiteral("/bin/quendle")), markerProgram());
    EXPECT_EQ(besideTheBundle(), QStringList({ "Quendle" }));
    EXPECT_EQ(updater->state(), Updater::State::available(feed));
    ASSERT_EQ(alerts->shown.size(), 2);
    EXPECT_EQ(alerts->shown[1].title, "The update is installed, but Quendle couldn't restart.");
    EXPECT_EQ(alerts->shown[1].text, "Quit Quendle and start it again to use the new version.");
    EXPECT_TRUE(logs->contains(
        QStringLiteral("install failed: cannot start /nonexistent/sh"), LogLevel::Error));
}

// The whole way a user goes: the menu's check finds the update on the maker's host (the local
// server here), the user says yes, and the new bundle takes over.
TEST_F(UpdateInstallationTest, AUsersCheckInstallsTheUpdateItFinds)
{
    const Offer offer = signedOffer(newBundle().bytes());
    const UpdateFeed feed = feedFor(offer);
    server.enqueue(QStringLiteral("/download/latest.json"),
        Answer::json(200,
            QStringLiteral(R"({"version":"2.0","build":%1,"url":"%2","sha256":"%3"})")
                .arg(feed.build)
                .arg(feed.url.toString(), feed.sha256)
                .toUtf8()));
    server.enqueue(signaturePath, Answer::json(200, offer.signature));
    server.enqueue(archivePath, Answer::json(200, offer.archive));
    updater->checkNow();
    ASSERT_TRUE(test::spinUntil([&] { return terminations > 0; }, std::chrono::seconds(20)))
        << logs->messages().join('\n').toStdString();
    EXPECT_EQ(readFile(bundle() + QStringLiteral("/bin/quendle")), markerProgram());
    ASSERT_TRUE(test::spinUntil([&] { return relaunched(); }, std::chrono::seconds(10)));
}

} // namespace
