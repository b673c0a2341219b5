#pragma once

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <functional>

class QWidget;

namespace quendle {

// The keyboard's place around a control, drawn by a widget of its own that lies over the
// control's surroundings: a control cannot paint outside its parent, and a parent no larger than
// its controls would cut the ring off. That widget sits in the nearest scrolling area or window,
// so it moves with the control and never covers what lies outside that area; it is made the
// first time the ring shows, outside the control, which leaves the control's place in the Tab
// order alone. The ring shows while the keyboard has put the focus on the control
// (KeyboardFocus) and goes with the control.
class FocusRing final : public QObject {
public:
    struct Shape {
        QRectF rect;
        double radius;
    };

    // `shape` gives, in the control's coordinates, what the ring goes around, read anew whenever
    // the control is drawn or moves.
    static void attach(QWidget& control, std::function<Shape()> shape);
    ~FocusRing() override;

    // Where the ring goes in its own widget's coordinates.
    const Shape& placed() const { return m_placed; }
    QWidget& control() const { return m_control; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FocusRing(QWidget& control, std::function<Shape()> shape);
    void follow();
    QWidget* host() const;

    QWidget& m_control;
    std::function<Shape()> m_shape;
    QPointer<QWidget> m_picture;
    Shape m_placed {};
};

} // namespace quendle
