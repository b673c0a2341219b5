#include "DesignSystem/WindowAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace quendle {

namespace {

// A plain widget of the program's, asked about when the question is: a window while it is one
// (a frame named after its title) and a plain part of its window otherwise. The answer is given
// afresh at every question: a part made on its own is a window until it is placed in one, and
// assistive technology keeps the interface it was first given.
class PlainWidgetAccessible final : public QAccessibleWidget {
public:
    explicit PlainWidgetAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::Client)
    {
    }

    QAccessible::Role role() const override
    {
        return widget()->isWindow() ? QAccessible::Window : QAccessible::Client;
    }

    // A widget that hands the keyboard to another (a field's frame, the row of code boxes) is not
    // itself focused: the control it hands it to is, alone.
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        if (widget()->focusProxy()) {
            state.focused = false;
            state.focusable = false;
        }
        return state;
    }
};

// Only plain widgets: Qt's own classes (dialogs, menus, tool tips, labels) already say what
// they are, and the program's controls have interfaces of their own.
QAccessibleInterface* factory(const QString& className, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (className == QLatin1String("QWidget") && widget)
        return new PlainWidgetAccessible(widget);
    return nullptr;
}

} // namespace

void WindowAccessible::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace quendle
