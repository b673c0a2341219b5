#pragma once

#include "DesignSystem/ToggleControl.h"
#include "Support/Clock.h"

namespace quendle {

// An on/off switch 32 by 18. It shows the state its owner gives it; a click or the space bar
// asks for the opposite. Every change of the shown state slides the knob in 0.15 seconds.
class PillSwitch : public ToggleControl {
    Q_OBJECT
public:
    PillSwitch(bool isOn, QString label, Clock& clock = Clock::system(), QWidget* parent = nullptr);

    // The knob's place from the left end (0) to the right end (1), as drawn now.
    double knobPosition() const { return m_position; }
    bool isAnimating() const { return m_animation.isActive(); }

    QSize sizeHint() const override { return QSize(32, 18); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void shownStateChanged() override;

private:
    void step();

    Clock& m_clock;
    double m_position;
    double m_from = 0;
    Duration m_start {};
    Timer m_animation;
};

} // namespace quendle
