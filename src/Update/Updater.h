#pragma once

#include "Support/Clock.h"
#include "Support/DescribedError.h"
#include "Support/TaskHandle.h"
#include "Update/UpdateFeed.h"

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

// The self-updater: checks the feed 30 seconds after start and then once a day, and whenever
// the user asks; reports every assignment of its state to one observer (the status menu) and
// hands an update the user wants to the installation.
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

    // Failures of a check or an installation; they reach only the log, as the case's name with
    // the carried status in parentheses.
    class UpdateError final : public Error {
    public:
        enum class Kind {
            unzipFailed,
            signature,
            badResponse,
            checksumMismatch,
            noAppInArchive,
            wrongBuild,
            // The archive, or its signature, is larger than an update can be.
            tooLarge
        };
        explicit UpdateError(Kind kind, qint32 status = 0);
        Kind kind() const { return m_kind; }
        // The archive is not the maker's: its checksum or its signature failed.
        bool isRefusal() const;
        QString localizedDescription() const override;

    private:
        Kind m_kind;
        qint32 m_status;
    };

    // A request that got no HTTP answer: no connection, a broken one, or no answer in time.
    class TransportError final : public DescribedError {
    public:
        using DescribedError::DescribedError;
    };

    // A file or process operation that failed, with the system's reason.
    class SystemError final : public DescribedError {
    public:
        using DescribedError::DescribedError;
    };

    // The disk has no room for the update, with the system's reason or the sizes.
    class NoSpaceError final : public DescribedError {
    public:
        using DescribedError::DescribedError;
    };

    // How this process makes way for the new bundle: the shell that reopens the bundle once
    // the process of that id has ended, and the way the process ends.
    struct Handover {
        QString shell = QStringLiteral("/bin/sh");
        qint64 processId = QCoreApplication::applicationPid();
        std::function<void()> terminate = [] { QCoreApplication::quit(); };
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
    // Asked before an installation; true while a dictation is under way.
    void setIsBusy(std::function<bool()> isBusy) { m_isBusy = std::move(isBusy); }
    void setHandover(Handover handover) { m_handover = std::move(handover); }

    // Cancels the running schedule, if any, and starts a new one.
    void start();
    // A check the user asked for: it tells the user its outcome.
    void checkNow();
    // Offers the installation of the update found, if there is one.
    void installAvailable();

    // The feed on the updater's host, decoded; throws TransportError, UpdateError (an answer
    // other than 200) or UpdateFeed::DecodingError.
    QCoro::Task<UpdateFeed> fetchFeed();

    // Why the bundle at that path cannot be replaced in place, or nothing.
    static std::optional<QString> installBlocker(const QString& bundlePath);
    // What a manual installation downloads: the feed's archive where nothing was refused and
    // it lies in the host's download area (on the host's port), else the host's download page.
    static QUrl downloadPage(
        const UpdateFeed& feed, bool refused, const QUrl& host = UpdateFeed::makerHost());
    // The detached signature's address: the archive's with ".sig" appended.
    static QUrl signatureAddress(const QUrl& archive);
    // Starts the shell that waits, for a bounded time, until the process `processId` has
    // ended and then starts the bundle's executable; both go to the script as arguments.
    // Throws SystemError when the shell cannot start.
    static void relaunch(const QString& shell, const QString& bundlePath, qint64 processId);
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
    // How long the relaunch waits for this process to end before it starts the new one anyway
    // (a process id that another program took must not hold it up for ever).
    static constexpr int relaunchWaitSeconds = 10;

private:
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
    static QCoro::Task<QString> download(std::shared_ptr<QNetworkAccessManager> network,
        Clock& clock, QList<QByteArray> keys, UpdateFeed feed, QString bundlePath, QString staging);
    // Why an installation failed: what the log says, and what the user may do about it.
    struct Failure {
        QString logged;
        bool refused = false; // the archive is not the maker's
        bool noSpace = false;
    };
    static Failure failureOf(const std::exception_ptr& error);
    void installationFailed(const UpdateFeed& feed, const Failure& failure);
    void offerFailureDownload(const UpdateFeed& feed, bool noSpace = false);
    bool wasRefused(const UpdateFeed& feed) const;
    void relaunchFailed(const UpdateFeed& feed, const QString& failure);
    void alert(const QString& title, const QString& message);
    void offerDownload(const QString& title, const QString& message, const QUrl& page);

    Clock& m_clock;
    QUrl m_feedHost;
    QString m_bundlePath;
    std::shared_ptr<UpdateAlerts> m_alerts;
    std::shared_ptr<QNetworkAccessManager> m_network;
    State m_state = State::idle();
    std::function<void()> m_onChange;
    std::function<bool()> m_isBusy = [] { return false; };
    QList<QByteArray> m_publicKeys;
    Handover m_handover;
    // The archive last refused for its checksum or signature.
    struct Refusal {
        QUrl url;
        QString sha256;
    };
    std::optional<Refusal> m_refused;
    TaskHandle m_schedule;
    // Set while the installation question (or an alert before it) is up, so that a second
    // one cannot open behind it and install twice.
    bool m_asking = false;
    bool m_sweepStarted = false;
    // Leftover staging folders being removed; empty (finished) once they are gone.
    QFuture<void> m_sweep;
};

} // namespace quendle
