/*
 * Gives assistive technology a view of BrenSlider and ToggleControl widgets. Qt calls the
 * installed factory for an object, which makes one adapter class serve both kinds; each method
 * then finds out by qobject_cast which kind it has. Reads come straight from the widget, so
 * nothing is cached here. Changes go through the slider's onChange or the control's toggle(), not
 * directly into the shown value.
 */
#include "DesignSystem/ControlAccessible.h"

#include "DesignSystem/BrenSlider.h"
#include "DesignSystem/ToggleControl.h"

namespace quendle {

namespace {
QAccessible::Role roleOf(QWidget* widget)
{
    if (qobject_cast<BrenSlider*>(widget))
        return QAccessible::Slider;
    // The switch too: Qt offers no switch or toggle-button role to AT-SPI.
    return QAccessible::CheckBox;
}

QAccessibleInterface* factory(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (qobject_cast<BrenSlider*>(object) || qobject_cast<ToggleControl*>(object))
        return new ControlAccessible(widget);
    // A null result tells Qt that this factory does not handle the object, so Qt goes on to its
    // other factories.
    return nullptr;
}

std::optional<bool> toggleState(QObject* object)
{
    if (auto* control = qobject_cast<ToggleControl*>(object))
        return control->isOn();
    return std::nullopt;
}
} // namespace

ControlAccessible::ControlAccessible(QWidget* widget)
    : QAccessibleWidget(widget, roleOf(widget))
{
}

void ControlAccessible::install()
{
    // The initializer of a function-local static runs once, even when many controls call this, so
    // the factory is not registered repeatedly.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}

void* ControlAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The cast matters because the result is a void pointer: the value interface is a second base
    // class, and its address can differ from that of the object. Toggle controls fall through, so
    // they offer no numeric value.
    if (type == QAccessible::ValueInterface && qobject_cast<BrenSlider*>(object()))
        return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString ControlAccessible::text(QAccessible::Text text) const
{
    if (text == QAccessible::Value) {
        if (auto* slider = qobject_cast<BrenSlider*>(object()))
            return slider->accessibleValue();
        // The optional separates "off" from "not a toggle"; testing it alone is not enough, so the
        // state is read with `*on`.
        if (const auto on = toggleState(object()))
            return *on ? QStringLiteral("on") : QStringLiteral("off");
    }
    return QAccessibleWidget::text(text);
}

QAccessible::State ControlAccessible::state() const
{
    auto state = QAccessibleWidget::state();
    if (const auto on = toggleState(object())) {
        state.checkable = true;
        state.checked = *on;
    }
    return state;
}

QVariant ControlAccessible::currentValue() const
{
    auto* slider = qobject_cast<BrenSlider*>(object());
    return slider ? QVariant(slider->value()) : QVariant();
}

void ControlAccessible::setCurrentValue(const QVariant& value)
{
    auto* slider = qobject_cast<BrenSlider*>(object());
    bool ok = false;
    const auto number = value.toDouble(&ok);
    // This asks the owner, as a drag does, and bypasses request(). The upper limit is raised to at
    // least the lower one because std::clamp requires ordered bounds: a range of 5 to 2 yields 5.
    if (slider && ok && slider->onChange)
        slider->onChange(
            std::clamp(number, slider->lower(), std::max(slider->lower(), slider->upper())));
}

QVariant ControlAccessible::maximumValue() const
{
    auto* slider = qobject_cast<BrenSlider*>(object());
    return slider ? QVariant(slider->upper()) : QVariant();
}

QVariant ControlAccessible::minimumValue() const
{
    auto* slider = qobject_cast<BrenSlider*>(object());
    return slider ? QVariant(slider->lower()) : QVariant();
}

QVariant ControlAccessible::minimumStepSize() const
{
    auto* slider = qobject_cast<BrenSlider*>(object());
    // Must match the step in BrenSlider::stepped(), which the increase and decrease actions use.
    return slider ? QVariant((slider->upper() - slider->lower()) / 20) : QVariant();
}

QStringList ControlAccessible::actionNames() const
{
    if (qobject_cast<BrenSlider*>(object()))
        return { increaseAction(), decreaseAction() };
    return { toggleAction() };
}

void ControlAccessible::doAction(const QString& name)
{
    // Actions arrive as direct calls, without the event handling that keeps mouse and key input
    // from a disabled widget, so the check is made here.
    if (!widget()->isEnabled())
        return;
    if (auto* slider = qobject_cast<BrenSlider*>(object())) {
        if (name == increaseAction())
            slider->increment();
        else if (name == decreaseAction())
            slider->decrement();
        return;
    }
    auto* control = qobject_cast<ToggleControl*>(object());
    // The press action is accepted as well, although actionNames() lists only toggle.
    if (control && (name == toggleAction() || name == pressAction()))
        control->toggle();
}

QStringList ControlAccessible::keyBindingsForAction(const QString&) const
{
    return {};
}

} // namespace quendle
