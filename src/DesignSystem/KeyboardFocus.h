#pragma once

class QWidget;

namespace quendle {

// Whether the focus is drawn where it is: while the user gets about with the keyboard (Tab, the
// arrow keys, a shortcut), not after a click, as the desktops' own windows do. What the user did
// last decides, so a control that takes the focus over from another (a list built again) shows it
// the same way.
class KeyboardFocus {
public:
    KeyboardFocus() = delete;

    // True while the widget holds the focus and the keyboard, not the mouse, was used last.
    static bool isShownOn(const QWidget& widget);
    // Starts following the application's input; every control that draws the focus calls it
    // when it is made. Later calls do nothing.
    static void follow();
};

} // namespace quendle
