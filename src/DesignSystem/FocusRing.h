#pragma once

#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <functional>

namespace quendle {

// The keyboard's place around a control, drawn by a widget of its own that lies over the
// control's surroundings: a control cannot paint outside its parent, and a parent no larger than
// its controls would cut the ring off. The ring sits in the nearest scrolling area or window, so
// it moves with the control and never covers what lies outside that area. It shows while the
// keyboard has put the focus on the control (KeyboardFocus) and goes with the control.
class FocusRing final : public QWidget {
public:
    struct Shape {
        QRectF rect;
        double radius;
    };

    // `shape` gives, in the control's coordinates, what the ring goes around, read anew whenever
    // the control is drawn or moves.
    static void attach(QWidget& control, std::function<Shape()> shape);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    FocusRing(QWidget& control, std::function<Shape()> shape);
    void follow();
    QWidget* host() const;

    QPointer<QWidget> m_control;
    std::function<Shape()> m_shape;
    Shape m_placed {};
};

} // namespace quendle
