/*
 * Gives each of the two dictation styles its texts, its hotkey action and a default hotkey, and
 * reads the style back from the stored bindings. The choices between the styles test for hold and
 * treat the other value as the toggle. Only the toggle's default depends on the desktop, through a
 * conflict test that the caller can replace.
 */
#include "Onboarding/DictationStyle.h"

#include "Hotkeys/HotkeyStore.h"
#include "Hotkeys/SystemShortcuts.h"
#include "Support/Localized.h"

namespace quendle {

namespace {

constexpr std::uint16_t spaceKeyCode = 49;

} // namespace

QString DictationStyle::title() const
{
    return m_value == hold ? localized("Hold a key while I talk")
                           : localized("Press — talk — press again");
}

QString DictationStyle::when() const
{
    return m_value == hold
        ? localized("For short phrases at the desk: let go, and the text is already there.")
        : localized("For thinking aloud and walking around the room. Pauses of up to two minutes "
                    "do not stop the recording.");
}

QString DictationStyle::gesture() const
{
    return m_value == hold ? localized("hold") : localized("press, then again");
}

HotkeyAction DictationStyle::action() const
{
    return m_value == hold ? HotkeyAction::dictatePushToTalk : HotkeyAction::dictateToggle;
}

DictationStyle::ConflictTest DictationStyle::defaultConflictTest()
{
    // Only names the function; it runs when defaultHotkey() asks about a candidate.
    return &SystemShortcuts::conflict;
}

Hotkey DictationStyle::defaultHotkey(const ConflictTest& conflicts) const
{
    using Kind = ModifierKey::Kind;
    using Side = ModifierKey::Side;
    // Holding returns before the conflict test is used, so the test has no say in this hotkey.
    if (m_value == hold)
        return Hotkey(std::nullopt, { { Kind::option, Side::right } },
            Hotkey::Trigger::holdModifier, false, true);
    // The toggle's modifiers keep the left side, although it does not tell sides apart.
    Hotkey candidate(spaceKeyCode, { { Kind::control, Side::left }, { Kind::option, Side::left } },
        Hotkey::Trigger::press, true, false);
    // Asked once, about the plain combination. On a conflict the same candidate gains the command
    // modifier and keeps its key, trigger and other modifiers.
    if (!conflicts(candidate))
        return candidate;
    candidate.modifiers.insert({ Kind::command, Side::left });
    return candidate;
}

std::optional<DictationStyle> DictationStyle::current(const HotkeyStore& store)
{
    if (store.hotkey(HotkeyAction::dictatePushToTalk))
        return hold;
    if (store.hotkey(HotkeyAction::dictateToggle))
        return toggle;
    return std::nullopt;
}

} // namespace quendle
