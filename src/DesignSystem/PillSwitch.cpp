#include "DesignSystem/PillSwitch.h"

#include "DesignSystem/ControlDecoration.h"
#include "DesignSystem/ControlDrawing.h"
#include "DesignSystem/Palette.h"

#include <QEasingCurve>
#include <QPainter>

namespace quendle {

namespace {
using namespace std::chrono_literals;

constexpr auto duration = 150ms;
constexpr auto frame = 10ms;

QColor mix(const QColor& from, const QColor& to, double t)
{
    const auto blend = [t](float a, float b) { return float(a + (b - a) * t); };
    return QColor::fromRgbF(blend(from.redF(), to.redF()), blend(from.greenF(), to.greenF()),
        blend(from.blueF(), to.blueF()), blend(from.alphaF(), to.alphaF()));
}

// The standard ease-out: a cubic curve that starts fast and settles.
double easeOut(double t)
{
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
        return c;
    }();
    return curve.valueForProgress(t);
}
} // namespace

PillSwitch::PillSwitch(bool isOn, QString label, Clock& clock, QWidget* parent)
    : ToggleControl(isOn, std::move(label), parent)
    , m_clock(clock)
    , m_position(isOn ? 1 : 0)
{
    setFixedSize(32, 18);
    ControlDecoration::install(*this, 9);
}

void PillSwitch::shownStateChanged()
{
    m_from = m_position;
    m_start = m_clock.monotonicNow();
    m_animation = m_clock.repeating(frame, [this] { step(); });
}

void PillSwitch::step()
{
    const auto t = std::min(1.0, toSeconds(m_clock.monotonicNow() - m_start) / toSeconds(duration));
    const double target = isOn() ? 1 : 0;
    m_position = m_from + (target - m_from) * easeOut(t);
    if (t >= 1) {
        m_position = target;
        m_animation.stop();
    }
    update();
}

void PillSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule(0, 0, 32, 18);
    ControlDrawing::fillRounded(
        painter, capsule, 9, mix(Palette::track(), Palette::accent(), m_position));
    // Inset 2 from each end: the knob's left edge travels from 2 to 16.
    ControlDrawing::knob(painter, QRectF(2 + 14 * m_position, 2, 14, 14), 1, 0);
}

} // namespace quendle
