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

} // namespace quendle::test
