#include "SelectableRow.h"

#include "DesignSystem/ControlDrawing.h"
#include "DesignSystem/Palette.h"

#include <QBoxLayout>
#include <QLayout>
#include <QPainter>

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
}

void SelectableRow::add(QBoxLayout& layout, QWidget* widget, int stretch, Qt::Alignment alignment)
{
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
