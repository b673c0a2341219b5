/*
 * A label in semibold 13-pixel secondary text, set in by 2 on the left.
 */
#include "DesignSystem/GroupHeading.h"

#include "DesignSystem/ControlText.h"

namespace quendle {

GroupHeading::GroupHeading(const QString& text, QWidget* parent)
    : QLabel(text, parent)
{
    ControlText::style(*this, 13, QFont::DemiBold, ControlText::Colour::secondary);
    setContentsMargins(2, 0, 0, 0);
}

} // namespace quendle
