#include "SelectableRow.h"

#include "DesignSystem/ControlDrawing.h"
#include "DesignSystem/Palette.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLayout>
#include <QPainter>
#include <algorithm>

namespace quendle {

SelectableRow::SelectableRow(
    QString accessibleName, bool isSelected, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent)
    , m_action(std::move(action))
{
    setCheckable(true);
    setChecked(isSelected);
    setText(accessibleName);
    setAccessibleName(accessibleName);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
    connect(this, &QAbstractButton::toggled, this, &SelectableRow::keepTabStopOnChoice);
}

void SelectableRow::setSelected(bool isSelected)
{
    setChecked(isSelected);
}

bool SelectableRow::event(QEvent* event)
{
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Polish)
        keepTabStopOnChoice();
    return QAbstractButton::event(event);
}

// The group is the one the toolkit forms for the arrow keys: the auto-exclusive buttons under
// the same parent. Until one is chosen, Tab stops at each.
void SelectableRow::keepTabStopOnChoice()
{
    if (!autoExclusive() || !parentWidget())
        return;
    QList<SelectableRow*> group = parentWidget()->findChildren<SelectableRow*>();
    group.removeIf([](const SelectableRow* row) { return !row->autoExclusive(); });
    const bool anyChosen = std::any_of(
        group.begin(), group.end(), [](const SelectableRow* row) { return row->isChecked(); });
    for (SelectableRow* row : group)
        row->setFocusPolicy(!anyChosen || row->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
}

void SelectableRow::add(QBoxLayout& layout, QWidget* widget, int stretch, Qt::Alignment alignment)
{
    // Without this attribute a child that handles the mouse itself would keep the click from the
    // row.
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout.addWidget(widget, stretch, alignment);
}

QSize SelectableRow::sizeHint() const
{
    return layout() ? layout()->sizeHint() : QSize();
}

QSize SelectableRow::minimumSizeHint() const
{
    return layout() ? layout()->minimumSize() : QSize();
}

bool SelectableRow::hasHeightForWidth() const
{
    return layout() && layout()->hasHeightForWidth();
}

int SelectableRow::heightForWidth(int width) const
{
    // Without a layout the answer is -1, Qt's value for a height that does not depend on the
    // width.
    return layout() ? layout()->totalHeightForWidth(width) : -1;
}

// The ring inside the row's edge, concentric with the corners of the card the row may end.
void SelectableRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const double inset = 2;
    ControlDrawing::focusRing(
        painter, *this, QRectF(rect()).adjusted(inset, inset, -inset, -inset), 14 - inset);
}

// The owner decides what a click selects.
void SelectableRow::nextCheckState() { }

} // namespace quendle
