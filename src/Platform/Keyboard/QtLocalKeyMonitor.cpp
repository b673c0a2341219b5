#include "QtLocalKeyMonitor.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <X11/Xlib.h>

// Xlib names its event types as macros that collide with Qt's.
#undef KeyPress
#undef KeyRelease

namespace quendle {

QtLocalKeyMonitor::QtLocalKeyMonitor(Handler handler, std::function<void()> keyboardLeft)
    : m_handler(std::move(handler))
    , m_keyboardLeft(std::move(keyboardLeft))
{
    readServerState();
    if (qGuiApp) {
        m_window = QGuiApplication::focusWindow();
        m_hadWindow = m_window != nullptr;
        connect(
            qGuiApp, &QGuiApplication::focusWindowChanged, this, &QtLocalKeyMonitor::focusMoved);
    }
    qApp->installEventFilter(this);
}

QtLocalKeyMonitor::~QtLocalKeyMonitor()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

std::unique_ptr<LocalKeyMonitor> QtLocalKeyMonitor::make(
    Handler handler, std::function<void()> keyboardLeft)
{
    return std::make_unique<QtLocalKeyMonitor>(std::move(handler), std::move(keyboardLeft));
}

// A modifier already held when the recording starts counts from the first event on.
void QtLocalKeyMonitor::readServerState()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    m_display = x11 ? x11->display() : nullptr;
    if (!m_display)
        return;
    m_keyMap = X11KeyMap::read(m_display);
    m_keys.read(m_display);
    followCapsLockKey();
}

void QtLocalKeyMonitor::followCapsLockKey()
{
    bool down = false;
    for (int code = 0; code < 256 && !down; ++code)
        down = m_keyMap.isCapsLock(std::uint8_t(code)) && m_keys.isDown(std::uint8_t(code));
    m_keys.setCapsLocked(down);
}

void QtLocalKeyMonitor::focusMoved(QWindow* window)
{
    if (!m_hadWindow && window) {
        m_window = window;
        m_hadWindow = true;
        return;
    }
    if (window != m_window)
        leave();
}

// Once, and last: the one told may end this monitor.
void QtLocalKeyMonitor::leave()
{
    if (m_left)
        return;
    m_left = true;
    const auto tell = m_keyboardLeft;
    if (tell)
        tell();
}

bool QtLocalKeyMonitor::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched->isWindowType()
        && static_cast<QWindow*>(watched)->type() == Qt::Popup) {
        leave();
        return false;
    }
    if (m_left)
        return false;
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        // Claimed for the key press that follows, so that no shortcut of a window fires first.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->nativeScanCode() == 0)
            return false;
        event->accept();
        return true;
    }
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->nativeScanCode() == 0 || key->nativeScanCode() > 255)
            return false;
        const bool consumed = keyPressed(std::uint8_t(key->nativeScanCode()), key->isAutoRepeat());
        if (consumed)
            event->accept();
        return consumed;
    }
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->nativeScanCode() == 0 || key->nativeScanCode() > 255 || key->isAutoRepeat())
            return false;
        const bool consumed = keyReleased(std::uint8_t(key->nativeScanCode()));
        if (consumed)
            event->accept();
        return consumed;
    }
    default:
        return false;
    }
}

bool QtLocalKeyMonitor::keyPressed(std::uint8_t x11KeyCode, bool autorepeat)
{
    if (m_keyMap.isModifier(x11KeyCode)) {
        if (autorepeat || m_keys.isDown(x11KeyCode))
            return true;
        m_keys.press(x11KeyCode);
        followCapsLockKey();
        return m_handler({ KeyboardEvent::Type::flagsChanged, 0, false, m_keys.flags(m_keyMap) });
    }
    const auto virtualKeyCode = m_keyMap.virtualKeyCode(x11KeyCode);
    // A key that no stored hotkey can name is swallowed and recorded as nothing.
    if (!virtualKeyCode)
        return true;
    return m_handler(
        { KeyboardEvent::Type::keyDown, *virtualKeyCode, autorepeat, m_keys.flags(m_keyMap) });
}

// Only modifiers: the release of an ordinary key reaches the window as usual.
bool QtLocalKeyMonitor::keyReleased(std::uint8_t x11KeyCode)
{
    if (!m_keyMap.isModifier(x11KeyCode))
        return false;
    m_keys.release(x11KeyCode);
    followCapsLockKey();
    return m_handler({ KeyboardEvent::Type::flagsChanged, 0, false, m_keys.flags(m_keyMap) });
}

} // namespace quendle
