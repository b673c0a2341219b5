#include "DesignSystem/ReturnPress.h"

#include <QAbstractButton>
#include <QKeyEvent>

namespace quendle {

namespace {

bool pressesTheButton(const QKeyEvent& event)
{
    const bool returnKey = event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
    // Enter on the keypad comes with the keypad modifier; with any other, it means something
    // else (a shortcut of the window).
    return returnKey && !event.isAutoRepeat()
        && (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

class ReturnPressFilter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !pressesTheButton(*static_cast<QKeyEvent*>(event)))
            return QObject::eventFilter(watched, event);
        auto* button = static_cast<QAbstractButton*>(watched);
        if (button->isEnabled())
            button->click();
        return true;
    }
};

} // namespace

void ReturnPress::install(QAbstractButton& button)
{
    button.installEventFilter(new ReturnPressFilter(&button));
}

} // namespace quendle
