#pragma once

#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <vector>

namespace quendle {

// The keyboard focus of a part of a window across a rebuild of that part, or across a change
// that turns some of its controls off: taken just before, given back just after. It goes back
// to the same control, known by its identity when the control was made anew (the object name
// its builder gives it after what it stands for: a tab, a style, an action's button); when that
// control is gone or turned off, to the enabled control that stood nearest to it; and when
// none of those is left, to the part's first control. Nothing happens when the focus was
// elsewhere.
class KeptFocus {
public:
    explicit KeptFocus(const QWidget& part);
    void restore(QWidget& part) const;

private:
    struct Control {
        QPointer<QWidget> widget;
        QString identity;
        QRect place; // in the window
    };

    static Control remembered(QWidget& widget);
    static QWidget* current(const Control& control, QWidget& part);
    QWidget* nearestOther(QWidget& part) const;

    bool m_held = false;
    Control m_focused;
    // The part's other controls, in the order Tab visits them.
    std::vector<Control> m_others;
};

} // namespace quendle
