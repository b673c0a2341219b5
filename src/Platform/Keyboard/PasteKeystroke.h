#pragma once

#include "Platform/Keyboard/SyntheticKey.h"
#include "Support/Clock.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace quendle {

// The desktop's paste shortcut, posted to the focused window as if the user had typed it.
class PasteKeystroke {
public:
    // How the focused window pastes: the keys that make it paste and the selection it then
    // reads. Terminals do not take Control+V as a paste: the xterm family pastes the primary
    // selection on Shift+Insert, the VTE and Konsole families the clipboard on Control+Shift+V.
    struct Shortcut {
        enum class Keys { controlV, controlShiftV, shiftInsert };
        enum class Source { clipboard, primarySelection };
        Keys keys = Keys::controlV;
        Source source = Source::clipboard;

        // By the window's WM_CLASS names (instance and class), which also name the terminals
        // that are not on the accessibility bus; none for a window that is no known terminal.
        static std::optional<Shortcut> forWindowClass(const QStringList& windowClass);
        // By the focused element's accessible role, for the windows their class does not tell.
        static Shortcut forRole(const std::optional<QString>& role);

        bool operator==(const Shortcut&) const = default;
    };

    virtual ~PasteKeystroke();

    // True while another program holds the whole keyboard (an open menu, a window switcher, a
    // move mode): keys posted then reach that program, not the focused window.
    virtual bool keyboardIsGrabbed() = 0;
    // The shortcut of the window that has the focus now. `accessibilityTimeout` bounds the
    // question of what kind of field has the focus.
    virtual Shortcut shortcut(Duration accessibilityTimeout) = 0;
    // True when the key events were posted; whether the target pasted is not known here.
    virtual bool post(const Shortcut& shortcut) = 0;

    // Called with the exact events just before they are posted, so that the keyboard watch can
    // tell them from the user's own.
    std::function<void(const std::vector<SyntheticKey>&)> aboutToPost;
};

} // namespace quendle
