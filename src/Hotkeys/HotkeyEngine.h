#pragma once

#include "Hotkeys/HotkeyBindings.h"
#include "Hotkeys/HotkeyEvent.h"
#include "Hotkeys/HotkeyMatcher.h"
#include "Platform/Keyboard/KeyboardTap.h"
#include "Support/Clock.h"
#include "Support/Error.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

class QThread;

namespace quendle {

// Watches the keyboard on a thread of its own, matches every key event against the bindings
// and reports engaged, disengaged and escape events to its handler, on that thread. It repairs
// itself when asked (ensureAlive). One lock guards what the main thread writes and the tap
// thread reads; the matching state belongs to the tap thread alone.
class HotkeyEngine {
public:
    using Event = HotkeyEvent;
    using Handler = std::function<void(const Event&)>;
    // Makes a tap, or nothing when the keyboard cannot be watched.
    using TapFactory = std::function<std::unique_ptr<KeyboardTap>()>;

    class Failure final : public Error {
    public:
        enum class Case { tapCreationFailed };
        explicit Failure(Case c = Case::tapCreationFailed)
            : errorCase(c)
        {
        }
        QString localizedDescription() const override;
        Case errorCase;
    };

    explicit HotkeyEngine(Handler handler, TapFactory makeTap = {}, Clock& clock = Clock::system());
    // Stops, so that no tap callback runs on a released engine.
    ~HotkeyEngine();
    HotkeyEngine(const HotkeyEngine&) = delete;
    HotkeyEngine& operator=(const HotkeyEngine&) = delete;

    // Main thread. Throws Failure.
    void start();
    // Main thread; returns once the tap thread has ended.
    void stop();
    // Main thread: repairs the tap and its thread when needed; true when a repair took. A
    // rebuild whose start failed is no repair: the engine is then left without a tap and
    // rebuildFailure() tells why.
    bool ensureAlive();
    std::optional<QString> rebuildFailure() const { return m_rebuildFailure; }

    void update(HotkeyBindings bindings, double doubleTapWindow);
    void setSuspended(bool suspended);
    void setCapturing(bool capturing);
    double secondsSinceHeartbeat() const;
    // The program's own key events about to be posted, skipped once each for `validFor` from
    // now on the tap's clock.
    void expectSyntheticKeys(std::vector<SyntheticKey> keys, Duration validFor);

    static const QString threadName;
    static constexpr Duration heartbeatInterval = std::chrono::seconds(2);
    static constexpr double deadHeartbeatSeconds = 30;

private:
    struct Guarded;

    void runTapLoop();
    void beat();
    bool rebuild();
    std::shared_ptr<KeyboardTap> currentTap() const;
    TapVerdict handle(const KeyboardEvent& event);
    void handleDisabled(const QString& reason);
    // The key combinations a verdict may swallow under the current settings: none while
    // suspended.
    std::set<KeyCombination> swallowableKeys() const;
    void pushSwallowableKeys();

    Handler m_handler;
    TapFactory m_makeTap;
    Clock& m_clock;

    mutable std::mutex m_lock;
    std::shared_ptr<const HotkeyMatcher::Settings> m_settings;
    bool m_suspended = false;
    bool m_capturing = false;
    std::shared_ptr<KeyboardTap> m_tap;
    std::optional<Duration> m_lastHeartbeat;
    bool m_stopping = false;

    // Main thread only.
    std::unique_ptr<QThread> m_thread;
    std::optional<QString> m_rebuildFailure;

    // Tap thread only.
    HotkeyMatcher m_matcher;
};

} // namespace quendle
