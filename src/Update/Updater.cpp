#include "Updater.h"

#include "Platform/Archive/ZipExtractor.h"
#include "Platform/Bundle/ApplicationBundle.h"
#include "Platform/Bundle/StagingFolders.h"
#include "Platform/CodeSigning/CodeSignature.h"
#include "Support/Localized.h"
#include "Support/Log.h"
#include "Update/MessageBoxAlerts.h"
#include "Update/UpdateDownload.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QtConcurrent>
#include <fcntl.h>
#include <qcoro/qcorofuture.h>
#include <unistd.h>

namespace quendle {

namespace {

QString caseName(Updater::UpdateError::Kind kind)
{
    using Kind = Updater::UpdateError::Kind;
    switch (kind) {
    case Kind::unzipFailed:
        return QStringLiteral("unzipFailed");
    case Kind::signature:
        return QStringLiteral("signature");
    case Kind::badResponse:
        return QStringLiteral("badResponse");
    case Kind::checksumMismatch:
        return QStringLiteral("checksumMismatch");
    case Kind::noAppInArchive:
        return QStringLiteral("noAppInArchive");
    case Kind::wrongBuild:
        return QStringLiteral("wrongBuild");
    case Kind::tooLarge:
        return QStringLiteral("tooLarge");
    }
    return {};
}

// Waits for the process to end, a bounded time, then starts the bundle's executable. The
// process id and the bundle's path come in as arguments, never as text of the script.
QString relaunchScript()
{
    return QStringLiteral("tries=0\n"
                          "while kill -0 \"$1\" 2>/dev/null && [ \"$tries\" -lt %1 ]; do\n"
                          "  sleep 0.2\n"
                          "  tries=$((tries + 1))\n"
                          "done\n"
                          "exec \"$2/%2\"\n")
        .arg(Updater::relaunchWaitSeconds * 5)
        .arg(ApplicationBundle::executablePath);
}

bool writable(const QString& path)
{
    return faccessat(AT_FDCWD, QFile::encodeName(path).constData(), W_OK, AT_EACCESS) == 0;
}

// What the archive says it unpacks to must fit on the disk before an entry is written, and
// nothing beyond it is ever written.
ZipExtractor::Limits roomToUnpack(const QByteArray& archive, const QString& staging)
{
    ZipExtractor::Limits limits;
    const ZipExtractor::Declared declared = ZipExtractor::declaredSize(archive);
    if (declared.bytes > limits.maxBytes || declared.entries > limits.maxEntries)
        throw Updater::UpdateError(Updater::UpdateError::Kind::tooLarge);
    // Each entry takes at least a block of its own.
    constexpr qint64 blockSize = 4096;
    const qint64 needed = declared.bytes + declared.entries * blockSize;
    const qint64 available = QStorageInfo(staging).bytesAvailable();
    if (available >= 0 && needed > available)
        throw Updater::NoSpaceError(
            QStringLiteral("not enough free space: the update unpacks to %1 bytes, %2 are free")
                .arg(needed)
                .arg(available));
    limits.maxBytes = declared.bytes;
    return limits;
}

// Checks the archive's bytes before a single entry is unpacked, then the bundle it unpacks to;
// runs off the main thread. Returns the new bundle's path.
QString proveAndUnpack(const UpdateFeed& feed, const QByteArray& signatureText,
    const QList<QByteArray>& keys, const QString& staging, const QString& bundleName)
{
    using Error = Updater::UpdateError;
    QFile file(QDir(staging).filePath(QStringLiteral("update.zip")));
    if (!file.open(QIODevice::ReadOnly))
        throw Updater::SystemError(file.errorString());
    // Mapped, not read: the archive's pages come from the disk as the checks need them and
    // never all sit in memory at once.
    uchar* const mapped = file.size() > 0 ? file.map(0, file.size()) : nullptr;
    if (file.size() > 0 && !mapped)
        throw Updater::SystemError(file.errorString());
    const QByteArray archive
        = QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), mapped ? file.size() : 0);
    const QByteArray digest = QCryptographicHash::hash(archive, QCryptographicHash::Sha256).toHex();
    if (QString::fromLatin1(digest) != feed.sha256.toLower())
        throw Error(Error::Kind::checksumMismatch);
    const CodeSignature::Status signed_
        = CodeSignature::verifyArchive(archive, signatureText, keys);
    if (signed_ != CodeSignature::valid)
        throw Error(Error::Kind::signature, signed_);
    const QString unpacked = QDir(staging).filePath(QStringLiteral("unpacked"));
    ZipExtractor::extract(archive, unpacked, roomToUnpack(archive, staging));
    const QString bundle = QDir(unpacked).filePath(bundleName);
    const QFileInfo found(bundle);
    if (!found.isDir() || found.isSymLink())
        throw Error(Error::Kind::noAppInArchive);
    const CodeSignature::Status named
        = CodeSignature::checkBundle(bundle, ApplicationBundle::identifier);
    if (named != CodeSignature::valid)
        throw Error(Error::Kind::signature, named);
    const auto manifest = ApplicationBundle::manifest(bundle);
    if (!manifest || manifest->build != QString::number(feed.build))
        throw Error(Error::Kind::wrongBuild);
    return bundle;
}

// The new bundle's path, or why there is none.
using Proof = std::pair<QString, std::exception_ptr>;

QFuture<Proof> startProof(const UpdateFeed& feed, const QByteArray& signatureText,
    const QList<QByteArray>& keys, const QString& staging, const QString& bundleName)
{
    return QtConcurrent::run([feed, signatureText, keys, staging, bundleName]() -> Proof {
        try {
            return { proveAndUnpack(feed, signatureText, keys, staging, bundleName), nullptr };
        } catch (...) {
            return { QString(), std::current_exception() };
        }
    });
}

} // namespace

Updater::UpdateError::UpdateError(Kind kind, qint32 status)
    : m_kind(kind)
    , m_status(status)
{
}

bool Updater::UpdateError::isRefusal() const
{
    return m_kind == Kind::checksumMismatch || m_kind == Kind::signature;
}

QString Updater::UpdateError::localizedDescription() const
{
    if (m_kind == Kind::unzipFailed || m_kind == Kind::signature)
        return QStringLiteral("%1(%2)").arg(caseName(m_kind)).arg(m_status);
    return caseName(m_kind);
}

Updater::Updater(Clock& clock, QUrl feedHost, QString bundlePath,
    std::shared_ptr<UpdateAlerts> alerts, QList<QByteArray> publicKeys)
    : m_clock(clock)
    , m_feedHost(std::move(feedHost))
    , m_bundlePath(std::move(bundlePath))
    , m_alerts(alerts ? std::move(alerts) : std::make_shared<MessageBoxAlerts>())
    , m_network(std::make_shared<QNetworkAccessManager>())
    , m_publicKeys(std::move(publicKeys))
{
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

Updater::~Updater()
{
    m_schedule.cancel();
}

void Updater::setState(State state)
{
    m_state = std::move(state);
    if (m_onChange)
        m_onChange();
}

void Updater::start()
{
    m_schedule.cancel();
    if (!m_sweepStarted)
        sweepStagingFolders();
    m_schedule = TaskHandle::start(
        [self = QPointer<Updater>(this), &clock = m_clock, sweep = m_sweep](
            CancelToken token) { return runSchedule(self, clock, sweep, token); });
}

// What an installation cut short by a quit or a crash left beside the bundle goes once, at the
// first start, off the main thread; an installation waits for it, so that its own staging
// folder is never taken for a leftover.
void Updater::sweepStagingFolders()
{
    m_sweepStarted = true;
    if (m_bundlePath.isEmpty())
        return;
    m_sweep = QtConcurrent::run([bundle = m_bundlePath] {
        const StagingFolders::Swept swept = StagingFolders::sweep(bundle);
        for (const QString& folder : swept.removed)
            updateLog().log(QStringLiteral("removed leftover staging folder %1").arg(folder));
        for (const QString& folder : swept.failed)
            updateLog().error(
                QStringLiteral("cannot remove leftover staging folder %1").arg(folder));
    });
}

// The interval runs from the end of one check to the start of the next.
QCoro::Task<> Updater::runSchedule(
    QPointer<Updater> self, Clock& clock, QFuture<void> sweep, CancelToken token)
{
    const bool firstDelayPassed = co_await clock.sleep(firstCheckDelay, token);
    Q_UNUSED(firstDelayPassed);
    co_await sweep;
    while (!token.isCancelled()) {
        if (self)
            co_await check(self, false);
        if (token.isCancelled())
            co_return;
        const bool intervalPassed = co_await clock.sleep(checkInterval, token);
        Q_UNUSED(intervalPassed);
    }
}

void Updater::checkNow()
{
    TaskHandle::start([self = QPointer<Updater>(this)](CancelToken) { return check(self, true); });
}

void Updater::installAvailable()
{
    if (m_state.kind() == State::Kind::available)
        confirmInstall(*m_state.feed());
}

// The checking state is the only guard against two checks at once: a check asked for while
// another runs, or while an update installs, is dropped without a word.
QCoro::Task<> Updater::check(QPointer<Updater> self, bool userInitiated)
{
    if (!self)
        co_return;
    const State::Kind kind = self->m_state.kind();
    if (kind == State::Kind::checking || kind == State::Kind::installing)
        co_return;
    const State before = self->m_state;
    self->setState(State::checking());
    std::optional<UpdateFeed> feed;
    QString failure;
    try {
        UpdateFeed fetched = co_await self->fetchFeed();
        feed = std::move(fetched);
    } catch (const Error& error) {
        failure = error.localizedDescription();
    } catch (const std::exception& error) {
        failure = QString::fromLocal8Bit(error.what());
    }
    if (!self)
        co_return;
    self->finishCheck(before, feed, failure, userInitiated);
}

void Updater::finishCheck(const State& before, const std::optional<UpdateFeed>& feed,
    const QString& failure, bool userInitiated)
{
    // The question may have stayed open while this check ran, and the update it offered is
    // being installed now: the menu must not offer it a second time.
    const bool installing = m_state.kind() == State::Kind::installing;
    if (!feed) {
        updateLog().error(QStringLiteral("check failed: %1").arg(failure));
        if (installing)
            return;
        setState(before);
        if (userInitiated)
            alert(localized("Couldn't check for updates."),
                localized("Check your internet connection and try again."));
        return;
    }
    updateLog().log(
        QStringLiteral("feed: build %1, running %2").arg(feed->build).arg(currentBuild()));
    if (installing)
        return;
    const bool acceptable = feed->isNewer(currentBuild()) && feed->isTrustedSource(m_feedHost)
        && feed->runs(runningSystemVersion());
    if (acceptable && wasRefused(*feed)) {
        setState(State::idle());
        if (userInitiated)
            offerFailureDownload(*feed);
        return;
    }
    if (acceptable) {
        setState(State::available(*feed));
        if (userInitiated)
            confirmInstall(*feed);
        return;
    }
    setState(State::idle());
    if (userInitiated)
        alert(localized("You're up to date."),
            localized("Installed version:") + u' ' + currentVersion());
}

QCoro::Task<UpdateFeed> Updater::fetchFeed()
{
    return fetch(m_network, m_clock, UpdateFeed::location(m_feedHost));
}

QCoro::Task<UpdateFeed> Updater::fetch(
    std::shared_ptr<QNetworkAccessManager> network, Clock& clock, QUrl location)
{
    QBuffer body;
    body.open(QIODevice::WriteOnly);
    co_await UpdateDownload::get(
        std::move(network), clock, location, body, { maxFeedSize, feedTimeout, feedDeadline, 0 });
    co_return UpdateFeed::decode(body.data());
}

// Asks for consent (the feed is a copy: the state that held it may change while the question
// is open); the state stays as it is whatever the answer, so a refused or postponed
// update is still offered. The alerts are modal, but the menu behind them may still offer the
// update: one question at a time.
void Updater::confirmInstall(UpdateFeed feed)
{
    if (m_asking)
        return;
    const QPointer<Updater> self(this);
    m_asking = true;
    const bool confirmed = askToInstall(feed);
    if (!self)
        return;
    m_asking = false;
    // A dictation may have begun while the question was open.
    if (confirmed && !m_isBusy())
        install(feed);
}

bool Updater::askToInstall(const UpdateFeed& feed)
{
    if (const std::optional<QString> reason = installBlocker(m_bundlePath)) {
        updateLog().log(QStringLiteral("cannot update in place: %1").arg(*reason));
        offerDownload(localized("Quendle can't update itself here."),
            localized(
                "Download the new version from the site and unpack it into your home folder."),
            downloadPage(feed, false, m_feedHost));
        return false;
    }
    if (m_isBusy()) {
        alert(localized("Finish the dictation first."), localized("The update restarts Quendle."));
        return false;
    }
    return m_alerts->ask(localized("Install the update?"),
        localized("Quendle will restart. New version:") + u' ' + feed.version,
        localized("Install and Restart"), localized("Later"));
}

void Updater::install(UpdateFeed feed)
{
    setState(State::installing());
    TaskHandle::start([self = QPointer<Updater>(this), feed = std::move(feed)](
                          CancelToken) { return runInstallation(self, feed); });
}

// The staging folder lies beside the bundle, on its volume, private to this user; it goes
// when the installation ends, with the old bundle in it after a success.
QCoro::Task<> Updater::runInstallation(QPointer<Updater> self, UpdateFeed feed)
{
    const QString bundle = self->m_bundlePath;
    const QFuture<void> sweep = self->m_sweep;
    co_await sweep;
    if (!self)
        co_return;
    QTemporaryDir staging(StagingFolders::nameTemplate(bundle));
    std::exception_ptr failed;
    try {
        if (!staging.isValid())
            throw SystemError(
                QStringLiteral("cannot create the staging folder: %1").arg(staging.errorString()));
        const QString incoming = co_await download(
            self->m_network, self->m_clock, self->m_publicKeys, feed, bundle, staging.path());
        if (!self)
            co_return;
        ApplicationBundle::replace(bundle, incoming);
    } catch (...) {
        failed = std::current_exception();
    }
    if (!self)
        co_return;
    if (failed) {
        // The alert may stay up for long; nothing of the refused update stays meanwhile.
        staging.remove();
        self->installationFailed(feed, failureOf(failed));
        co_return;
    }
    std::optional<QString> failure;
    updateLog().log(QStringLiteral("installed build %1, relaunching").arg(feed.build));
    const Handover handover = self->m_handover;
    try {
        relaunch(handover.shell, bundle, handover.processId);
    } catch (const std::exception& error) {
        failure = Error::describe(error);
    }
    staging.remove();
    if (failure) {
        self->relaunchFailed(feed, *failure);
        co_return;
    }
    handover.terminate();
}

QCoro::Task<QString> Updater::download(std::shared_ptr<QNetworkAccessManager> network, Clock& clock,
    QList<QByteArray> keys, UpdateFeed feed, QString bundlePath, QString staging)
{
    QBuffer signature;
    signature.open(QIODevice::WriteOnly);
    co_await UpdateDownload::get(network, clock, signatureAddress(feed.url), signature,
        { maxSignatureSize, downloadTimeout, std::nullopt, downloadFloorPerMinute });
    QFile archive(QDir(staging).filePath(QStringLiteral("update.zip")));
    // Unbuffered, so that a write that fails says why at once, and not a later flush.
    if (!archive.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw SystemError(archive.errorString());
    co_await UpdateDownload::get(network, clock, feed.url, archive,
        { maxArchiveSize, downloadTimeout, std::nullopt, downloadFloorPerMinute });
    if (!archive.flush())
        throw SystemError(archive.errorString());
    archive.close();
    const QString bundleName = QFileInfo(bundlePath).fileName();
    const QByteArray signatureText = signature.data();
    // Built outside the co_await: g++ 12 destroys a lambda's captures inside one twice.
    QFuture<Proof> work = startProof(feed, signatureText, keys, staging, bundleName);
    const Proof proved = co_await work;
    if (proved.second)
        std::rethrow_exception(proved.second);
    co_return proved.first;
}

// An archive refused for what it is would be refused again: it is not offered until the feed
// announces another.
Updater::Failure Updater::failureOf(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const UpdateError& failure) {
        return { failure.localizedDescription(), failure.isRefusal(), false };
    } catch (const NoSpaceError& failure) {
        return { failure.localizedDescription(), false, true };
    } catch (const std::exception& failure) {
        return { Error::describe(failure), false, false };
    } catch (...) {
        return { Error::describe(error), false, false };
    }
}

void Updater::installationFailed(const UpdateFeed& feed, const Failure& failure)
{
    updateLog().error(QStringLiteral("install failed: %1").arg(failure.logged));
    if (failure.refused)
        m_refused = Refusal { feed.url, feed.sha256.toLower() };
    setState(failure.refused ? State::idle() : State::available(feed));
    offerFailureDownload(feed, failure.noSpace);
}

void Updater::offerFailureDownload(const UpdateFeed& feed, bool noSpace)
{
    offerDownload(localized("The update could not be installed."),
        noSpace ? localized("There is not enough free space on the disk. Free up some space and "
                            "try again, or download the new version from the site.")
                : localized("Nothing was changed. Try again later or download the new version "
                            "from the site."),
        downloadPage(feed, true, m_feedHost));
}

// The new bundle is in place but this process could not hand over to it: the old code goes on
// running until the user starts the program again.
void Updater::relaunchFailed(const UpdateFeed& feed, const QString& failure)
{
    updateLog().error(QStringLiteral("install failed: %1").arg(failure));
    setState(State::available(feed));
    alert(localized("The update is installed, but Quendle couldn't restart."),
        localized("Quit Quendle and start it again to use the new version."));
}

bool Updater::wasRefused(const UpdateFeed& feed) const
{
    return m_refused && m_refused->url == feed.url && m_refused->sha256 == feed.sha256.toLower();
}

void Updater::alert(const QString& title, const QString& message)
{
    m_alerts->message(title, message);
}

void Updater::offerDownload(const QString& title, const QString& message, const QUrl& page)
{
    if (m_alerts->ask(title, message, localized("Download"), localized("Close")))
        m_alerts->open(page);
}

// Where this copy cannot update itself, the archive the feed named is the one the user unpacks
// by hand, when it lies in the maker's download area on the host's own port. After a refusal
// the archive is the very file the program would not install: the user gets the site's page.
QUrl Updater::downloadPage(const UpdateFeed& feed, bool refused, const QUrl& host)
{
    constexpr int httpsPort = 443;
    if (!refused && feed.isTrustedSource(host) && feed.url.port(httpsPort) == host.port(httpsPort))
        return feed.url;
    return host.resolved(QUrl(QStringLiteral("/download/")));
}

QUrl Updater::signatureAddress(const QUrl& archive)
{
    QUrl address = archive;
    address.setPath(archive.path(QUrl::FullyEncoded) + QStringLiteral(".sig"), QUrl::TolerantMode);
    return address;
}

void Updater::relaunch(const QString& shell, const QString& bundlePath, qint64 processId)
{
    const QStringList arguments { QStringLiteral("-c"), relaunchScript(),
        QStringLiteral("relaunch"), QString::number(processId), bundlePath };
    if (!QProcess::startDetached(shell, arguments, QDir::rootPath()))
        throw SystemError(QStringLiteral("cannot start %1").arg(shell));
}

// The whole bundle is swapped for the new one, which needs a bundle (not a build tree), on a
// writable volume, outside the package manager's /usr, with write access to the bundle and the
// folder that holds it for this user (a root-owned install is not writable by anyone else).
std::optional<QString> Updater::installBlocker(const QString& bundlePath)
{
    const QString path = QFileInfo(bundlePath).absoluteFilePath();
    if (path.startsWith(QLatin1String("/usr/")) && !path.startsWith(QLatin1String("/usr/local/")))
        return QStringLiteral("package-managed");
    if (bundlePath.isEmpty() || !ApplicationBundle::manifest(bundlePath))
        return QStringLiteral("not an installed bundle");
    const QStorageInfo volume(path);
    if (volume.isValid() && volume.isReadOnly())
        return QStringLiteral("read-only volume");
    if (!writable(QFileInfo(path).absolutePath()) || !writable(path))
        return QStringLiteral("not writable");
    return std::nullopt;
}

qint64 Updater::currentBuild()
{
    return QUENDLE_BUILD_NUMBER;
}

QString Updater::currentVersion()
{
    return QStringLiteral(QUENDLE_VERSION);
}

// A build runs wherever the Qt libraries it was built against are there, so the feed's minimum
// system is the lowest Qt version it needs.
QVersionNumber Updater::runningSystemVersion()
{
    return QVersionNumber::fromString(QLatin1String(qVersion()));
}

QString Updater::runningBundlePath()
{
    return ApplicationBundle::runningPath();
}

QList<QByteArray> Updater::builtInKeys()
{
    return CodeSignature::builtInKeys();
}

} // namespace quendle
