#pragma once

class QPalette;
class QWidget;

namespace quendle {

// The colours Qt itself draws a window with (its background, the scroll bars, the text of a
// widget that sets none, a text field's selection) taken from Palette, for the scheme of this
// moment and again after every change of it, so that nothing of the platform's own light look
// stays behind a window in the dark scheme.
class WindowColours {
public:
    WindowColours() = delete;

    // Colours the window now and after every change of the scheme, and draws all of it again
    // then: what reads Palette while it paints takes the new scheme too.
    static void follow(QWidget& window);
    // The palette of this moment's scheme.
    static QPalette current();
};

} // namespace quendle
