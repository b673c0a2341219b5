#include "DesktopShortcuts.h"

#include <algorithm>

namespace quendle {

DesktopShortcuts::~DesktopShortcuts() = default;

bool DesktopShortcuts::uses(const Shortcut& combination) const
{
    const std::vector<Shortcut> shortcuts = enabled();
    return std::any_of(shortcuts.begin(), shortcuts.end(), [&](const Shortcut& shortcut) {
        return shortcut.keyCode == combination.keyCode
            && shortcut.modifierFlags == combination.modifierFlags;
    });
}

} // namespace quendle
