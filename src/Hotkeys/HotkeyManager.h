#pragma once

#include "Hotkeys/HotkeyEngine.h"
#include "Hotkeys/HotkeyStore.h"
#include "Support/Clock.h"
#include "Support/TaskHandle.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace quendle {

class ApplicationActivation;
class SystemWake;
class UserDefaults;

// The main-thread face of the hotkeys: owns the bindings store and the engine, starts the
// engine and keeps trying while the keyboard cannot be watched, repairs it every 30 seconds
// and after a wake, suspends matching while a hotkey is recorded (with a watchdog), and
// delivers the engine's events to onEvent on the main thread.
class HotkeyManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)
    Q_PROPERTY(QString startupError READ startupErrorText NOTIFY startupErrorChanged)
    Q_PROPERTY(QDateTime lastRepairedAt READ lastRepairedAtValue NOTIFY lastRepairedAtChanged)
    Q_PROPERTY(bool isSuspended READ isSuspended NOTIFY isSuspendedChanged)

public:
    using EngineFactory
        = std::function<std::unique_ptr<HotkeyEngine>(HotkeyEngine::Handler handler)>;

    // What the manager stands on; each left empty is the desktop's own.
    struct Environment {
        UserDefaults* defaults = nullptr;
        Clock* clock = nullptr;
        EngineFactory makeEngine;
        std::unique_ptr<ApplicationActivation> activation;
        std::unique_ptr<SystemWake> wake;
    };

    explicit HotkeyManager(QObject* parent = nullptr);
    explicit HotkeyManager(Environment environment, QObject* parent = nullptr);
    ~HotkeyManager() override;

    bool isRunning() const { return m_isRunning; }
    const std::optional<QString>& startupError() const { return m_startupError; }
    const std::optional<QDateTime>& lastRepairedAt() const { return m_lastRepairedAt; }
    bool isSuspended() const { return m_isSuspended; }
    HotkeyStore& store() { return *m_store; }

    std::function<void(const HotkeyEngine::Event&)> onEvent;

    void start();
    void stop();
    void reload();
    void set(const std::optional<Hotkey>& hotkey, HotkeyAction action);
    void setSuspended(bool suspended);
    void setCapturing(bool capturing);
    void ensureRunning();
    // The program's own synthetic key events about to be posted, which must not match; each is
    // skipped once within `validFor` from now.
    void expectSyntheticKeys(std::vector<SyntheticKey> keys, Duration validFor);

    static constexpr Duration retryInterval = std::chrono::seconds(2);
    static constexpr Duration healthCheckInterval = std::chrono::seconds(30);
    static constexpr Duration suspensionTimeout = std::chrono::seconds(15);

Q_SIGNALS:
    void isRunningChanged();
    void startupErrorChanged();
    void lastRepairedAtChanged();
    void isSuspendedChanged();

private:
    QString startupErrorText() const { return m_startupError.value_or(QString()); }
    QDateTime lastRepairedAtValue() const { return m_lastRepairedAt.value_or(QDateTime()); }
    void setIsRunning(bool value);
    void setStartupError(std::optional<QString> value);
    void setLastRepairedAt(QDateTime value);
    void setIsSuspendedValue(bool value);

    void scheduleRetry();
    void observeActivation();
    void startHealthCheck();
    void observeWake();
    void keepAwake();
    // A repair of the engine; a rebuild that could not start drops the engine and waits again.
    bool repair();
    void failedToStart(const QString& description);
    void deliver(const HotkeyEngine::Event& event);

    bool m_isRunning = false;
    std::optional<QString> m_startupError;
    std::optional<QDateTime> m_lastRepairedAt;
    bool m_isSuspended = false;
    bool m_capturing = false;

    Clock* m_clock = nullptr;
    EngineFactory m_makeEngine;
    std::unique_ptr<ApplicationActivation> m_activation;
    std::unique_ptr<SystemWake> m_wake;
    std::unique_ptr<HotkeyStore> m_store;
    std::unique_ptr<HotkeyEngine> m_engine;
    TaskHandle m_suspensionWatchdog;
    TaskHandle m_healthCheck;
    TaskHandle m_retry;
    QMetaObject::Connection m_activationObserver;
    // Nothing on Linux may keep the session awake for a keyboard watch; the token only marks
    // that the watch is on.
    bool m_activity = false;
    QMetaObject::Connection m_wakeObserver;
};

} // namespace quendle
