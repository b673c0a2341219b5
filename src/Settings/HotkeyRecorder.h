#pragma once

#include "Hotkeys/Hotkey.h"
#include "Platform/Keyboard/LocalKeyMonitor.h"
#include "Support/Clock.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace quendle {

// Captures one new hotkey from the keys pressed in the program's own windows: a key with the
// modifiers held at its press, modifiers held together and let go, one modifier tapped twice
// within the double-tap window, or one modifier tapped once and left alone for that window
// plus 0.05 seconds. Escape alone cancels, and so does the keyboard going to a popup or another
// window: its keys are not meant for the recording. Every event it watches is consumed while it
// records.
class HotkeyRecorder final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY isRecordingChanged)

public:
    explicit HotkeyRecorder(LocalKeyMonitor::Factory makeMonitor = {},
        Clock& clock = Clock::system(), QObject* parent = nullptr);
    ~HotkeyRecorder() override;

    bool isRecording() const { return m_isRecording; }
    const ModifierSet& sessionModifiers() const { return m_sessionModifiers; }
    bool hasPendingHold() const { return m_pendingHold.isActive(); }

    // Each is called after the recording has ended, at most once per recording. A cancelled
    // recording captured nothing.
    std::function<void(const Hotkey&)> onCapture;
    std::function<void()> onCancel;

    // Starts a recording; does nothing while one runs.
    void begin();
    // Ends a recording without reporting anything; also when none runs.
    void end();

    static constexpr std::uint16_t escapeKeyCode = 53;
    static constexpr double holdDelayBeyondWindow = 0.05;

Q_SIGNALS:
    void isRecordingChanged();
    void sessionModifiersChanged();
    void pendingHoldChanged();

private:
    bool handle(const KeyboardEvent& event);
    void finishModifierCycle(const ModifierSet& cycle);
    void awaitSecondTap(const ModifierKey& key, double window);
    void commit(const Hotkey& hotkey);
    void cancel();
    void setRecording(bool value);
    void setSessionModifiers(ModifierSet value);
    void cancelPendingHold();

    struct Release {
        ModifierKey key;
        Duration at;
    };

    LocalKeyMonitor::Factory m_makeMonitor;
    Clock& m_clock;
    bool m_isRecording = false;
    std::unique_ptr<LocalKeyMonitor> m_monitor;
    ModifierSet m_sessionModifiers;
    std::optional<Release> m_lastRelease;
    Timer m_pendingHold;
};

} // namespace quendle
