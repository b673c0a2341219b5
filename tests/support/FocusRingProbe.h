#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <functional>

class QWidget;

namespace quendle::test {

class XTestKeyboard;

// The keyboard focus of a window as a person sees it: moved with Tab typed on the X server,
// and its ring read from what the window draws.
class FocusRingProbe {
public:
    FocusRingProbe(QWidget& window, XTestKeyboard& keyboard);

    // Types Tab, once or more, until the focus is on a widget for which `wanted` holds; that
    // widget, or none when the focus went round the window without reaching one.
    QWidget* tabTo(const std::function<bool(QWidget*)>& wanted);

    // Where a ring drawn around `shape` (2 clear of it, 2 wide) passes: the middle of its line
    // on each side.
    static QList<QPointF> around(const QRectF& shape);
    // Where a ring drawn inside `bounds`, `inset` from its edge, passes on each side.
    static QList<QPointF> inside(const QRectF& bounds, double inset);

    // Waits until the window draws the accent at every point (in the control's coordinates), or
    // at none of them; false when it never does.
    bool waitForRing(const QWidget& control, const QList<QPointF>& points);
    bool waitForNoRing(const QWidget& control, const QList<QPointF>& points);

private:
    int accentPoints(const QWidget& control, const QList<QPointF>& points) const;

    QWidget& m_window;
    XTestKeyboard& m_keyboard;
};

} // namespace quendle::test
