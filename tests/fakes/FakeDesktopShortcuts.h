#pragma once

#include "Platform/Keyboard/DesktopShortcuts.h"

namespace quendle::test {

// The desktop's shortcuts as a test lists them.
class FakeDesktopShortcuts final : public DesktopShortcuts {
public:
    explicit FakeDesktopShortcuts(std::vector<Shortcut> shortcuts = {})
        : shortcuts(std::move(shortcuts))
    {
    }
    std::vector<Shortcut> enabled() const override
    {
        ++reads;
        return shortcuts;
    }

    std::vector<Shortcut> shortcuts;
    mutable int reads = 0;
};

} // namespace quendle::test
