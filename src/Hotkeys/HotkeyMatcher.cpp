/*
 * Turns key events into engaged, disengaged and escape events, and says for each key event whether
 * to pass it on or swallow it. Key downs engage press hotkeys, modifier changes engage the
 * double-tap and hold ones, and at most one action is engaged at a time. Only the action is
 * remembered; its hotkey is looked up anew in the bindings given with each event. Events must come
 * in order and from one thread, as the state here has no lock.
 */
#include "HotkeyMatcher.h"

#include "Hotkeys/ModifierReader.h"
#include "Support/Log.h"

#include <algorithm>
#include <iterator>

namespace quendle {

namespace {

struct Match {
    HotkeyAction action;
    // Points into the bindings passed in, so it is valid only as long as they are.
    const Hotkey* hotkey;
};

std::optional<Match> firstMatch(const HotkeyBindings& bindings, Hotkey::Trigger trigger,
    std::optional<std::uint16_t> keyCode, const ModifierSet& modifiers)
{
    for (const HotkeyAction action : HotkeyAction::matchingOrder()) {
        const auto binding = bindings.find(action);
        if (binding == bindings.end())
            continue;
        const Hotkey& hotkey = binding->second;
        if (hotkey.trigger == trigger && hotkey.matches(keyCode, modifiers))
            return Match { action, &hotkey };
    }
    return std::nullopt;
}

TapVerdict verdictFor(const Hotkey& hotkey)
{
    return hotkey.interceptsEvent ? TapVerdict::swallow : TapVerdict::pass;
}

} // namespace

HotkeyMatcher::HotkeyMatcher(Emit emit, const Clock& clock)
    : m_emit(std::move(emit))
    , m_clock(clock)
{
}

TapVerdict HotkeyMatcher::handle(
    const KeyboardEvent& event, const Settings& settings, bool capturing)
{
    releaseStaleEngagement();
    switch (event.type) {
    case KeyboardEvent::Type::keyDown:
        return handleKeyDown(event, settings.bindings, capturing);
    case KeyboardEvent::Type::keyUp:
        return handleKeyUp(event, settings.bindings);
    case KeyboardEvent::Type::flagsChanged:
        return handleFlagsChanged(event, settings);
    }
    return TapVerdict::pass;
}

TapVerdict HotkeyMatcher::handleKeyDown(
    const KeyboardEvent& event, const HotkeyBindings& bindings, bool capturing)
{
    // Escape is settled before any matching, so a press hotkey bound to it never engages.
    if (event.keyCode == escapeKeyCode) {
        if (!capturing)
            return TapVerdict::pass;
        emit(HotkeyEvent::Kind::escape, std::nullopt);
        return TapVerdict::swallow;
    }
    // While an intercepting press hotkey is held, its repeats are swallowed too; otherwise they
    // would reach the focused program. Repeats engage nothing.
    if (event.autorepeat) {
        const Hotkey* binding = engagedBinding(bindings);
        const bool ownRepeat = binding && binding->keyCode == event.keyCode;
        return ownRepeat && binding->interceptsEvent ? TapVerdict::swallow : TapVerdict::pass;
    }
    // A key between two taps breaks the pair: shift, A, shift is no double tap.
    m_doubleTap.reset();
    if (m_engaged)
        return TapVerdict::pass;
    const auto match = firstMatch(
        bindings, Hotkey::Trigger::press, event.keyCode, ModifierReader::modifiers(event.flags));
    if (!match)
        return TapVerdict::pass;
    engage(match->action);
    return verdictFor(*match->hotkey);
}

TapVerdict HotkeyMatcher::handleKeyUp(const KeyboardEvent& event, const HotkeyBindings& bindings)
{
    const Hotkey* binding = engagedBinding(bindings);
    // Only the key code is compared, so the release still counts when the modifiers were let go
    // first.
    if (!binding || binding->trigger != Hotkey::Trigger::press || binding->keyCode != event.keyCode)
        return TapVerdict::pass;
    disengage();
    return verdictFor(*binding);
}

TapVerdict HotkeyMatcher::handleFlagsChanged(const KeyboardEvent& event, const Settings& settings)
{
    const ModifierSet old = std::move(m_heldModifiers);
    m_heldModifiers = ModifierReader::modifiers(event.flags);
    ModifierSet added;
    // Both sets must be sorted by this order. With left option held and left shift joining, added
    // holds just the shift; a release leaves it empty.
    std::set_difference(m_heldModifiers.begin(), m_heldModifiers.end(), old.begin(), old.end(),
        std::inserter(added, added.end()), ModifierKeyStorageOrder());

    releaseModifierEngagement(settings.bindings);
    if (m_engaged || added.empty())
        return TapVerdict::pass;

    if (added.size() == 1) {
        const Duration now = m_clock.monotonicNow();
        if (m_doubleTap.registerPress(*added.begin(), now, settings.doubleTapWindow)) {
            // The verdict alone cannot tell a match from none, as a hotkey that does not intercept
            // also gives pass.
            bool matched = false;
            const TapVerdict verdict = engageFirstMatch(
                settings.bindings, Hotkey::Trigger::doubleTap, std::nullopt, &matched);
            if (matched)
                return verdict;
        }
    } else {
        m_doubleTap.reset();
    }
    // Reached also when a second tap matched no hotkey. The whole held set is compared, not just
    // the added keys.
    return engageFirstMatch(settings.bindings, Hotkey::Trigger::holdModifier, std::nullopt);
}

void HotkeyMatcher::releaseModifierEngagement(const HotkeyBindings& bindings)
{
    const Hotkey* binding = engagedBinding(bindings);
    // A press hotkey ends with its key, not with its modifiers.
    if (!binding || binding->trigger == Hotkey::Trigger::press)
        return;
    if (!binding->isStillHeld(m_heldModifiers)) {
        disengage();
        return;
    }
    if (!binding->matches(std::nullopt, m_heldModifiers))
        appLog().log(
            QStringLiteral("extra modifiers appeared while %1 was held; the recording continues")
                .arg(m_engaged->rawValue()));
}

TapVerdict HotkeyMatcher::engageFirstMatch(const HotkeyBindings& bindings, Hotkey::Trigger trigger,
    std::optional<std::uint16_t> keyCode, bool* matched)
{
    const auto match = firstMatch(bindings, trigger, keyCode, m_heldModifiers);
    if (matched)
        *matched = match.has_value();
    if (!match)
        return TapVerdict::pass;
    engage(match->action);
    return verdictFor(*match->hotkey);
}

void HotkeyMatcher::engage(HotkeyAction action)
{
    m_engaged = action;
    m_engagedAt = m_clock.monotonicNow();
    emit(HotkeyEvent::Kind::engaged, action);
}

void HotkeyMatcher::disengage()
{
    // Copied first, since the state is cleared before the event goes out.
    const HotkeyAction action = *m_engaged;
    m_engaged.reset();
    m_engagedAt.reset();
    emit(HotkeyEvent::Kind::disengaged, action);
}

void HotkeyMatcher::emit(HotkeyEvent::Kind kind, std::optional<HotkeyAction> action)
{
    if (m_emit)
        m_emit(HotkeyEvent { kind, action });
}

void HotkeyMatcher::releaseStaleEngagement()
{
    // Tested when an event arrives, not by a timer. It needs no binding, so it also ends an
    // engagement whose action is no longer bound.
    if (!m_engaged || !m_engagedAt || m_clock.monotonicNow() - *m_engagedAt <= staleEngagement)
        return;
    appLog().error(QStringLiteral(
        "hotkey %1 stayed engaged for over six minutes without a release; letting go")
                       .arg(m_engaged->rawValue()));
    disengage();
}

const Hotkey* HotkeyMatcher::engagedBinding(const HotkeyBindings& bindings) const
{
    if (!m_engaged)
        return nullptr;
    // The action may have lost its binding since it engaged; callers then get null, as when
    // nothing is engaged.
    const auto binding = bindings.find(*m_engaged);
    return binding == bindings.end() ? nullptr : &binding->second;
}

} // namespace quendle
