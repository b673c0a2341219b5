#pragma once

namespace quendle {

// What assistive technology sees at the top of each of the program's own windows: a window
// (a frame) named after its title, which screen readers announce, where a plain widget would be
// a nameless filler.
class WindowAccessible {
public:
    WindowAccessible() = delete;

    // Registers the factory once; every window of the program calls it when it is made.
    static void install();
};

} // namespace quendle
