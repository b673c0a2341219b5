#include "DesignSystem/KeyboardFocus.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace quendle {

namespace {

// A modifier alone (held for a hotkey, or on its way to Shift+Tab) moves nothing.
bool movesAbout(const QKeyEvent& event)
{
    switch (event.key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        return false;
    default:
        return true;
    }
}

class InputWatch final : public QObject {
public:
    using QObject::QObject;
    bool keyboardLast = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            if (movesAbout(*static_cast<QKeyEvent*>(event)))
                setKeyboardLast(true);
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
            setKeyboardLast(false);
            break;
        case QEvent::FocusIn:
            switch (static_cast<QFocusEvent*>(event)->reason()) {
            case Qt::TabFocusReason:
            case Qt::BacktabFocusReason:
            case Qt::ShortcutFocusReason:
                setKeyboardLast(true);
                break;
            case Qt::MouseFocusReason:
                setKeyboardLast(false);
                break;
            default:
                break;
            }
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void setKeyboardLast(bool keyboard)
    {
        if (keyboard == keyboardLast)
            return;
        keyboardLast = keyboard;
        // The ring appears or goes where the focus already is.
        if (QWidget* focused = QApplication::focusWidget())
            focused->update();
    }
};

QPointer<InputWatch>& watch()
{
    static QPointer<InputWatch> instance;
    return instance;
}

} // namespace

void KeyboardFocus::follow()
{
    if (watch() || !qApp)
        return;
    watch() = new InputWatch(qApp);
    qApp->installEventFilter(watch());
}

bool KeyboardFocus::isShownOn(const QWidget& widget)
{
    follow();
    return widget.hasFocus() && watch() && watch()->keyboardLast;
}

} // namespace quendle
