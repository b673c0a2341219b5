/*
 * Supplies the order in which matching tries the actions, and the localized title and explanation
 * of each one, chosen by the stored enum value.
 */
#include "HotkeyAction.h"

#include "Support/Localized.h"

namespace quendle {

const std::array<HotkeyAction, 5>& HotkeyAction::matchingOrder()
{
    // The first matching action wins, so if cancel and openSettings share one hotkey, cancel
    // engages. An action missing from this list could never be matched.
    static const std::array<HotkeyAction, 5> order { cancel, dictatePushToTalk, dictateRaw,
        dictateToggle, openSettings };
    return order;
}

QString HotkeyAction::title() const
{
    switch (m_value) {
    case dictatePushToTalk:
        return localized("Dictate while held");
    case dictateToggle:
        return localized("Dictate, press to start and stop");
    case dictateRaw:
        return localized("Dictate without polishing");
    case cancel:
        return localized("Cancel");
    case openSettings:
        return localized("Open settings");
    }
    // Reached only with a value outside the enum, since each case returns; the result is then a
    // null string.
    return {};
}

QString HotkeyAction::detail() const
{
    switch (m_value) {
    case dictatePushToTalk:
        return localized(
            "Hold the keys, talk, let go. The transcript is inserted where the cursor was.");
    case dictateToggle:
        return localized(
            "Press once to start, again to stop. Also stops itself after two minutes of "
            "silence.");
    case dictateRaw:
        return localized("Same as holding, but inserts the raw transcript with no clean-up.");
    case cancel:
        return localized("Throws away the current recording. Esc always does this too.");
    case openSettings:
        return localized("Opens this window.");
    }
    return {};
}

} // namespace quendle
