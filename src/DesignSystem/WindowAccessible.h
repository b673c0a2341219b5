#pragma once

namespace quendle {

// What assistive technology sees of the program's plain widgets: at the top of each of its own
// windows a window (a frame) named after its title, which screen readers announce, where a
// plain widget would be a nameless filler; inside a window a plain part, never a frame, and not
// focused in place of the control it hands the keyboard to.
class WindowAccessible {
public:
    WindowAccessible() = delete;

    // Registers the factory once; every window of the program calls it when it is made.
    static void install();
};

} // namespace quendle
