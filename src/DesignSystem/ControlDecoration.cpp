#include "DesignSystem/ControlDecoration.h"

#include "DesignSystem/KeyboardFocus.h"

#include <QPainter>
#include <QWidget>

namespace quendle {

ControlDecoration::ControlDecoration(
    QWidget& control, std::function<Shape()> shape, double disabledOpacity)
    : QGraphicsEffect(&control)
    , m_control(control)
    , m_shape(std::move(shape))
    , m_disabledOpacity(disabledOpacity)
{
}

void ControlDecoration::install(
    QWidget& control, std::function<Shape()> shape, double disabledOpacity)
{
    KeyboardFocus::follow();
    control.setGraphicsEffect(new ControlDecoration(control, std::move(shape), disabledOpacity));
}

void ControlDecoration::install(QWidget& control, double radius, double disabledOpacity)
{
    install(
        control, [&control, radius] { return Shape { QRectF(control.rect()), radius }; },
        disabledOpacity);
}

QRectF ControlDecoration::boundingRectFor(const QRectF& rect) const
{
    return ControlDrawing::around(rect);
}

// The ring comes first: drawing the control leaves the painter clipped to the control's own
// rectangle, and the ring lies mostly outside it.
void ControlDecoration::draw(QPainter* painter)
{
    const Shape shape = m_shape();
    ControlDrawing::focusRing(*painter, m_control, ControlDrawing::around(shape.rect),
        shape.radius + ControlDrawing::focusRingReach);
    if (m_control.isEnabled())
        drawSource(painter);
    else
        drawFaded(*painter);
}

// Faded as one picture: a label over a fill does not let the fill show through. The control's
// own picture, unlike the effect's source pixmap, is drawn also when the control itself is
// rendered alone; without the window's background, which would lie over the card beneath.
void ControlDecoration::drawFaded(QPainter& painter) const
{
    const qreal ratio = m_control.devicePixelRatioF();
    QPixmap picture(m_control.size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    m_control.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.save();
    painter.setOpacity(m_disabledOpacity);
    painter.drawPixmap(QPointF(0, 0), picture);
    painter.restore();
}

} // namespace quendle
