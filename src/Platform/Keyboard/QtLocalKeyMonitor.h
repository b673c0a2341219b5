#pragma once

#include "Platform/Keyboard/LocalKeyMonitor.h"
#include "Platform/Keyboard/X11KeyMap.h"
#include "Platform/Keyboard/X11KeyState.h"

#include <QObject>

namespace quendle {

// The program's own key events, read from the application's event stream. Qt names both
// Shift keys Key_Shift, so the sides come from the X key codes, named on the current layout
// as the hotkey tap names them: what is recorded here is what the tap later matches. The
// modifier state starts from the X server's and follows every press and release seen; the
// Caps Lock state is read from the server after each key that may have changed it.
class QtLocalKeyMonitor final : public QObject, public LocalKeyMonitor {
    Q_OBJECT

public:
    explicit QtLocalKeyMonitor(Handler handler);
    ~QtLocalKeyMonitor() override;

    static std::unique_ptr<LocalKeyMonitor> make(Handler handler);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void readServerState();
    bool keyPressed(std::uint8_t x11KeyCode, bool autorepeat);
    bool keyReleased(std::uint8_t x11KeyCode);

    Handler m_handler;
    Display* m_display = nullptr;
    X11KeyMap m_keyMap;
    X11KeyState m_keys;
};

} // namespace quendle
