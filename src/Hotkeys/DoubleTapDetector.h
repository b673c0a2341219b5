#pragma once

#include "Hotkeys/ModifierKey.h"
#include "Support/Clock.h"

#include <optional>

namespace quendle {

// Remembers the last single modifier press, to tell whether the next one completes a double
// tap. Sides always count.
class DoubleTapDetector {
public:
    // True when the same key was pressed at most `window` before; that press is then forgotten.
    // Otherwise this press is remembered as the first one.
    bool registerPress(const ModifierKey& key, Duration at, Duration window);
    void reset() { m_lastPress.reset(); }
    bool hasPendingPress() const { return m_lastPress.has_value(); }

private:
    struct Press {
        ModifierKey key;
        Duration at;
    };
    std::optional<Press> m_lastPress;
};

} // namespace quendle
