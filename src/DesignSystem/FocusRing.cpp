#include "DesignSystem/FocusRing.h"

#include "DesignSystem/ControlDrawing.h"
#include "DesignSystem/KeyboardFocus.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPainter>

namespace quendle {

FocusRing::FocusRing(QWidget& control, std::function<Shape()> shape)
    : QWidget(&control)
    , m_control(&control)
    , m_shape(std::move(shape))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void FocusRing::attach(QWidget& control, std::function<Shape()> shape)
{
    KeyboardFocus::follow();
    auto* ring = new FocusRing(control, std::move(shape));
    control.installEventFilter(ring);
    connect(&control, &QObject::destroyed, ring, &QObject::deleteLater);
}

// The scrolling area's viewport, or the window, that holds the control.
QWidget* FocusRing::host() const
{
    for (QWidget* up = m_control->parentWidget(); up; up = up->parentWidget()) {
        if (up->isWindow())
            return up;
        if (auto* area = qobject_cast<QAbstractScrollArea*>(up->parentWidget());
            area && area->viewport() == up)
            return up;
    }
    return nullptr;
}

// A control draws itself whenever the focus comes or goes, or its shape changes; its
// surroundings move it when they scroll or are laid out again.
bool FocusRing::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Paint:
        // Not the surroundings': the ring's own drawing draws again what lies beneath it.
        if (watched == m_control)
            follow();
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
    case QEvent::FocusOut:
        follow();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void FocusRing::follow()
{
    if (!m_control)
        return;
    QWidget* const into = host();
    const bool shown = into && m_control->isVisible() && KeyboardFocus::isShownOn(*m_control);
    if (!shown) {
        hide();
        return;
    }
    if (parentWidget() != into)
        setParent(into);
    // The way up to the host: any of it moving moves the control.
    for (QWidget* up = m_control->parentWidget(); up && up != into; up = up->parentWidget())
        up->installEventFilter(this);
    const Shape shape = m_shape();
    const QRectF ring
        = ControlDrawing::around(shape.rect).translated(m_control->mapTo(into, QPoint()));
    const QRect area = ring.toAlignedRect();
    const Shape placed { ring.translated(-area.topLeft()),
        shape.radius + ControlDrawing::focusRingReach };
    if (placed.rect != m_placed.rect || placed.radius != m_placed.radius) {
        m_placed = placed;
        update();
    }
    if (geometry() != area)
        setGeometry(area);
    if (into->children().constLast() != this)
        raise();
    show();
}

void FocusRing::paintEvent(QPaintEvent*)
{
    if (!m_control)
        return;
    QPainter painter(this);
    ControlDrawing::focusRing(painter, *m_control, m_placed.rect, m_placed.radius);
}

} // namespace quendle
