#pragma once

#include "Hotkeys/HotkeyAction.h"

#include <optional>

namespace quendle {

// What the hotkey engine reports: a hotkey engaged or let go, or Escape during a dictation.
struct HotkeyEvent {
    enum class Kind { engaged, disengaged, escape };

    Kind kind;
    // Absent for escape.
    std::optional<HotkeyAction> action;

    bool operator==(const HotkeyEvent&) const = default;
};

} // namespace quendle
