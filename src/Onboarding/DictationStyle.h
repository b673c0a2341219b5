#pragma once

#include "Hotkeys/Hotkey.h"
#include "Hotkeys/HotkeyAction.h"
#include "Support/RawValue.h"

#include <QString>
#include <array>
#include <functional>
#include <optional>

namespace quendle {

class HotkeyStore;

// How the user dictates: holding a key while talking (push-to-talk) or pressing once to start
// and once more to stop (the hands-free toggle). Gives each its action, its texts and the
// hotkey onboarding binds for it, and tells which one the stored bindings express.
class DictationStyle {
public:
    enum Value { hold, toggle };
    QUENDLE_RAW_VALUE_ENUM(DictationStyle, { hold, u"hold" }, { toggle, u"toggle" })
    QString id() const { return rawValue(); }

    QString title() const; // localized
    QString when() const; // localized
    QString gesture() const; // localized
    HotkeyAction action() const;

    using ConflictTest = std::function<bool(const Hotkey&)>;
    // Right Alt held alone for holding; Control-Alt-Space for the toggle, or with Super added
    // when the desktop already uses that. Computed at every call.
    Hotkey defaultHotkey(const ConflictTest& conflicts = defaultConflictTest()) const;
    static ConflictTest defaultConflictTest();

    // Push-to-talk bound: hold; else the toggle bound: toggle; else none. Only presence counts.
    static std::optional<DictationStyle> current(const HotkeyStore& store);
};

} // namespace quendle
