#include "SystemShortcuts.h"

#include "Hotkeys/ModifierReader.h"
#include "Platform/Keyboard/GnomeDesktopShortcuts.h"
#include "Platform/Keyboard/X11GrabbedShortcuts.h"

#include <mutex>

namespace quendle {

namespace {

std::mutex sourcesMutex;

using Sources = std::vector<std::shared_ptr<DesktopShortcuts>>;

// GNOME's settings say what GNOME will do with a key; a grab another program holds says what
// any desktop does already.
Sources desktopsOwn()
{
    return { std::make_shared<GnomeDesktopShortcuts>(), std::make_shared<X11GrabbedShortcuts>() };
}

Sources& installedSources()
{
    static Sources sources = desktopsOwn();
    return sources;
}

} // namespace

bool SystemShortcuts::conflict(const Hotkey& hotkey)
{
    if (!hotkey.keyCode)
        return false;
    const DesktopShortcuts::Shortcut combination { *hotkey.keyCode,
        ModifierReader::genericFlags(kindsOf(hotkey.modifiers)) };
    Sources sources;
    {
        const std::lock_guard lock(sourcesMutex);
        sources = installedSources();
    }
    for (const auto& source : sources) {
        if (source->uses(combination))
            return true;
    }
    return false;
}

void SystemShortcuts::setSource(std::shared_ptr<DesktopShortcuts> source)
{
    const std::lock_guard lock(sourcesMutex);
    installedSources() = source ? Sources { std::move(source) } : desktopsOwn();
}

} // namespace quendle
