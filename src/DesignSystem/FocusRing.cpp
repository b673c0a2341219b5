#include "DesignSystem/FocusRing.h"

#include "DesignSystem/ControlDrawing.h"
#include "DesignSystem/KeyboardFocus.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QFocusFrame>
#include <QPainter>
#include <QWidget>

namespace quendle {

namespace {

// The widget that draws the ring, over everything else in its host. Qt's focus frame is what
// assistive technology is told to pass over: the ring is a picture, no element of the window.
// It follows no widget of its own (FocusRing places it).
class RingPicture final : public QFocusFrame {
public:
    RingPicture(const FocusRing& ring, QWidget* host)
        : QFocusFrame(host)
        , m_ring(ring)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        ControlDrawing::focusRing(
            painter, m_ring.control(), m_ring.placed().rect, m_ring.placed().radius);
    }

private:
    const FocusRing& m_ring;
};

} // namespace

FocusRing::FocusRing(QWidget& control, std::function<Shape()> shape)
    : QObject(&control)
    , m_control(control)
    , m_shape(std::move(shape))
{
}

FocusRing::~FocusRing()
{
    delete m_picture;
}

void FocusRing::attach(QWidget& control, std::function<Shape()> shape)
{
    KeyboardFocus::follow();
    control.installEventFilter(new FocusRing(control, std::move(shape)));
}

// The scrolling area's viewport, or the window, that holds the control.
QWidget* FocusRing::host() const
{
    for (QWidget* up = m_control.parentWidget(); up; up = up->parentWidget()) {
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
        if (watched == &m_control)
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
    return QObject::eventFilter(watched, event);
}

void FocusRing::follow()
{
    QWidget* const into = host();
    if (!into || !m_control.isVisible() || !KeyboardFocus::isShownOn(m_control)) {
        if (m_picture)
            m_picture->hide();
        return;
    }
    if (!m_picture)
        m_picture = new RingPicture(*this, into);
    else if (m_picture->parentWidget() != into)
        m_picture->setParent(into);
    // The way up to the host: any of it moving moves the control.
    for (QWidget* up = m_control.parentWidget(); up && up != into; up = up->parentWidget())
        up->installEventFilter(this);
    const Shape shape = m_shape();
    const QRectF ring
        = ControlDrawing::around(shape.rect).translated(m_control.mapTo(into, QPoint()));
    const QRect area = ring.toAlignedRect();
    const Shape placed { ring.translated(-area.topLeft()),
        shape.radius + ControlDrawing::focusRingReach };
    if (placed.rect != m_placed.rect || placed.radius != m_placed.radius) {
        m_placed = placed;
        m_picture->update();
    }
    if (m_picture->geometry() != area)
        m_picture->setGeometry(area);
    if (into->children().constLast() != m_picture)
        m_picture->raise();
    m_picture->show();
}

} // namespace quendle
