#include "Updater.h"

#include "Support/Log.h"
#include "Update/MessageBoxAlerts.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStorageInfo>
#include <qcoro/qcoronetworkreply.h>

namespace quendle {

namespace {

QString localized(const char* text)
{
    return QCoreApplication::translate("Quendle", text);
}

// A reply is resumed from inside its own finished signal, so it goes once that is over.
struct LaterDeleter {
    void operator()(QObject* object) const { object->deleteLater(); }
};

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
    }
    return {};
}

} // namespace

Updater::UpdateError::UpdateError(Kind kind, qint32 status)
    : m_kind(kind)
    , m_status(status)
{
}

QString Updater::UpdateError::localizedDescription() const
{
    if (m_kind == Kind::unzipFailed || m_kind == Kind::signature)
        return QStringLiteral("%1(%2)").arg(caseName(m_kind)).arg(m_status);
    return caseName(m_kind);
}

Updater::TransportError::TransportError(QString description)
    : m_description(std::move(description))
{
}

QString Updater::TransportError::localizedDescription() const
{
    return m_description;
}

Updater::Updater(
    Clock& clock, QUrl feedHost, QString bundlePath, std::shared_ptr<UpdateAlerts> alerts)
    : m_clock(clock)
    , m_feedHost(std::move(feedHost))
    , m_bundlePath(std::move(bundlePath))
    , m_alerts(alerts ? std::move(alerts) : std::make_shared<MessageBoxAlerts>())
    , m_network(std::make_shared<QNetworkAccessManager>())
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
    m_schedule
        = TaskHandle::start([self = QPointer<Updater>(this), &clock = m_clock](
                                CancelToken token) { return runSchedule(self, clock, token); });
}

// The interval runs from the end of one check to the start of the next.
QCoro::Task<> Updater::runSchedule(QPointer<Updater> self, Clock& clock, CancelToken token)
{
    const bool firstDelayPassed = co_await clock.sleep(firstCheckDelay, token);
    Q_UNUSED(firstDelayPassed);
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
    if (!feed) {
        updateLog().error(QStringLiteral("check failed: %1").arg(failure));
        setState(before);
        if (userInitiated)
            alert(localized("Couldn't check for updates."),
                localized("Check your internet connection and try again."));
        return;
    }
    updateLog().log(
        QStringLiteral("feed: build %1, running %2").arg(feed->build).arg(currentBuild()));
    const bool acceptable = feed->isNewer(currentBuild()) && feed->isTrustedSource(m_feedHost)
        && feed->runs(runningSystemVersion());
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
    QNetworkRequest request(location);
    request.setAttribute(
        QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    const std::unique_ptr<QNetworkReply, LaterDeleter> reply(network->get(request));
    QNetworkReply* const pending = reply.get();
    auto timedOut = std::make_shared<bool>(false);
    Timer timeout = clock.singleShot(feedTimeout, [pending, timedOut] {
        *timedOut = true;
        pending->abort();
    });
    const bool finished = co_await qCoro(pending).waitForFinished();
    Q_UNUSED(finished);
    timeout.stop();
    if (*timedOut)
        throw TransportError(QStringLiteral("The request timed out."));
    const QVariant status = pending->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw TransportError(pending->errorString());
    if (status.toInt() != 200)
        throw UpdateError(UpdateError::Kind::badResponse);
    if (pending->error() != QNetworkReply::NoError)
        throw TransportError(pending->errorString());
    co_return UpdateFeed::decode(pending->readAll());
}

// Asks for consent; the state stays as it is whatever the answer, so a refused or postponed
// update is still offered.
void Updater::confirmInstall(const UpdateFeed& feed)
{
    if (const std::optional<QString> reason = installBlocker(m_bundlePath)) {
        updateLog().log(QStringLiteral("cannot update in place: %1").arg(*reason));
        alert(localized("Quendle can't update itself here."),
            localized(
                "Download the new version from the site and unpack it into your home folder."));
        return;
    }
    if (m_isBusy()) {
        alert(localized("Finish the dictation first."), localized("The update restarts Quendle."));
        return;
    }
    const QPointer<Updater> self(this);
    const bool accepted = m_alerts->ask(localized("Install the update?"),
        localized("Quendle will restart. New version:") + u' ' + feed.version,
        localized("Install and Restart"), localized("Later"));
    // A dictation may have begun while the question was open.
    if (!accepted || !self || m_isBusy())
        return;
    if (m_installer)
        m_installer(feed);
}

void Updater::alert(const QString& title, const QString& message)
{
    m_alerts->message(title, message);
}

// The program replaces its own executable, which needs a writable volume and write access to
// both the executable and the folder that holds it (not the case for a program installed
// under /usr, for example).
std::optional<QString> Updater::installBlocker(const QString& bundlePath)
{
    const QFileInfo bundle(bundlePath);
    const QStorageInfo volume(bundle.absolutePath());
    if (volume.isValid() && volume.isReadOnly())
        return QStringLiteral("read-only volume");
    if (!QFileInfo(bundle.absolutePath()).isWritable() || !bundle.isWritable())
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
    return QCoreApplication::applicationFilePath();
}

} // namespace quendle
