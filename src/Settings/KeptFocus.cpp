#include "KeptFocus.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quendle {

namespace {

bool takesFocus(const QWidget& widget)
{
    return widget.focusPolicy() != Qt::NoFocus && !widget.focusProxy() && widget.isEnabled()
        && widget.isVisibleTo(widget.window());
}

// How far apart two rectangles are: zero when they touch or overlap.
double gap(const QRect& a, const QRect& b)
{
    const int across = std::max({ 0, a.left() - b.right(), b.left() - a.right() });
    const int down = std::max({ 0, a.top() - b.bottom(), b.top() - a.bottom() });
    return std::hypot(double(across), double(down));
}

// The part's controls in the window's Tab order.
template <typename Visit> void forEachControl(const QWidget& part, Visit visit)
{
    QWidget* window = part.window();
    for (QWidget* widget = window->nextInFocusChain(); widget && widget != window;
         widget = widget->nextInFocusChain()) {
        if (part.isAncestorOf(widget) && takesFocus(*widget))
            visit(*widget);
    }
}

} // namespace

KeptFocus::KeptFocus(const QWidget& part)
{
    QWidget* focus = part.window()->focusWidget();
    if (!focus || !part.isAncestorOf(focus))
        return;
    m_held = true;
    m_focused = remembered(*focus);
    forEachControl(part, [&](QWidget& control) {
        if (&control != focus)
            m_others.push_back(remembered(control));
    });
}

KeptFocus::Control KeptFocus::remembered(QWidget& widget)
{
    return { &widget, widget.objectName(),
        QRect(widget.mapTo(widget.window(), QPoint()), widget.size()) };
}

// The control itself while it is still there, else its new make.
QWidget* KeptFocus::current(const Control& control, QWidget& part)
{
    if (control.widget && part.isAncestorOf(control.widget))
        return takesFocus(*control.widget) ? control.widget.data() : nullptr;
    if (control.identity.isEmpty())
        return nullptr;
    for (QWidget* made : part.findChildren<QWidget*>(control.identity)) {
        if (takesFocus(*made))
            return made;
    }
    return nullptr;
}

void KeptFocus::restore(QWidget& part) const
{
    if (!m_held)
        return;
    QWidget* target = current(m_focused, part);
    if (!target)
        target = nearestOther(part);
    if (!target) {
        forEachControl(part, [&](QWidget& control) {
            if (!target && (control.focusPolicy() & Qt::TabFocus))
                target = &control;
        });
    }
    if (target && !target->hasFocus())
        target->setFocus(Qt::OtherFocusReason);
}

// Measured where the controls stood before: a rebuilt part has not been laid out yet. Of two
// as near, the one Tab reaches first.
QWidget* KeptFocus::nearestOther(QWidget& part) const
{
    QWidget* nearest = nullptr;
    double distance = std::numeric_limits<double>::infinity();
    for (const Control& other : m_others) {
        QWidget* candidate = current(other, part);
        const double apart = gap(other.place, m_focused.place);
        if (candidate && apart < distance) {
            nearest = candidate;
            distance = apart;
        }
    }
    return nearest;
}

} // namespace quendle
