#pragma once

#include "Platform/Keyboard/LocalKeyMonitor.h"
#include "Platform/Keyboard/X11KeyMap.h"
#include "Platform/Keyboard/X11KeyState.h"

#include <QObject>
#include <QPointer>
#include <QWindow>

namespace quendle {

// The program's own key events, read from the application's event stream. Qt names both
// Shift keys Key_Shift, so the sides come from the X key codes, named on the current layout
// as the hotkey tap names them: what is recorded here is what the tap later matches. The
// modifier state starts from the X server's and follows every press and release seen. Caps
// Lock counts as held while its key is down, like the other modifiers: a lock left on is no
// key the user pressed for the hotkey.
//
// The window watched is the one with the keyboard focus at the start (or, when none of the
// program's windows has it, the first to take it). The focus moving to any other window, or a
// popup opening (it grabs the keyboard, whichever window counts as focused), is the keyboard
// leaving.
class QtLocalKeyMonitor final : public QObject, public LocalKeyMonitor {
    Q_OBJECT

public:
    QtLocalKeyMonitor(Handler handler, std::function<void()> keyboardLeft);
    ~QtLocalKeyMonitor() override;

    static std::unique_ptr<LocalKeyMonitor> make(
        Handler handler, std::function<void()> keyboardLeft);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void readServerState();
    void followCapsLockKey();
    bool keyPressed(std::uint8_t x11KeyCode, bool autorepeat);
    bool keyReleased(std::uint8_t x11KeyCode);
    void focusMoved(QWindow* window);
    void leave();

    Handler m_handler;
    std::function<void()> m_keyboardLeft;
    QPointer<QWindow> m_window;
    bool m_hadWindow = false;
    bool m_left = false;
    Display* m_display = nullptr;
    X11KeyMap m_keyMap;
    X11KeyState m_keys;
};

} // namespace quendle
