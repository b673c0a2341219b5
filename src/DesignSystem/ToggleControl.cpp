#include "DesignSystem/ToggleControl.h"

#include "DesignSystem/ControlAccessible.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>

namespace quendle {

ToggleControl::ToggleControl(bool isOn, QString label, QWidget* parent)
    : QWidget(parent)
    , m_isOn(isOn)
    , m_label(std::move(label))
{
    ControlAccessible::install();
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(m_label);
}

void ToggleControl::setOn(bool isOn)
{
    if (isOn == m_isOn)
        return;
    m_isOn = isOn;
    shownStateChanged();
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

void ToggleControl::toggle()
{
    if (onChange)
        onChange(!m_isOn);
}

void ToggleControl::mouseReleaseEvent(QMouseEvent* event)
{
    if (rect().contains(event->position().toPoint()))
        toggle();
}

void ToggleControl::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space)
        toggle();
    else
        QWidget::keyPressEvent(event);
}

} // namespace quendle
