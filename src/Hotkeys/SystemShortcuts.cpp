/*
 * Compares a hotkey with the shortcuts an installed source reports as enabled. Each check fetches
 * the list afresh and converts its flags to sets of modifier kinds, so both sides compare without
 * regard to left or right. The source can be swapped, and a mutex guards the pointer to it.
 */
#include "SystemShortcuts.h"

#include "Platform/Keyboard/GnomeDesktopShortcuts.h"

#include <mutex>

namespace quendle {

namespace {

std::mutex sourceMutex;

std::shared_ptr<DesktopShortcuts>& installedSource()
{
    static std::shared_ptr<DesktopShortcuts> source = std::make_shared<GnomeDesktopShortcuts>();
    return source;
}

ModifierKindSet kindsOfFlags(std::uint64_t flags)
{
    ModifierKindSet kinds;
    if (flags & 0x100000)
        kinds.insert(ModifierKey::Kind::command);
    if (flags & 0x80000)
        kinds.insert(ModifierKey::Kind::option);
    if (flags & 0x40000)
        kinds.insert(ModifierKey::Kind::control);
    if (flags & 0x20000)
        kinds.insert(ModifierKey::Kind::shift);
    if (flags & 0x800000)
        kinds.insert(ModifierKey::Kind::fn);
    return kinds;
}

} // namespace

bool SystemShortcuts::conflict(const Hotkey& hotkey)
{
    // A hotkey without a key code, made of modifiers alone, has nothing to compare with a
    // shortcut's key.
    if (!hotkey.keyCode)
        return false;
    const ModifierKindSet kinds = kindsOf(hotkey.modifiers);
    for (const Shortcut& shortcut : reserved()) {
        // The kinds must be equal, not merely overlap: command and shift with a key do not collide
        // with command and the same key.
        if (shortcut.keyCode == *hotkey.keyCode && shortcut.modifiers == kinds)
            return true;
    }
    return false;
}

std::vector<SystemShortcuts::Shortcut> SystemShortcuts::reserved()
{
    std::shared_ptr<DesktopShortcuts> source;
    {
        const std::lock_guard lock(sourceMutex);
        // Copying the pointer keeps the source alive and lets enabled() run outside the lock, so a
        // slow read does not hold up setSource.
        source = installedSource();
    }
    std::vector<Shortcut> shortcuts;
    for (const DesktopShortcuts::Shortcut& shortcut : source->enabled())
        shortcuts.push_back({ shortcut.keyCode, kindsOfFlags(shortcut.modifierFlags) });
    return shortcuts;
}

void SystemShortcuts::setSource(std::shared_ptr<DesktopShortcuts> source)
{
    const std::lock_guard lock(sourceMutex);
    installedSource() = source ? std::move(source) : std::make_shared<GnomeDesktopShortcuts>();
}

} // namespace quendle
