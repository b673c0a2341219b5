#include "Updater.h"

#include "Platform/Bundle/ApplicationBundle.h"
#include "Platform/Bundle/StagingFolders.h"
#include "Platform/CodeSigning/CodeSignature.h"
#include "Support/Log.h"
#include "Update/MessageBoxAlerts.h"
#include "Update/UpdateDownload.h"
#include "Update/UpdateInstallation.h"
#include "Update/UpdatePrompts.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QStorageInfo>
#include <QtConcurrent>
#include <fcntl.h>
#include <qcoro/qcorofuture.h>
#include <unistd.h>

namespace quendle {

namespace {

bool writable(const QString& path)
{
    return faccessat(AT_FDCWD, QFile::encodeName(path).constData(), W_OK, AT_EACCESS) == 0;
}

} // namespace

Updater::Updater(Clock& clock, QUrl feedHost, QString bundlePath,
    std::shared_ptr<UpdateAlerts> alerts, QList<QByteArray> publicKeys)
    : m_clock(clock)
    , m_feedHost(std::move(feedHost))
    , m_bundlePath(std::move(bundlePath))
    , m_prompts(std::make_unique<UpdatePrompts>(
          alerts ? std::move(alerts) : std::make_shared<MessageBoxAlerts>(), m_feedHost))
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
    m_sweep = QtConcurrent::run([bundle = m_bundlePath, spared = m_sparedStaging] {
        const StagingFolders::Swept swept = StagingFolders::sweep(bundle,
            spared.isEmpty() ? QStringList()
                             : QStringList { QFileInfo(spared).absoluteFilePath() });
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
            m_prompts->couldNotCheck();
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
            m_prompts->couldNotInstall();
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
        m_prompts->upToDate(currentVersion());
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
        m_prompts->cannotUpdateHere(feed);
        return false;
    }
    if (m_isBusy()) {
        m_prompts->finishDictationFirst();
        return false;
    }
    return m_prompts->askToInstall(feed);
}

void Updater::install(UpdateFeed feed)
{
    setState(State::installing());
    TaskHandle::start([self = QPointer<Updater>(this), feed = std::move(feed)](
                          CancelToken) { return runInstallation(self, feed); });
}

// The download and the proofs run while the user dictates; the swap and the restart wait
// until no dictation records, transcribes or inserts. The old bundle stays in the staging folder
// until the new copy has said that it runs.
QCoro::Task<> Updater::runInstallation(QPointer<Updater> self, UpdateFeed feed)
{
    const QFuture<void> sweep = self->m_sweep;
    co_await sweep;
    if (!self)
        co_return;
    const UpdateInstallation::Limits limits { maxArchiveSize, maxSignatureSize, downloadTimeout,
        downloadFloorPerMinute };
    auto installation = std::make_shared<UpdateInstallation>(
        UpdateInstallation::Source { self->m_network, self->m_clock, self->m_publicKeys }, limits,
        feed, self->m_bundlePath);
    std::exception_ptr failed;
    bool swapped = false;
    try {
        co_await installation->prepare();
        if (!co_await waitUntilIdle(self))
            co_return;
        co_await installation->swap();
        swapped = true;
        // The swap takes a moment, in which a dictation may have begun.
        if (!co_await waitUntilIdle(self))
            co_return;
        updateLog().log(QStringLiteral("installed build %1, relaunching").arg(feed.build));
        const Handover& handover = self->m_handover;
        installation->handOver(handover.supervisor, handover.processId, handover.silence);
    } catch (...) {
        failed = std::current_exception();
    }
    if (!failed) {
        self->m_handover.terminate();
        co_return;
    }
    if (swapped) {
        try {
            co_await installation->swapBack();
        } catch (...) {
            updateLog().error(QStringLiteral("cannot put the old version back: %1")
                                  .arg(Error::describe(std::current_exception())));
        }
    }
    // The alert may stay up for long; nothing of the refused update stays meanwhile.
    co_await installation->discard();
    if (self)
        self->installationFailed(feed, failureOf(failed));
}

// False when the updater went away meanwhile.
QCoro::Task<bool> Updater::waitUntilIdle(QPointer<Updater> self)
{
    bool told = false;
    while (self && self->m_isBusy()) {
        if (!std::exchange(told, true))
            updateLog().log(QStringLiteral("the restart waits for the dictation to end"));
        Clock& clock = self->m_clock;
        const bool waited = co_await clock.sleep(busyPollInterval);
        Q_UNUSED(waited);
    }
    co_return bool(self);
}

Updater::Failure Updater::failureOf(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const UpdateError& failure) {
        return { failure.localizedDescription(), failure.isRefusal(), false };
    } catch (const NoSpaceError& failure) {
        return { failure.localizedDescription(), false, true };
    } catch (...) {
        return { Error::describe(error), false, false };
    }
}

// An archive refused for what it is would be refused again: it is not offered until the feed
// announces another.
void Updater::installationFailed(const UpdateFeed& feed, const Failure& failure)
{
    updateLog().error(QStringLiteral("install failed: %1").arg(failure.logged));
    if (failure.refused)
        m_refusedSha256 = feed.sha256.toLower();
    setState(failure.refused ? State::idle() : State::available(feed));
    m_prompts->couldNotInstall(failure.noSpace);
}

void Updater::restoredAfterFailedUpdate(const QString& sha256)
{
    m_refusedSha256 = sha256.toLower();
    m_prompts->couldNotInstall();
}

bool Updater::wasRefused(const UpdateFeed& feed) const
{
    return !m_refusedSha256.isEmpty() && m_refusedSha256 == feed.sha256.toLower();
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
