#pragma once

#include <cstdint>

namespace quendle {

// One key event as the hotkey matching reads it: the event type, virtual key code and
// modifier flags, whatever the keyboard tap underneath reports.
struct KeyboardEvent {
    enum class Type { keyDown = 10, keyUp = 11, flagsChanged = 12 };

    Type type = Type::keyDown;
    std::uint16_t keyCode = 0;
    bool autorepeat = false;
    std::uint64_t flags = 0;
};

// What happens to the event: it reaches the focused application, or nobody sees it.
enum class TapVerdict { pass, swallow };

} // namespace quendle
