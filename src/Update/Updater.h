#pragma once

#include "Support/Clock.h"
#include "Support/TaskHandle.h"
#include "Update/UpdateErrors.h"
#include "Update/UpdateFeed.h"
#include "Update/UpdateHandover.h"

#include <QCoreApplication>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QVersionNumber>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace quendle {

class UpdateAlerts;
class UpdateInstallation;
class UpdatePrompts;

// The self-updater's schedule and state: checks the feed 30 seconds after start and then once
// a day, and whenever the user asks; reports every assignment of its state to one observer
// (the status menu), and carries an update the user wants through its installation, which
// restarts the program only while no dictation runs.
class Updater final : public QObject {
    Q_OBJECT

public:
    class State {
    public:
        enum class Kind { available, idle, checking, installing };

        State() = default;
        static State available(UpdateFeed feed) { return State(Kind::available, std::move(feed)); }
        static State idle() { return State(Kind::idle); }
        static State checking() { return State(Kind::checking); }
        static State installing() { return State(Kind::installing); }

        Kind kind() const { return m_kind; }
        // The update that can be installed; present exactly when the kind is `available`.
        const std::optional<UpdateFeed>& feed() const { return m_feed; }

        bool operator==(const State&) const = default;

    private:
        explicit State(Kind kind, std::optional<UpdateFeed> feed = std::nullopt)
            : m_kind(kind)
            , m_feed(std::move(feed))
        {
        }
        Kind m_kind = Kind::idle;
        std::optional<UpdateFeed> m_feed;
    };

    using UpdateError = quendle::UpdateError;
    using TransportError = UpdateTransportError;
    using SystemError = UpdateSystemError;
    using NoSpaceError = UpdateNoSpaceError;

    // How this process makes way for the new bundle: the program of the old version that hands
    // over (the old bundle's own when empty), the process the new copy waits for, how long
    // the new copy may stay silent, and the way this process ends.
    struct Handover {
        QString supervisor;
        qint64 processId = QCoreApplication::applicationPid();
        std::function<void()> terminate = [] { QCoreApplication::quit(); };
        Duration silence = UpdateHandover::silence;
    };

    // The program's updater uses the real clock, the maker's host (which serves the feed, the
    // archives and the download page), the running bundle, message boxes and the maker's
    // public keys; tests put their own in.
    explicit Updater(Clock& clock = Clock::system(), QUrl feedHost = UpdateFeed::makerHost(),
        QString bundlePath = runningBundlePath(), std::shared_ptr<UpdateAlerts> alerts = nullptr,
        QList<QByteArray> publicKeys = builtInKeys());
    ~Updater() override;

    const State& state() const { return m_state; }
    // Every assignment reaches the observer, also one that changes nothing.
    void setState(State state);
    void setOnChange(std::function<void()> onChange) { m_onChange = std::move(onChange); }
    // True while a dictation records, transcribes or inserts: asked before the question, after
    // it, and until the restart, which waits for it.
    void setIsBusy(std::function<bool()> isBusy) { m_isBusy = std::move(isBusy); }
    void setHandover(Handover handover) { m_handover = std::move(handover); }

    // Cancels the running schedule, if any, and starts a new one.
    void start();
    // A check the user asked for: it tells the user its outcome.
    void checkNow();
    // Offers the installation of the update found, if there is one.
    void installAvailable();
    // The staging folder of the hand-over that started this copy, which holds the old bundle
    // until the hand-over has heard from this copy: it is not a leftover.
    void spareStagingFolder(const QString& folder) { m_sparedStaging = folder; }
    // This copy was started again after the update with that archive's checksum could not
    // take over: it tells the user, and does not offer that update again.
    void restoredAfterFailedUpdate(const QString& sha256);

    // The feed on the updater's host, decoded; throws TransportError, UpdateError (an answer
    // other than 200) or UpdateFeed::DecodingError.
    QCoro::Task<UpdateFeed> fetchFeed();

    // Why the bundle at that path cannot be replaced in place, or nothing.
    static std::optional<QString> installBlocker(const QString& bundlePath);
    // The running build number and the version shown to people, fixed when the program is built.
    static qint64 currentBuild();
    static QString currentVersion();
    // The running system's version as the feed's minimum means it: the Qt libraries' major,
    // minor and patch numbers.
    static QVersionNumber runningSystemVersion();
    static QString runningBundlePath();
    static QList<QByteArray> builtInKeys();

    static constexpr std::chrono::seconds firstCheckDelay { 30 };
    static constexpr std::chrono::seconds checkInterval { 86'400 };
    static constexpr std::chrono::seconds feedTimeout { 20 };
    // The whole check, however the host sends its bytes.
    static constexpr std::chrono::seconds feedDeadline { 60 };
    static constexpr std::chrono::seconds downloadTimeout { 60 };
    // A download that brings less than this in a minute (8 KiB a second) has failed.
    static constexpr qint64 downloadFloorPerMinute = qint64(8 * 1024) * 60;
    // The largest archive an update may have (256 MiB), as the README says.
    static constexpr qint64 maxArchiveSize = qint64(256) << 20;
    static constexpr qint64 maxSignatureSize = 4096;
    // Far above any real feed; the feed is not signed, so its host must not fill the memory.
    static constexpr qint64 maxFeedSize = 64 * 1024;
    // How often a restart that waits for a dictation asks whether it has ended.
    static constexpr std::chrono::seconds busyPollInterval { 1 };

private:
    // Why an installation failed: what the log says, and what the user may do about it.
    struct Failure {
        QString logged;
        bool refused = false; // the archive is not the maker's
        bool noSpace = false;
    };

    void sweepStagingFolders();
    static QCoro::Task<> runSchedule(
        QPointer<Updater> self, Clock& clock, QFuture<void> sweep, CancelToken token);
    static QCoro::Task<> check(QPointer<Updater> self, bool userInitiated);
    static QCoro::Task<UpdateFeed> fetch(
        std::shared_ptr<QNetworkAccessManager> network, Clock& clock, QUrl location);
    void finishCheck(const State& before, const std::optional<UpdateFeed>& feed,
        const QString& failure, bool userInitiated);
    void confirmInstall(UpdateFeed feed);
    bool askToInstall(const UpdateFeed& feed);
    void install(UpdateFeed feed);
    static QCoro::Task<> runInstallation(QPointer<Updater> self, UpdateFeed feed);
    static QCoro::Task<bool> waitUntilIdle(QPointer<Updater> self);
    static Failure failureOf(const std::exception_ptr& error);
    void installationFailed(const UpdateFeed& feed, const Failure& failure);
    bool wasRefused(const UpdateFeed& feed) const;

    Clock& m_clock;
    QUrl m_feedHost;
    QString m_bundlePath;
    std::unique_ptr<UpdatePrompts> m_prompts;
    std::shared_ptr<QNetworkAccessManager> m_network;
    State m_state = State::idle();
    std::function<void()> m_onChange;
    std::function<bool()> m_isBusy = [] { return false; };
    QList<QByteArray> m_publicKeys;
    Handover m_handover;
    TaskHandle m_schedule;
    // Set while the installation question (or an alert before it) is up, so that a second
    // one cannot open behind it and install twice.
    bool m_asking = false;
    bool m_sweepStarted = false;
    QString m_sparedStaging;
    // Leftover staging folders being removed; empty (finished) once they are gone.
    QFuture<void> m_sweep;
    // The checksum of the archive last refused or last failing to take over: that update is
    // not offered again until the feed announces another.
    QString m_refusedSha256;
};

} // namespace quendle
