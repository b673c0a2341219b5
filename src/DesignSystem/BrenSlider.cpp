#include "DesignSystem/BrenSlider.h"

#include "DesignSystem/ControlAccessible.h"
#include "DesignSystem/ControlDecoration.h"
#include "DesignSystem/ControlDrawing.h"
#include "DesignSystem/Palette.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace quendle {

namespace {
constexpr double strip = 18;
constexpr double trackHeight = 4;
} // namespace

BrenSlider::BrenSlider(double value, double lower, double upper, QString label, QWidget* parent)
    : QWidget(parent)
    , m_value(value)
    , m_lower(lower)
    , m_upper(upper)
    , m_label(std::move(label))
{
    ControlAccessible::install();
    setFixedHeight(int(strip));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(m_label);
    // The ring goes round the knob, which the arrow keys move.
    ControlDecoration::install(*this, [this] {
        return ControlDecoration::Shape { knob(), strip / 2 };
    });
}

void BrenSlider::setValue(double value)
{
    // An owner may set the value from within onChange: this method never calls onChange, so no
    // loop arises, and an equal value causes neither a repaint nor an event.
    if (value == m_value)
        return;
    // Stored before the event goes out, because a listener may read the value back at once through
    // ControlAccessible.
    m_value = value;
    update();
    QAccessibleValueChangeEvent event(this, value);
    QAccessible::updateAccessibility(&event);
}

void BrenSlider::setRange(double lower, double upper)
{
    m_lower = lower;
    m_upper = upper;
    update();
}

double BrenSlider::fraction() const
{
    // Written as a negation so that a NaN bound also ends here, along with empty and reversed
    // ranges.
    if (!(m_lower < m_upper))
        return 0;
    // A value of 0.75 in the range 0.5 to 1.5 gives 0.25. Values outside the range stop at 0 or 1,
    // and a non-finite result counts as 0.
    const auto f = (m_value - m_lower) / (m_upper - m_lower);
    return std::isfinite(f) ? std::clamp(f, 0.0, 1.0) : 0.0;
}

double BrenSlider::valueAt(double x) const
{
    // A strip of zero width would divide by zero and write NaN.
    const auto w = double(width());
    const auto share = w > 0 && std::isfinite(x) ? std::clamp(x / w, 0.0, 1.0) : 0.0;
    // During a drag x can lie outside the widget, so the share is clamped first: with a width of
    // 200 and a range of 0 to 2, x = 50 gives 0.5 and x = -30 gives 0.
    return m_lower + (m_upper - m_lower) * share;
}

double BrenSlider::stepped(int direction) const
{
    // In a range of 0 to 1 the step is 0.05, so one step up from 0.98 stops at 1.
    // ControlAccessible::minimumStepSize() repeats the divisor 20; change both together.
    const auto step = (m_upper - m_lower) / 20;
    return std::min(m_upper, std::max(m_lower, m_value + direction * step));
}

void BrenSlider::increment()
{
    request(stepped(1));
}
void BrenSlider::decrement()
{
    request(stepped(-1));
}

QString BrenSlider::accessibleValue() const
{
    return QLocale().toString(m_value, 'f', 2);
}

void BrenSlider::request(double value)
{
    if (onChange && std::isfinite(value))
        onChange(value);
}

QSize BrenSlider::sizeHint() const
{
    return QSize(160, int(strip));
}

void BrenSlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto w = double(width());
    const auto midY = strip / 2;
    const auto f = fraction();
    const QRectF track(0, midY - trackHeight / 2, w, trackHeight);
    ControlDrawing::fillRounded(painter, track, trackHeight / 2, Palette::track());
    if (w * f > 0)
        ControlDrawing::fillRounded(painter, QRectF(0, track.top(), w * f, trackHeight),
            trackHeight / 2, Palette::accent());
    ControlDrawing::knob(painter, knob(), 1.5, 0.5);
}

// The knob's centre follows the end of the fill, but it never passes either end of the track:
// the widget clips what lies outside it.
QRectF BrenSlider::knob() const
{
    const auto w = double(width());
    const auto left = std::clamp(w * fraction() - strip / 2, 0.0, std::max(w - strip, 0.0));
    return QRectF(left, 0, strip, strip);
}

void BrenSlider::mousePressEvent(QMouseEvent* event)
{
    request(valueAt(event->position().x()));
}

void BrenSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        request(valueAt(event->position().x()));
}

void BrenSlider::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_Up:
        increment();
        break;
    case Qt::Key_Left:
    case Qt::Key_Down:
        decrement();
        break;
    // A page is a fifth of the range, as four arrow steps; Home and End go to its ends.
    case Qt::Key_PageUp:
        request(stepped(pageSteps));
        break;
    case Qt::Key_PageDown:
        request(stepped(-pageSteps));
        break;
    case Qt::Key_Home:
        request(m_lower);
        break;
    case Qt::Key_End:
        request(m_upper);
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

} // namespace quendle
