#include "DesignSystem/ControlDecoration.h"

#include <QPainter>
#include <QWidget>

namespace quendle {

ControlDecoration::ControlDecoration(QWidget& control, double disabledOpacity)
    : QGraphicsEffect(&control)
    , m_control(control)
    , m_disabledOpacity(disabledOpacity)
{
}

void ControlDecoration::install(
    QWidget& control, std::function<Shape()> shape, double disabledOpacity)
{
    control.setGraphicsEffect(new ControlDecoration(control, disabledOpacity));
    FocusRing::attach(control, std::move(shape));
}

void ControlDecoration::install(QWidget& control, double radius, double disabledOpacity)
{
    install(
        control,
        [&control, radius] {
            return Shape { QRectF(control.rect()), radius };
        },
        disabledOpacity);
}

void ControlDecoration::draw(QPainter* painter)
{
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
    m_control.render(&picture, QPoint(), QRegion(m_control.rect()), QWidget::DrawChildren);
    painter.save();
    painter.setOpacity(m_disabledOpacity);
    painter.drawPixmap(QPointF(0, 0), picture);
    painter.restore();
}

} // namespace quendle
