#pragma once

#include "Support/Clock.h"
#include "Support/Error.h"
#include "Support/TaskHandle.h"
#include "Update/UpdateFeed.h"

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
            wrongBuild
        };
        explicit UpdateError(Kind kind, qint32 status = 0);
        Kind kind() const { return m_kind; }
        QString localizedDescription() const override;

    private:
        Kind m_kind;
        qint32 m_status;
    };

    // A request that got no HTTP answer: no connection, a broken one, or no answer in time.
    class TransportError final : public Error {
    public:
        explicit TransportError(QString description);
        QString localizedDescription() const override;

    private:
        QString m_description;
    };

    // The program's updater uses the real clock, the maker's host, the running executable and
    // message boxes; tests put their own in.
    explicit Updater(Clock& clock = Clock::system(), QUrl feedHost = UpdateFeed::makerHost(),
        QString bundlePath = runningBundlePath(), std::shared_ptr<UpdateAlerts> alerts = nullptr);
    ~Updater() override;

    const State& state() const { return m_state; }
    // Every assignment reaches the observer, also one that changes nothing.
    void setState(State state);
    void setOnChange(std::function<void()> onChange) { m_onChange = std::move(onChange); }
    // Asked before an installation; true while a dictation is under way.
    void setIsBusy(std::function<bool()> isBusy) { m_isBusy = std::move(isBusy); }
    // The installation steps, handed a confirmed update; until they exist nothing is
    // installed and the update stays offered.
    void setInstaller(std::function<void(const UpdateFeed&)> installer)
    {
        m_installer = std::move(installer);
    }

    // Cancels the running schedule, if any, and starts a new one.
    void start();
    // A check the user asked for: it tells the user its outcome.
    void checkNow();
    // Offers the installation of the update found, if there is one.
    void installAvailable();

    // The feed on the updater's host, decoded; throws TransportError, UpdateError (an answer
    // other than 200) or UpdateFeed::DecodingError.
    QCoro::Task<UpdateFeed> fetchFeed();

    // Why the program at that path cannot replace itself in place, or nothing.
    static std::optional<QString> installBlocker(const QString& bundlePath);
    // The running build number and the version shown to people, fixed when the program is built.
    static qint64 currentBuild();
    static QString currentVersion();
    // The running system's version as the feed's minimum means it: the Qt libraries' major,
    // minor and patch numbers.
    static QVersionNumber runningSystemVersion();
    static QString runningBundlePath();

    static constexpr std::chrono::seconds firstCheckDelay { 30 };
    static constexpr std::chrono::seconds checkInterval { 86'400 };
    static constexpr std::chrono::seconds feedTimeout { 20 };

private:
    static QCoro::Task<> runSchedule(QPointer<Updater> self, Clock& clock, CancelToken token);
    static QCoro::Task<> check(QPointer<Updater> self, bool userInitiated);
    static QCoro::Task<UpdateFeed> fetch(
        std::shared_ptr<QNetworkAccessManager> network, Clock& clock, QUrl location);
    void finishCheck(const State& before, const std::optional<UpdateFeed>& feed,
        const QString& failure, bool userInitiated);
    void confirmInstall(const UpdateFeed& feed);
    void alert(const QString& title, const QString& message);

    Clock& m_clock;
    QUrl m_feedHost;
    QString m_bundlePath;
    std::shared_ptr<UpdateAlerts> m_alerts;
    std::shared_ptr<QNetworkAccessManager> m_network;
    State m_state = State::idle();
    std::function<void()> m_onChange;
    std::function<bool()> m_isBusy = [] { return false; };
    std::function<void(const UpdateFeed&)> m_installer;
    TaskHandle m_schedule;
};

} // namespace quendle
