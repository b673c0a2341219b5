#include "X11KeyGrab.h"

#include "Platform/Keyboard/X11KeyMap.h"
#include "Platform/Keyboard/X11ModifierMasks.h"

namespace quendle {

std::set<X11KeyGrab> X11KeyGrab::forCombination(
    const KeyCombination& combination, const X11KeyMap& keyMap, const X11ModifierMasks& masks)
{
    std::set<X11KeyGrab> grabs;
    for (const std::uint8_t keyCode : keyMap.keyCodes(combination.keyCode)) {
        for (const unsigned held : masks.statesFor(combination.modifierFlags)) {
            for (const unsigned locks : masks.lockVariants())
                grabs.insert({ keyCode, std::uint16_t(held | locks) });
        }
    }
    return grabs;
}

} // namespace quendle
