#include "HotkeyManager.h"

#include "Permissions/PermissionsService.h"
#include "Platform/Application/QtApplicationActivation.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Power/LogindSystemWake.h"
#include "Preferences/Preferences.h"
#include "Support/Log.h"

#include <QPointer>

namespace quendle {

namespace {

HotkeyManager::Environment withDefaults(HotkeyManager::Environment environment)
{
    if (!environment.defaults)
        environment.defaults = &UserDefaults::standard();
    if (!environment.clock)
        environment.clock = &Clock::system();
    if (!environment.makeEngine) {
        Clock* clock = environment.clock;
        environment.makeEngine = [clock](HotkeyEngine::Handler handler) {
            return std::make_unique<HotkeyEngine>(
                std::move(handler), HotkeyEngine::TapFactory(), *clock);
        };
    }
    if (!environment.activation)
        environment.activation = std::make_unique<QtApplicationActivation>();
    if (!environment.wake)
        environment.wake = std::make_unique<LogindSystemWake>();
    return environment;
}

} // namespace

HotkeyManager::HotkeyManager(QObject* parent)
    : HotkeyManager(Environment {}, parent)
{
}

HotkeyManager::HotkeyManager(Environment given, QObject* parent)
    : QObject(parent)
{
    Environment environment = withDefaults(std::move(given));
    m_clock = environment.clock;
    m_makeEngine = std::move(environment.makeEngine);
    m_activation = std::move(environment.activation);
    m_wake = std::move(environment.wake);
    m_store = std::make_unique<HotkeyStore>(*environment.defaults);
}

HotkeyManager::~HotkeyManager()
{
    stop();
    // stop() leaves the suspension watchdog running, so it is ended here.
    m_suspensionWatchdog.cancel();
}

void HotkeyManager::start()
{
    if (m_engine)
        return;
    m_retry.cancel();
    m_retry = {};
    m_engine = m_makeEngine([this](const HotkeyEngine::Event& event) {
        // On the tap thread: hand the event over and return at once.
        QMetaObject::invokeMethod(
            this, [this, event] { deliver(event); }, Qt::QueuedConnection);
    });
    try {
        m_engine->start();
    } catch (const Error& error) {
        // Dropped first, because the retry task and ensureRunning() start an engine only while
        // this is null.
        m_engine.reset();
        failedToStart(error.localizedDescription());
        return;
    }
    // A new engine takes over the flags of the one before, so that Escape still cancels a
    // recording that runs while the tap is rebuilt.
    m_engine->setSuspended(m_isSuspended);
    m_engine->setCapturing(m_capturing);
    // The new engine has no bindings until this call.
    reload();
    setIsRunning(true);
    setStartupError(std::nullopt);
    startHealthCheck();
    observeWake();
    keepAwake();
}

void HotkeyManager::failedToStart(const QString& description)
{
    setIsRunning(false);
    setStartupError(description);
    appLog().error(QStringLiteral("could not start the hotkey tap: %1").arg(description));
    scheduleRetry();
}

void HotkeyManager::deliver(const HotkeyEngine::Event& event)
{
    if (onEvent)
        onEvent(event);
}

void HotkeyManager::scheduleRetry()
{
    m_retry.cancel();
    // The manager may be destroyed during a wait; the weak pointer then reads null, which is
    // tested before any use.
    QPointer<HotkeyManager> self(this);
    Clock* clock = m_clock;
    m_retry = TaskHandle::start([self, clock](CancelToken token) -> QCoro::Task<> {
        while (!token.isCancelled()) {
            const bool slept = co_await clock->sleep(retryInterval, token);
            if (!slept || !self || token.isCancelled() || self->m_engine)
                co_return;
            // Only the permission is polled every 2 seconds; a tap is tried once it is granted.
            if (PermissionsService::state(Permission::accessibility) == PermissionState::granted) {
                appLog().log(
                    QStringLiteral("accessibility is granted now; starting the hotkey tap"));
                self->start();
                // A start() that failed has cancelled this token and scheduled a fresh task, so
                // this loop ends at its condition and the two do not run side by side.
                if (!self || self->m_isRunning)
                    co_return;
            }
        }
    });
    observeActivation();
}

void HotkeyManager::observeActivation()
{
    if (m_activationObserver)
        return;
    // A second way to start besides the timer, and one that does not test the permission first.
    // The connection stays after a success, when ensureRunning() does nothing.
    m_activationObserver = connect(
        m_activation.get(), &ApplicationActivation::didBecomeActive, this,
        [this] { ensureRunning(); }, Qt::QueuedConnection);
}

void HotkeyManager::startHealthCheck()
{
    m_healthCheck.cancel();
    QPointer<HotkeyManager> self(this);
    Clock* clock = m_clock;
    m_healthCheck = TaskHandle::start([self, clock](CancelToken token) -> QCoro::Task<> {
        while (!token.isCancelled()) {
            const bool slept = co_await clock->sleep(healthCheckInterval, token);
            if (!slept || !self || token.isCancelled())
                co_return;
            // After a failed rebuild m_engine is null and later rounds do nothing, until start()
            // replaces this task.
            if (self->m_engine && self->repair())
                self->setLastRepairedAt(clock->wallNow());
        }
    });
}

void HotkeyManager::observeWake()
{
    if (m_wakeObserver)
        return;
    m_wakeObserver = connect(
        m_wake.get(), &SystemWake::didWake, this,
        [this] {
            if (m_engine && repair()) {
                appLog().log(QStringLiteral("hotkey tap was repaired after waking from sleep"));
                setLastRepairedAt(m_clock->wallNow());
            }
        },
        Qt::QueuedConnection);
}

bool HotkeyManager::repair()
{
    // The caller must have checked m_engine. False means either that nothing needed repair or that
    // the engine is gone now, so m_engine has to be tested again before use.
    if (m_engine->ensureAlive())
        return true;
    if (const auto failure = m_engine->rebuildFailure()) {
        m_engine.reset();
        failedToStart(*failure);
    }
    return false;
}

void HotkeyManager::keepAwake()
{
    m_activity = true;
}

void HotkeyManager::stop()
{
    // Timers and observers go before the engine, so none of them can start or repair it again.
    // Events already queued by the tap thread can still reach onEvent afterwards.
    m_healthCheck.cancel();
    m_healthCheck = {};
    m_retry.cancel();
    m_retry = {};
    disconnect(m_activationObserver);
    m_activationObserver = {};
    m_activity = false;
    disconnect(m_wakeObserver);
    m_wakeObserver = {};
    if (m_engine) {
        m_engine->stop();
        m_engine.reset();
    }
    setIsRunning(false);
}

void HotkeyManager::reload()
{
    // Without an engine there is nothing to do: start() reads the store anew.
    if (m_engine)
        m_engine->update(m_store->bindings(), Preferences::doubleTapWindow());
}

void HotkeyManager::set(const std::optional<Hotkey>& hotkey, HotkeyAction action)
{
    m_store->set(hotkey, action);
    reload();
}

void HotkeyManager::setSuspended(bool suspended)
{
    setIsSuspendedValue(suspended);
    if (m_engine)
        m_engine->setSuspended(suspended);
    appLog().log(QStringLiteral("hotkey matching %1")
                     .arg(suspended ? QStringLiteral("suspended") : QStringLiteral("resumed")));
    // Each call restarts the 15 seconds: suspended at 0 and again at 10, matching resumes at 25.
    m_suspensionWatchdog.cancel();
    m_suspensionWatchdog = {};
    if (!suspended)
        return;
    QPointer<HotkeyManager> self(this);
    Clock* clock = m_clock;
    m_suspensionWatchdog = TaskHandle::start([self, clock](CancelToken token) -> QCoro::Task<> {
        const bool slept = co_await clock->sleep(suspensionTimeout, token);
        if (!slept || !self || token.isCancelled())
            co_return;
        appLog().error(QStringLiteral("hotkey matching was still suspended after the timeout; "
                                      "resuming. A hotkey recording was abandoned."));
        // Sets the flag and the engine directly, since setSuspended() would cancel this running
        // task.
        self->setIsSuspendedValue(false);
        if (self->m_engine)
            self->m_engine->setSuspended(false);
    });
}

void HotkeyManager::setCapturing(bool capturing)
{
    // Kept even without an engine; start() passes it on.
    m_capturing = capturing;
    if (m_engine)
        m_engine->setCapturing(capturing);
}

void HotkeyManager::ensureRunning()
{
    if (!m_engine)
        start();
}

void HotkeyManager::expectSyntheticKeys(std::vector<SyntheticKey> keys, Duration validFor)
{
    if (m_engine)
        m_engine->expectSyntheticKeys(std::move(keys), validFor);
}

void HotkeyManager::setIsRunning(bool value)
{
    if (m_isRunning == value)
        return;
    // Stored before the signal, so a slot that reads the property sees the new value.
    m_isRunning = value;
    Q_EMIT isRunningChanged();
}

void HotkeyManager::setStartupError(std::optional<QString> value)
{
    if (m_startupError == value)
        return;
    m_startupError = std::move(value);
    Q_EMIT startupErrorChanged();
}

void HotkeyManager::setLastRepairedAt(QDateTime value)
{
    // An empty optional equals no date, so the first repair always counts as a change.
    if (m_lastRepairedAt == value)
        return;
    m_lastRepairedAt = std::move(value);
    Q_EMIT lastRepairedAtChanged();
}

void HotkeyManager::setIsSuspendedValue(bool value)
{
    if (m_isSuspended == value)
        return;
    m_isSuspended = value;
    Q_EMIT isSuspendedChanged();
}

} // namespace quendle
