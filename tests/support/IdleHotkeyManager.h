#pragma once

#include "Hotkeys/HotkeyManager.h"
#include "Platform/Application/ApplicationActivation.h"
#include "Platform/Power/SystemWake.h"

#include <memory>

namespace quendle::test {

// A hotkey manager over the standard defaults whose engine is never started: for windows that
// only pass the manager on and store bindings through it.
inline std::unique_ptr<HotkeyManager> idleHotkeyManager()
{
    HotkeyManager::Environment environment;
    environment.activation = std::make_unique<ApplicationActivation>();
    environment.wake = std::make_unique<SystemWake>();
    return std::make_unique<HotkeyManager>(std::move(environment));
}

// The two dictation hotkeys the settings window's tests show: a plain key held, and a right
// Option tapped twice, whose sides count.
inline void bindBothDictationHotkeys(HotkeyManager& manager)
{
    manager.set(Hotkey(100, {}, Hotkey::Trigger::press, true), HotkeyAction::dictatePushToTalk);
    manager.set(Hotkey(std::nullopt, { { ModifierKey::Kind::option, ModifierKey::Side::right } },
                    Hotkey::Trigger::doubleTap, false, true),
        HotkeyAction::dictateToggle);
}

} // namespace quendle::test
