#include "Update/Updater.h"
#include "fakes/CapturingLogSink.h"
#include "fakes/FakeUpdateAlerts.h"
#include "fakes/VirtualClock.h"
#include "servers/FakeQuendleService.h"
#include "support/FinishTask.h"
#include "support/RerunTest.h"
#include "support/ScopedEnvironment.h"
#include "support/SmallVolume.h"
#include "support/UpdateFixtures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <atomic>
#include <cstddef>
#include <elf.h>
#include <gtest/gtest.h>
#include <ranges>
#include <thread>
#include <unistd.h>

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

// A real program for this machine: it reports the bundle it finds itself in (see
// BUNDLE_PROBE_REPORT).
const QByteArray& probeProgram()
{
    static const QByteArray program
        = readFile(QStringLiteral(QUENDLE_BINARY_DIR "/tests/bundle_probe"));
    return program;
}

// The probe with its ELF header saying it is for another machine, or a 32-bit program.
QByteArray forAnotherMachine()
{
    QByteArray program = probeProgram();
    const int machine = offsetof(Elf64_Ehdr, e_machine);
    const bool ours = program[machine] == char(EM_X86_64) && program[machine + 1] == 0;
    program[machine] = char(ours ? EM_AARCH64 : EM_X86_64);
    program[machine + 1] = 0;
    return program;
}

QByteArray thirtyTwoBit()
{
    QByteArray program = probeProgram();
    program[EI_CLASS] = char(ELFCLASS32);
    return program;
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
// local server and trusts the maker key this build tree was made with, and a stand-in for the
// running process: the relaunch waits for it to end, and "terminating" ends it.
class UpdateInstallationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        standIn.start(QStringLiteral("sleep"), { QStringLiteral("600") });
        ASSERT_TRUE(standIn.waitForStarted());
        placeBundleIn(root.path());
    }

    // Installs the old bundle into `folder` and makes an updater for it, which trusts the keys
    // built into the program (the tests' maker key).
    void placeBundleIn(const QString& folder, const QString& name = QStringLiteral("Quendle"))
    {
        home = folder;
        bundleName = name;
        test::writeBundle(bundle(), QString::number(Updater::currentBuild()), oldProgram());
        updater = std::make_unique<Updater>(clock, server.baseURL(), bundle(), alerts);
        handOverWith(supervisor());
    }

    // The old version's program that hands over: the program itself, as a release runs it.
    static QString supervisor() { return QStringLiteral(QUENDLE_BINARY_DIR "/quendle"); }
    void handOverWith(const QString& program)
    {
        updater->setHandover({ program, standIn.processId(), [this] {
                                  ++terminations;
                                  standIn.kill();
                                  standIn.waitForFinished();
                              } });
    }

    // The old bundle's program only notes that it was started, and how.
    QByteArray oldProgram() const
    {
        return "#!/bin/sh\necho old \"$@\" >> '" + QFile::encodeName(oldMarker()) + "'\n";
    }
    QString oldMarker() const { return markers.filePath(QStringLiteral("old-started")); }

    // The process of the next installation, which the last one ended.
    void startAnotherStandIn()
    {
        terminations = 0;
        standIn.kill();
        standIn.waitForFinished();
        standIn.start(QStringLiteral("sleep"), { QStringLiteral("600") });
        ASSERT_TRUE(standIn.waitForStarted());
        handOverWith(supervisor());
    }

    void TearDown() override
    {
        standIn.kill();
        standIn.waitForFinished();
    }

    QString bundle() const { return QDir(home).filePath(bundleName); }
    QString marker() const { return markers.filePath(QStringLiteral("relaunched")); }
    // The shell makes the file before the program writes it.
    bool relaunched() const { return readFile(marker()) == "started\n"; }
    // The new bundle's program ran and found itself in the bundle.
    bool relaunchedInTheBundle() const
    {
        return readFile(marker()) == QFile::encodeName(bundle()) + '\n';
    }

    // The new bundle's executable only says that it was started.
    QByteArray markerProgram() const
    {
        return "#!/bin/sh\necho started > '" + QFile::encodeName(marker()) + "'\n";
    }

    // The folder and manifest of a bundle of the given build and identifier, with no program.
    static ZipBuilder bundleWithoutProgram(const QString& name = QStringLiteral("Quendle"),
        const QString& build = QString::number(Updater::currentBuild() + 1),
        const QString& identifier = QStringLiteral("com.tolmarin.brenvik"))
    {
        ZipBuilder zip;
        zip.folder(name).file(
            name + QStringLiteral("/manifest.json"), test::manifestJson(build, identifier));
        return zip;
    }

    // A bundle as the maker packs it: the program and a link to it.
    static ZipBuilder newBundle(const QString& name = QStringLiteral("Quendle"),
        const QString& build = QString::number(Updater::currentBuild() + 1),
        const QString& identifier = QStringLiteral("com.tolmarin.brenvik"),
        const QByteArray& program = probeProgram())
    {
        return bundleWithoutProgram(name, build, identifier)
            .file(name + QStringLiteral("/bin/quendle"), program, 0755)
            .link(name + QStringLiteral("/bin/quendle-link"), QStringLiteral("quendle"));
    }

    // Signed with the tests' maker key, as the README tells a maker to sign.
    static Offer signedOffer(const QByteArray& archive)
    {
        return { archive, test::signatureByOpenssl(QStringLiteral(QUENDLE_TEST_MAKER_KEY), archive),
            sha256(archive) };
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
        return QDir(home).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // Installs a good update and waits until the new bundle's program has started.
    void installGoodUpdate()
    {
        const Offer offer = signedOffer(newBundle().bytes());
        install(offer, feedFor(offer));
        ASSERT_EQ(terminations, 1) << logs->messages().join('\n').toStdString();
        ASSERT_TRUE(test::spinUntil([&] { return relaunchedInTheBundle(); }));
        ASSERT_TRUE(handedOver());
    }

    // The old bundle goes, with its staging folder, once the new copy has said that it started.
    bool handedOver() const
    {
        return test::spinUntil(
            [&] { return besideTheBundle().filter(QStringLiteral("-update-")).isEmpty(); });
    }

    test::ScopedLogCapture logs;
    test::VirtualClock clock;
    QTemporaryDir root;
    QTemporaryDir markers; // what the started programs write, apart from the bundle's folder
    QString home; // the folder that holds the bundle
    QString bundleName;
    // The new bundle's program reports where it started.
    test::ScopedEnvironment report { "BUNDLE_PROBE_REPORT", QFile::encodeName(marker()) };
    FakeQuendleService server { QString() };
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
    EXPECT_EQ(readFile(bundle() + QStringLiteral("/bin/quendle")), probeProgram());
    EXPECT_EQ(QFileInfo(bundle() + QStringLiteral("/bin/quendle-link")).symLinkTarget(),
        bundle() + QStringLiteral("/bin/quendle"));
    EXPECT_TRUE(QFileInfo(bundle() + QStringLiteral("/bin/quendle")).isExecutable());
    EXPECT_TRUE(test::spinUntil([&] { return relaunchedInTheBundle(); }));
    // The old bundle goes once the new copy has said that it started.
    EXPECT_TRUE(test::spinUntil([&] { return besideTheBundle() == QStringList({ "Quendle" }); }))
        << besideTheBundle().join(' ').toStdString();
    EXPECT_FALSE(QFile::exists(oldMarker()));
    EXPECT_EQ(server.requests(signaturePath).size(), 1);
    EXPECT_EQ(server.requests(archivePath).size(), 1);
}

// Every file and folder of the new bundle is on the disk before it takes the old one's place,
// and the swap is before the old bundle goes: a power cut leaves one whole bundle or the other.
TEST_F(UpdateInstallationTest, TheNewBundleIsOnTheDiskBeforeTheSwapAndTheSwapBeforeTheOldGoes)
{
    if (test::isRerun()) {
        QFile mainThread(qEnvironmentVariable("UPDATE_TRACE_MAIN_THREAD"));
        ASSERT_TRUE(mainThread.open(QIODevice::WriteOnly));
        mainThread.write(QByteArray::number(getpid()));
        mainThread.close();
        installGoodUpdate();
        return;
    }
    QTemporaryDir traces;
    const QString calls = traces.filePath(QStringLiteral("calls"));
    const test::ScopedEnvironment mainThreadFile(
        "UPDATE_TRACE_MAIN_THREAD", QFile::encodeName(traces.filePath(QStringLiteral("main"))));
    const test::Rerun rerun = test::rerunCurrentTest(
        { QStringLiteral("strace"), QStringLiteral("-f"), QStringLiteral("-qq"),
            QStringLiteral("-y"), QStringLiteral("--seccomp-bpf"), QStringLiteral("-e"),
            QStringLiteral("trace=fsync,fdatasync,renameat2,unlink,unlinkat,rmdir"),
            QStringLiteral("-o"), calls });
    ASSERT_TRUE(rerun.passed()) << rerun.output.toStdString();

    // "pid fsync(7</path>) = 0", "pid renameat2(AT_FDCWD</cwd>, "/from", AT_FDCWD</cwd>, "/to",
    // RENAME_EXCHANGE) = 0", "pid unlink("/path") = 0", "pid rmdir("/path") = 0"
    const QRegularExpression flushed(QStringLiteral(R"re(f(?:data)?sync\(\d+<(.*)>\) = 0$)re"));
    const QRegularExpression swapped(
        QStringLiteral(R"re(renameat2\(AT_FDCWD(?:<[^>]*>)?, "(.*)", )re"
                       R"re(AT_FDCWD(?:<[^>]*>)?, "(.*)", )re"
                       R"re(RENAME_EXCHANGE\) = 0$)re"));
    const QRegularExpression removed(
        QStringLiteral(R"re((?:unlink|unlinkat|rmdir)\((?:AT_FDCWD(?:<[^>]*>)?, )?"([^"]*)")re"));
    // The disk work of the installation runs off the main thread, which keeps the desktop going.
    const QByteArray mainThread = readFile(traces.filePath(QStringLiteral("main")));
    ASSERT_FALSE(mainThread.isEmpty());
    QStringList onTheMainThread;
    QStringList flushedBefore;
    QStringList flushedAfter;
    QString incoming;
    QString installed;
    bool removedBeforeTheSwapWasFlushed = false;
    for (const QString& line : QString::fromUtf8(readFile(calls)).split(u'\n')) {
        if (line.section(u' ', 0, 0).toLatin1() == mainThread
            && (swapped.match(line).hasMatch() || flushed.match(line).hasMatch()))
            onTheMainThread << line;
        if (const auto swap = swapped.match(line); swap.hasMatch()) {
            EXPECT_TRUE(incoming.isEmpty()) << "swapped twice";
            incoming = swap.captured(1);
            installed = swap.captured(2);
        } else if (const auto flush = flushed.match(line); flush.hasMatch()) {
            (incoming.isEmpty() ? flushedBefore : flushedAfter) << flush.captured(1);
        } else if (const auto removal = removed.match(line); removal.hasMatch()) {
            // After the swap the old bundle is where the new one was.
            const bool oldBundle
                = !incoming.isEmpty() && (removal.captured(1) + u'/').startsWith(incoming + u'/');
            const bool swapFlushed = flushedAfter.contains(QFileInfo(installed).absolutePath());
            if (oldBundle && !swapFlushed)
                removedBeforeTheSwapWasFlushed = true;
        }
    }
    ASSERT_FALSE(incoming.isEmpty()) << readFile(calls).toStdString();
    for (const char* item : { "", "/bin", "/bin/quendle", "/manifest.json" })
        EXPECT_TRUE(flushedBefore.contains(incoming + QLatin1String(item)))
            << item << " was not flushed before the swap:\n"
            << flushedBefore.join(u'\n').toStdString();
    EXPECT_TRUE(flushedAfter.contains(QFileInfo(installed).absolutePath()))
        << flushedAfter.join(u'\n').toStdString();
    EXPECT_FALSE(removedBeforeTheSwapWasFlushed);
    EXPECT_TRUE(onTheMainThread.isEmpty()) << onTheMainThread.join(u'\n').toStdString();
}

// An update that unpacks to more than the volume holds: it is refused before a byte of it is
// unpacked, the user learns that the disk is full, and the old bundle is kept as it was.
TEST_F(UpdateInstallationTest, AnUpdateLargerUnpackedThanTheFreeSpaceIsRefusedBeforeUnpacking)
{
    if (!test::inAMountNamespaceOfItsOwn())
        return;
    // Far larger unpacked than packed: the archive fits beside the old bundle, the program not.
    const QByteArray program = probeProgram() + QByteArray("quendle ").repeated(2 << 20);
    const Offer offer = signedOffer(
        newBundle(QStringLiteral("Quendle"), QString::number(Updater::currentBuild() + 1),
            QStringLiteral("com.tolmarin.brenvik"), program)
            .bytes());
    const QString folder = root.filePath(QStringLiteral("volume"));
    const test::SmallVolume volume(folder, offer.archive.size() + (1 << 20));
    ASSERT_TRUE(volume.isMounted());
    ASSERT_LT(offer.archive.size() + (1 << 20), program.size());
    placeBundleIn(folder);
    const auto before = test::snapshot(bundle());
    const UpdateFeed feed = feedFor(offer);
    install(offer, feed);

    EXPECT_EQ(terminations, 0);
    EXPECT_EQ(test::snapshot(bundle()), before);
    EXPECT_EQ(updater->state(), Updater::State::available(feed));
    ASSERT_EQ(alerts->shown.size(), 2);
    EXPECT_EQ(alerts->shown[1].title, "The update could not be installed.");
    EXPECT_EQ(alerts->shown[1].text,
        "There is not enough free space on the disk. Free up some space and try again, or "
        "download the new version from the site.");
    EXPECT_TRUE(logs->anyLineContains(QStringLiteral("install failed: not enough free space: the "
                                                     "update unpacks to")))
        << logs->messages().join('\n').toStdString();
    EXPECT_FALSE(logs->anyLineContains(QStringLiteral("cannot write")));
    EXPECT_EQ(besideTheBundle(), QStringList({ "Quendle" }));
}

// A release as the README tells a maker to make one: this build installed into a folder of its
// own, packed with zip and signed with openssl, installs over the old bundle.
TEST_F(UpdateInstallationTest, AReleasePackedAndSignedAsTheReadmeSaysInstalls)
{
    QTemporaryDir stage;
    const test::ToolRun installed = test::installBuildInto(stage.path());
    ASSERT_TRUE(installed.succeeded) << installed.errors.toStdString();
    const test::ToolRun packed = test::runTool(QStringLiteral("zip"),
        { QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("-y"),
            QStringLiteral("Quendle.zip"), QStringLiteral("Quendle") },
        stage.path());
    ASSERT_TRUE(packed.succeeded) << packed.errors.toStdString();
    const Offer offer = signedOffer(readFile(stage.filePath(QStringLiteral("Quendle.zip"))));
    // The build this tree was configured with, which its manifest names.
    UpdateFeed feed = feedFor(offer);
    feed.build = Updater::currentBuild();
    // The new program is not started: it is the whole application. The old bundle waits beside
    // it for a hand-over that never comes.
    handOverWith(QStringLiteral("/bin/true"));
    this->install(offer, feed);
    ASSERT_EQ(terminations, 1) << logs->messages().join('\n').toStdString();
    EXPECT_EQ(test::snapshot(bundle()), test::snapshot(stage.filePath(QStringLiteral("Quendle"))));
    EXPECT_EQ(besideTheBundle().size(), 2);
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
    EXPECT_TRUE(test::spinUntil([&] { return besideTheBundle() == QStringList({ "Quendle" }); }));
}

// The hand-over starts the new bundle's program however odd the folder's path; the program's
// release holds its bundle as "Quendle", and it goes into the installed folder of any name.
TEST_F(UpdateInstallationTest, TheNewBundleGoesIntoTheInstalledFolderWhateverItsPath)
{
    const QString odd = root.filePath(QStringLiteral("My \"Apps\" $(touch hacked); x"));
    ASSERT_TRUE(QDir().mkpath(odd));
    struct Case {
        const char* what;
        QString folder;
        QString name;
    };
    const Case cases[] = {
        { "an odd path", odd, QStringLiteral("Quendle") },
        { "a folder of another name", root.filePath(QStringLiteral("apps")),
            QStringLiteral("Quendle-0.1.0") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QDir().mkpath(c.folder));
        placeBundleIn(c.folder, c.name);
        // The folder the user starts the program through.
        if (c.name != QLatin1String("Quendle")) {
            ASSERT_TRUE(QFile::link(c.name, QDir(c.folder).filePath(QStringLiteral("Quendle"))));
        }
        QFile::remove(marker());
        ASSERT_NO_FATAL_FAILURE(startAnotherStandIn());
        installGoodUpdate();
        EXPECT_EQ(readFile(bundle() + QStringLiteral("/bin/quendle")), probeProgram());
        EXPECT_FALSE(QFile::exists(root.filePath(QStringLiteral("hacked"))));
        EXPECT_FALSE(QFile::exists(QStringLiteral("hacked")));
    }
    EXPECT_EQ(QFileInfo(root.filePath(QStringLiteral("apps/Quendle"))).symLinkTarget(),
        root.filePath(QStringLiteral("apps/Quendle-0.1.0")));
}

// The new copy must say that it started; one that ends, or crashes, at once is swapped back out,
// the old bundle starts again as it was, and tells the user.
TEST_F(UpdateInstallationTest, ANewCopyThatCannotRunIsSwappedBackAndTheOldOneStarts)
{
    struct Case {
        const char* what;
        QByteArray program;
    };
    const Case cases[] = {
        { "the program's first 64 KiB",
            readFile(QStringLiteral(QUENDLE_BINARY_DIR "/quendle")).left(64 * 1024) },
        { "/bin/false", readFile(QStringLiteral("/bin/false")) },
    };
    const auto before = test::snapshot(bundle());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_GT(c.program.size(), 1000);
        QFile::remove(oldMarker());
        ASSERT_NO_FATAL_FAILURE(startAnotherStandIn());
        const Offer offer = signedOffer(
            newBundle(QStringLiteral("Quendle"), QString::number(Updater::currentBuild() + 1),
                QStringLiteral("com.tolmarin.brenvik"), c.program)
                .bytes());
        const qint64 replaced = standIn.processId();
        install(offer, feedFor(offer));
        ASSERT_EQ(terminations, 1) << logs->messages().join('\n').toStdString();
        ASSERT_TRUE(
            // The stand-in's shell makes the file before it writes its line into it.
            test::spinUntil(
                [&] { return readFile(oldMarker()).endsWith('\n'); }, std::chrono::seconds(30)))
            << "the old copy was not started again";
        EXPECT_EQ(readFile(oldMarker()),
            "old --handover-from " + QByteArray::number(replaced) + " --update-failed "
                + offer.checksum + '\n');
        EXPECT_EQ(test::snapshot(bundle()), before);
        EXPECT_TRUE(test::spinUntil([&] {
            return besideTheBundle() == QStringList({ "Quendle" });
        })) << besideTheBundle().join(' ').toStdString();
    }
}

// A dictation that begins while the update downloads holds the swap and the restart back until
// it has ended; the download and the proofs go on meanwhile.
TEST_F(UpdateInstallationTest, TheRestartWaitsUntilNoDictationRuns)
{
    bool busy = false;
    int asked = 0;
    updater->setIsBusy([&] {
        ++asked;
        return busy;
    });
    const auto before = test::snapshot(bundle());
    const Offer offer = signedOffer(newBundle().bytes());
    server.enqueue(signaturePath, Answer::json(200, offer.signature));
    server.enqueue(archivePath, Answer::json(200, offer.archive));
    updater->setState(Updater::State::available(feedFor(offer)));
    updater->installAvailable();
    busy = true;
    ASSERT_TRUE(test::spinUntil(
        [&] {
            return logs->contains(
                QStringLiteral("the restart waits for the dictation to end"), LogLevel::Default);
        },
        std::chrono::seconds(20)));
    const int askedBefore = asked;
    clock.advanceSeconds(120);
    QCoreApplication::processEvents();
    EXPECT_GT(asked, askedBefore) << "the dictation was asked about again";
    EXPECT_EQ(terminations, 0);
    EXPECT_EQ(test::snapshot(bundle()), before);
    EXPECT_EQ(updater->state(), Updater::State::installing());

    busy = false;
    clock.advanceSeconds(1);
    ASSERT_TRUE(test::spinUntil([&] { return terminations == 1; }, std::chrono::seconds(20)));
    EXPECT_EQ(readFile(bundle() + QStringLiteral("/bin/quendle")), probeProgram());
    EXPECT_TRUE(handedOver());
}

// A copy restored so says that the update could not be installed, and never offers it again.
TEST_F(UpdateInstallationTest, TheRestoredCopyTellsTheUserAndDoesNotOfferThatUpdateAgain)
{
    const Offer offer = signedOffer(newBundle().bytes());
    const UpdateFeed feed = feedFor(offer);
    updater->restoredAfterFailedUpdate(feed.sha256.toUpper());
    EXPECT_EQ(alerts->titles(), QStringList({ "The update could not be installed." }));
    EXPECT_EQ(alerts->opened, QList<QUrl>({ server.baseURL().resolved(QUrl("/download/")) }));
    alerts->shown.clear();
    server.enqueue(QStringLiteral("/download/latest.json"),
        Answer::json(200,
            QStringLiteral(R"({"version":"2.0","build":%1,"url":"%2","sha256":"%3"})")
                .arg(feed.build)
                .arg(feed.url.toString(), feed.sha256)
                .toUtf8()));
    updater->checkNow();
    ASSERT_TRUE(test::spinUntil([&] { return !alerts->shown.isEmpty(); }));
    EXPECT_EQ(updater->state(), Updater::State::idle());
    EXPECT_EQ(alerts->titles(), QStringList({ "The update could not be installed." }));
    EXPECT_TRUE(server.requests(archivePath).isEmpty());
}

TEST_F(UpdateInstallationTest, AnUpdateThatFailsAProofLeavesTheOldBundleAsItWas)
{
    const QByteArray good = newBundle().bytes();
    QByteArray flipped = good;
    flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x01);
    test::SigningKey stranger;
    QByteArray truncated = signedOffer(good).signature;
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
    const QString program = QStringLiteral("Quendle/bin/quendle");
    const QByteArray noProgram = bundleWithoutProgram().bytes();
    const QByteArray notExecutable = bundleWithoutProgram().file(program, probeProgram()).bytes();
    const QByteArray programFolder = bundleWithoutProgram()
                                         .folder(program)
                                         .file(program + "/quendle", probeProgram(), 0755)
                                         .bytes();
    const QByteArray programLink
        = bundleWithoutProgram()
              .file(QStringLiteral("Quendle/bin/quendle-2"), probeProgram(), 0755)
              .link(program, QStringLiteral("quendle-2"))
              .bytes();
    const QByteArray programOutside
        = bundleWithoutProgram()
              .file(QStringLiteral("Other/quendle"), probeProgram(), 0755)
              .link(program, QStringLiteral("../../Other/quendle"))
              .bytes();
    const QByteArray script = bundleWithoutProgram().file(program, "#!/bin/sh\n", 0755).bytes();
    const QByteArray otherMachine
        = bundleWithoutProgram().file(program, forAnotherMachine(), 0755).bytes();
    const QByteArray otherClass
        = bundleWithoutProgram().file(program, thirtyTwoBit(), 0755).bytes();
    // Inside the unpacked archive, outside the bundle that takes the old one's place.
    const QByteArray linkOutside = newBundle()
                                       .file(QStringLiteral("Other/libhelper.so"), "x")
                                       .link(QStringLiteral("Quendle/lib/libhelper.so"),
                                           QStringLiteral("../../Other/libhelper.so"))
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
        { "no program", signedOffer(noProgram), "signature(5)" },
        { "a program that may not be run", signedOffer(notExecutable), "signature(5)" },
        { "a folder for the program", signedOffer(programFolder), "signature(5)" },
        { "a link for the program", signedOffer(programLink), "signature(5)" },
        { "a link for the program that leaves the bundle", signedOffer(programOutside),
            "signature(5)" },
        { "a script for the program", signedOffer(script), "signature(6)" },
        { "a program for another machine", signedOffer(otherMachine), "signature(6)" },
        { "a 32-bit program", signedOffer(otherClass), "signature(6)" },
        { "a link that leaves the bundle", signedOffer(linkOutside), "signature(7)" },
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
        // An archive that is not the maker's is not offered again.
        const bool refused = c.logged == "checksumMismatch" || c.logged.startsWith("signature(");
        EXPECT_EQ(
            updater->state(), refused ? Updater::State::idle() : Updater::State::available(feed));
        EXPECT_EQ(alerts->titles(),
            QStringList({ "Install the update?", "The update could not be installed." }));
        EXPECT_EQ(alerts->shown.value(1).text,
            "Nothing was changed. Try again later or download the new version from the site.");
        EXPECT_EQ(alerts->shown.value(1).buttons, QStringList({ "Download", "Close" }));
        const QStringList failures = logs->messages().filter(QStringLiteral("install failed: "));
        EXPECT_EQ(failures.size(), 1) << logs->messages().join('\n').toStdString();
        EXPECT_TRUE(failures.value(0).contains(c.logged)) << failures.value(0).toStdString();
        EXPECT_EQ(besideTheBundle(), QStringList({ "Quendle" }));
        EXPECT_FALSE(QFile::exists(root.filePath(QStringLiteral("escaped"))));
        EXPECT_FALSE(QFile::exists(marker()));
    }
}

// The program runs as a user, who cannot remove what lies in a folder without write permission:
// a refused archive that holds one still leaves nothing behind while its alert is up.
TEST_F(UpdateInstallationTest, ARefusedArchiveWithAReadOnlyFolderLeavesNothingBehind)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "this test acts as another user";
    constexpr uid_t user = 65534;
    for (const QString& item : test::snapshot(root.path()) | std::views::keys)
        ASSERT_EQ(lchown(QFile::encodeName(root.filePath(item)).constData(), user, user), 0);
    ASSERT_EQ(chown(QFile::encodeName(root.path()).constData(), user, user), 0);
    // Refused after unpacking: its build has a leading zero.
    const Offer offer = signedOffer(
        newBundle(QStringLiteral("Quendle"), u'0' + QString::number(Updater::currentBuild() + 1))
            .folder(QStringLiteral("Quendle/sealed"), 0555)
            .file(QStringLiteral("Quendle/sealed/data"), "x")
            .bytes());
    QStringList whileAlerting;
    alerts->whileShown = [&] {
        if (alerts->shown.size() == 2)
            whileAlerting = besideTheBundle();
    };
    {
        // Root again however the installation ends.
        struct AsUser {
            ~AsUser() { EXPECT_EQ(seteuid(0), 0); }
        } const asUser;
        ASSERT_EQ(seteuid(user), 0);
        install(offer, feedFor(offer));
    }
    ASSERT_EQ(geteuid(), 0u);
    EXPECT_TRUE(logs->contains(QStringLiteral("install failed: wrongBuild"), LogLevel::Error))
        << logs->messages().join('\n').toStdString();
    EXPECT_EQ(whileAlerting, QStringList({ "Quendle" }));
}

// The anonymous memory the process holds, in bytes, as the kernel counts it.
qint64 anonymousMemory()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("RssAnon:"))
            return line.mid(8).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

// A large archive whose signature is random bytes, as an unsigned host may offer it: its
// checksum and signature are checked from the file on the disk, never from a copy of it in
// memory.
TEST_F(UpdateInstallationTest, ALargeArchiveIsVerifiedWithoutBeingReadIntoMemory)
{
    constexpr qint64 size = qint64(128) << 20;
    QByteArray archive(size, Qt::Uninitialized);
    for (qint64 at = 0; at < size; at += 4096)
        archive[at] = char(at / 4096);
    Offer offer { archive, QByteArray(64, 'x').toBase64() + '\n', sha256(archive) };
    const UpdateFeed feed = feedFor(offer);
    std::atomic<bool> installing = true;
    std::atomic<qint64> atTheProof = -1;
    std::atomic<qint64> highest = -1;
    // From the moment the archive is whole on the disk, the highest the memory gets.
    std::thread sampler([&] {
        while (installing) {
            const QStringList staging = QDir(home).entryList(
                { QStringLiteral(".Quendle-update-*") }, QDir::Dirs | QDir::Hidden);
            const QFileInfo file(
                QDir(home).filePath(staging.value(0) + QStringLiteral("/update.zip")));
            if (!staging.isEmpty() && file.size() == size) {
                const qint64 now = anonymousMemory();
                if (atTheProof < 0)
                    atTheProof = now;
                highest = std::max<qint64>(highest, now);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    install(offer, feed);
    installing = false;
    sampler.join();
    offer.archive.clear();
    EXPECT_TRUE(logs->contains(QStringLiteral("install failed: signature(2)"), LogLevel::Error))
        << logs->messages().join('\n').toStdString();
    ASSERT_GE(atTheProof, 0) << "the whole archive was never seen on the disk";
    EXPECT_LT(highest - atTheProof, size / 4);
}

// The program that hands over cannot start: the old bundle goes back in its place at once.
TEST_F(UpdateInstallationTest, AHandoverThatCannotStartPutsTheOldBundleBack)
{
    handOverWith(QStringLiteral("/nonexistent/quendle"));
    const auto before = test::snapshot(bundle());
    const Offer offer = signedOffer(newBundle().bytes());
    const UpdateFeed feed = feedFor(offer);
    install(offer, feed);
    EXPECT_EQ(terminations, 0);
    EXPECT_EQ(test::snapshot(bundle()), before);
    EXPECT_EQ(besideTheBundle(), QStringList({ "Quendle" }));
    EXPECT_EQ(updater->state(), Updater::State::available(feed));
    EXPECT_EQ(alerts->titles(),
        QStringList({ "Install the update?", "The update could not be installed." }));
    EXPECT_TRUE(logs->contains(
        QStringLiteral("install failed: cannot start /nonexistent/quendle"), LogLevel::Error));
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
    EXPECT_EQ(readFile(bundle() + QStringLiteral("/bin/quendle")), probeProgram());
    ASSERT_TRUE(test::spinUntil([&] { return relaunchedInTheBundle(); }));
}

} // namespace
