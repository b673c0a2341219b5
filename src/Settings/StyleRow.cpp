#include "StyleRow.h"

#include "DesignSystem/Palette.h"
#include "DesignSystem/RadioDot.h"
#include "Settings/SettingsText.h"

#include <QHBoxLayout>
#include <QLabel>

namespace quendle {

StyleRow::StyleRow(TextStyle style, bool isSelected, std::function<void()> action, QWidget* parent)
    : SelectableRow(style.displayName(), isSelected, std::move(action), parent)
{
    // One row of its card is chosen at a time: assistive technology reads it as a radio button.
    setAutoExclusive(true);
    setObjectName(style.rawValue());
    setAccessibleDescription(style.sample());
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 9, 14, 9);
    row->setSpacing(10);
    auto* dot = new RadioDot(isSelected);
    connect(this, &QAbstractButton::toggled, dot, &RadioDot::setOn);
    add(*row, dot, 0, Qt::AlignVCenter);
    add(*row, SettingsText::label(style.sample(), 13, QFont::Normal, &Palette::ink, true), 1);
    row->addSpacing(8);
    add(*row, SettingsText::label(style.displayName(), 12, QFont::Normal, &Palette::secondary));
}

} // namespace quendle
