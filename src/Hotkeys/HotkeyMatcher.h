#pragma once

#include "Hotkeys/DoubleTapDetector.h"
#include "Hotkeys/HotkeyBindings.h"
#include "Hotkeys/HotkeyEvent.h"
#include "Platform/Keyboard/KeyboardEvent.h"
#include "Support/Clock.h"

#include <functional>
#include <memory>

namespace quendle {

// Turns key events into engaged, disengaged and escape events and decides which events are
// swallowed. At most one hotkey is engaged at a time. Its state belongs to the one thread that
// feeds it events; it takes no lock and never waits.
class HotkeyMatcher {
public:
    // The settings an event is matched with; the engine hands out one immutable copy at a time.
    struct Settings {
        HotkeyBindings bindings;
        Duration doubleTapWindow = fromSeconds(0.3);
    };

    using Emit = std::function<void(const HotkeyEvent&)>;

    HotkeyMatcher(Emit emit, const Clock& clock);

    // Matching while not suspended.
    TapVerdict handle(const KeyboardEvent& event, const Settings& settings, bool capturing);

    const ModifierSet& heldModifiers() const { return m_heldModifiers; }
    std::optional<HotkeyAction> engaged() const { return m_engaged; }

    static constexpr std::uint16_t escapeKeyCode = 53;
    static constexpr Duration staleEngagement = std::chrono::seconds(360);

private:
    TapVerdict handleKeyDown(
        const KeyboardEvent& event, const HotkeyBindings& bindings, bool capturing);
    TapVerdict handleKeyUp(const KeyboardEvent& event, const HotkeyBindings& bindings);
    TapVerdict handleFlagsChanged(const KeyboardEvent& event, const Settings& settings);
    void releaseModifierEngagement(const HotkeyBindings& bindings);
    TapVerdict engageFirstMatch(const HotkeyBindings& bindings, Hotkey::Trigger trigger,
        std::optional<std::uint16_t> keyCode, bool* matched = nullptr);
    void engage(HotkeyAction action);
    void disengage();
    void emit(HotkeyEvent::Kind kind, std::optional<HotkeyAction> action);
    void releaseStaleEngagement();
    const Hotkey* engagedBinding(const HotkeyBindings& bindings) const;

    Emit m_emit;
    const Clock& m_clock;
    ModifierSet m_heldModifiers;
    std::optional<HotkeyAction> m_engaged;
    std::optional<Duration> m_engagedAt;
    DoubleTapDetector m_doubleTap;
};

} // namespace quendle
