#pragma once

#include <QAccessibleWidget>

namespace quendle {

// What assistive technology sees of the slider, the switch and the check row: their labels,
// their values ("on"/"off", or the slider's number with two fraction digits), the checked
// state, and the actions that ask their owners for a change.
class ControlAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit ControlAccessible(QWidget* widget);

    // Registers the factory once; every control calls it when it is made.
    static void install();

    void* interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text text) const override;
    QAccessible::State state() const override;

    QVariant currentValue() const override;
    void setCurrentValue(const QVariant& value) override;
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override;

    QStringList actionNames() const override;
    void doAction(const QString& name) override;
    QStringList keyBindingsForAction(const QString& name) const override;
};

} // namespace quendle
