#pragma once

#include <QAbstractButton>

namespace quendle {

// The hands-free stop control as assistive technology finds it: a push button named for what it
// does, lying over the circle that the content view draws. It draws nothing and takes no click
// of the pointer itself: the content view answers those, the moment the button goes down.
class HUDStopButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit HUDStopButton(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace quendle
