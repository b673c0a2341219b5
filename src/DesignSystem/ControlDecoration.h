#pragma once

#include "DesignSystem/ControlDrawing.h"
#include "DesignSystem/FocusRing.h"

#include <QGraphicsEffect>
#include <QRectF>
#include <functional>

namespace quendle {

// What every interactive control shows of its state over its own drawing, the same way for all:
// the whole control, its children included, dimmed while it is disabled, and the focus ring
// around its shape while the keyboard has put the focus on it (FocusRing). The ring lies outside
// the control's rectangle, where the control itself cannot paint, and moves nothing around it.
class ControlDecoration final : public QGraphicsEffect {
    Q_OBJECT
public:
    using Shape = FocusRing::Shape;

    // Installs a decoration on the control, which owns it; `shape` gives, in the control's
    // coordinates, what the ring goes around, read anew at every drawing. A disabled control is
    // drawn at `disabledOpacity`.
    static void install(QWidget& control, std::function<Shape()> shape,
        double disabledOpacity = ControlDrawing::disabledOpacity);
    // Around the control's whole rectangle.
    static void install(
        QWidget& control, double radius, double disabledOpacity = ControlDrawing::disabledOpacity);

protected:
    void draw(QPainter* painter) override;

private:
    ControlDecoration(QWidget& control, double disabledOpacity);
    void drawFaded(QPainter& painter) const;

    QWidget& m_control;
    double m_disabledOpacity;
};

} // namespace quendle
