#include "HotkeyRecorder.h"

#include "Hotkeys/ModifierReader.h"
#include "Platform/Keyboard/QtLocalKeyMonitor.h"
#include "Preferences/Preferences.h"

#include <QPointer>

namespace quendle {

namespace {

Hotkey modifierBinding(const ModifierSet& modifiers, Hotkey::Trigger trigger)
{
    return Hotkey(std::nullopt, modifiers, trigger, false, true);
}

} // namespace

HotkeyRecorder::HotkeyRecorder(LocalKeyMonitor::Factory makeMonitor, Clock& clock, QObject* parent)
    : QObject(parent)
    , m_makeMonitor(makeMonitor ? std::move(makeMonitor) : &QtLocalKeyMonitor::make)
    , m_clock(clock)
{
}

HotkeyRecorder::~HotkeyRecorder()
{
    // Stopped directly, not through end(), so this class sends no signal while it is being
    // destroyed.
    m_pendingHold.stop();
    m_monitor.reset();
}

void HotkeyRecorder::begin()
{
    if (m_isRecording)
        return;
    setRecording(true);
    setSessionModifiers({});
    m_lastRelease.reset();
    QPointer<HotkeyRecorder> self(this);
    m_monitor
        = m_makeMonitor([self](const KeyboardEvent& event) { return self && self->handle(event); },
            [self] {
                if (self && self->m_isRecording)
                    self->cancel();
            });
}

void HotkeyRecorder::end()
{
    cancelPendingHold();
    m_monitor.reset();
    setRecording(false);
    setSessionModifiers({});
}

bool HotkeyRecorder::handle(const KeyboardEvent& event)
{
    if (!m_isRecording)
        return false;
    const ModifierSet held = ModifierReader::modifiers(event.flags);
    switch (event.type) {
    case KeyboardEvent::Type::flagsChanged: {
        ModifierSet cycle = m_sessionModifiers;
        // The set only grows until everything is released. Control down, Shift down, Control up
        // keeps both, and letting go of Shift then finishes a cycle of two.
        cycle.insert(held.begin(), held.end());
        if (held.empty() && !cycle.empty()) {
            setSessionModifiers({});
            finishModifierCycle(cycle);
        } else {
            setSessionModifiers(std::move(cycle));
        }
        return true;
    }
    case KeyboardEvent::Type::keyDown:
        // Escape with a modifier held is an ordinary hotkey. The modifiers held at this moment
        // count, not those let go earlier.
        if (event.keyCode == escapeKeyCode && held.empty())
            cancel();
        else
            commit(Hotkey(event.keyCode, held, Hotkey::Trigger::press, true, false));
        return true;
    case KeyboardEvent::Type::keyUp:
        return false;
    }
    return false;
}

// The double-tap test and the hold delay both run on the monotonic clock: a change of the
// wall clock between two taps must not make or break a double tap.
void HotkeyRecorder::finishModifierCycle(const ModifierSet& cycle)
{
    const double window = Preferences::doubleTapWindow();
    const Duration now = m_clock.monotonicNow();
    if (cycle.size() > 1) {
        commit(modifierBinding(cycle, Hotkey::Trigger::holdModifier));
        return;
    }
    const ModifierKey key = *cycle.begin();
    // Measured from release to release. With a window of 0.30 s, releases at 1.00 and 1.25 are
    // 0.25 apart and make a double tap; at 1.32 the gap is 0.32, so the second release replaces
    // the first and waits anew, until 1.67.
    if (m_lastRelease && m_lastRelease->key == key
        && now - m_lastRelease->at <= fromSeconds(window)) {
        cancelPendingHold();
        m_lastRelease.reset();
        commit(modifierBinding(cycle, Hotkey::Trigger::doubleTap));
        return;
    }
    m_lastRelease = Release { key, now };
    awaitSecondTap(key, window);
}

void HotkeyRecorder::awaitSecondTap(const ModifierKey& key, double window)
{
    cancelPendingHold();
    QPointer<HotkeyRecorder> self(this);
    // Due 0.05 s after the window has closed, so a second tap right at its end can still be
    // handled before the first is taken for a hold.
    m_pendingHold
        = m_clock.singleShot(fromSeconds(window) + fromSeconds(holdDelayBeyondWindow), [self, key] {
              if (!self || !self->m_isRecording)
                  return;
              Q_EMIT self->pendingHoldChanged();
              self->commit(modifierBinding({ key }, Hotkey::Trigger::holdModifier));
          });
    Q_EMIT pendingHoldChanged();
}

void HotkeyRecorder::commit(const Hotkey& hotkey)
{
    end();
    if (onCapture)
        onCapture(hotkey);
}

void HotkeyRecorder::cancel()
{
    end();
    if (onCancel)
        onCancel();
}

void HotkeyRecorder::setRecording(bool value)
{
    if (m_isRecording == value)
        return;
    m_isRecording = value;
    Q_EMIT isRecordingChanged();
}

void HotkeyRecorder::setSessionModifiers(ModifierSet value)
{
    if (m_sessionModifiers == value)
        return;
    m_sessionModifiers = std::move(value);
    Q_EMIT sessionModifiersChanged();
}

void HotkeyRecorder::cancelPendingHold()
{
    if (!m_pendingHold.isActive())
        return;
    m_pendingHold.stop();
    Q_EMIT pendingHoldChanged();
}

} // namespace quendle
