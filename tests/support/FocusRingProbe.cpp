#include "support/FocusRingProbe.h"

#include "DesignSystem/Palette.h"
#include "support/FinishTask.h"
#include "support/Pixels.h"
#include "support/XTestKeyboard.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

namespace quendle::test {

namespace {
// Tab on the X server's keyboard.
constexpr unsigned tabKey = 23;
// More than any window of the program has stops.
constexpr int mostStops = 80;
} // namespace

FocusRingProbe::FocusRingProbe(QWidget& window, XTestKeyboard& keyboard)
    : m_window(window)
    , m_keyboard(keyboard)
{
}

// At least one Tab: the focus a window gives its first control on opening is not the keyboard's.
QWidget* FocusRingProbe::tabTo(const std::function<bool(QWidget*)>& wanted)
{
    for (int stop = 0; stop < mostStops; ++stop) {
        QWidget* before = QApplication::focusWidget();
        m_keyboard.tap(tabKey);
        if (!QTest::qWaitFor(
                [&] { return QApplication::focusWidget() != before; }, generousDeadlineMs))
            return nullptr;
        if (wanted(QApplication::focusWidget()))
            return QApplication::focusWidget();
    }
    return nullptr;
}

QList<QPointF> FocusRingProbe::around(const QRectF& shape)
{
    const double middle = 3;
    return { { shape.left() - middle, shape.center().y() },
        { shape.right() + middle, shape.center().y() },
        { shape.center().x(), shape.top() - middle },
        { shape.center().x(), shape.bottom() + middle } };
}

QList<QPointF> FocusRingProbe::inside(const QRectF& bounds, double inset)
{
    const double middle = inset + 1;
    return { { bounds.left() + middle, bounds.center().y() },
        { bounds.right() - middle, bounds.center().y() },
        { bounds.center().x(), bounds.top() + middle },
        { bounds.center().x(), bounds.bottom() - middle } };
}

int FocusRingProbe::accentPoints(const QWidget& control, const QList<QPointF>& points) const
{
    const QImage picture = m_window.grab().toImage();
    int count = 0;
    for (const QPointF& point : points) {
        const QPointF at = control.mapTo(&m_window, point);
        count += colourNear(pixelAt(picture, at.x(), at.y()), Palette::accent(), 24) ? 1 : 0;
    }
    return count;
}

bool FocusRingProbe::waitForRing(const QWidget& control, const QList<QPointF>& points)
{
    return QTest::qWaitFor(
        [&] { return accentPoints(control, points) == points.size(); }, generousDeadlineMs);
}

bool FocusRingProbe::waitForNoRing(const QWidget& control, const QList<QPointF>& points)
{
    return QTest::qWaitFor([&] { return accentPoints(control, points) == 0; }, generousDeadlineMs);
}

} // namespace quendle::test
