#pragma once

#include "Hotkeys/Hotkey.h"
#include "Hotkeys/HotkeyAction.h"

#include <map>

namespace quendle {

// At most one hotkey per action.
using HotkeyBindings = std::map<HotkeyAction, Hotkey>;

} // namespace quendle
