#include "Onboarding/LabelStyle.h"

#include "DesignSystem/DesignFont.h"
#include "DesignSystem/TextColour.h"

#include <QLabel>

namespace quendle {

void LabelStyle::apply(QLabel& label, double size, QFont::Weight weight, const QColor& colour)
{
    if (label.textFormat() == Qt::AutoText)
        label.setTextFormat(Qt::PlainText);
    label.setFont(DesignFont::system(size, weight));
    TextColour::setFixed(label, colour);
}

void LabelStyle::wrap(QLabel& label)
{
    label.setWordWrap(true);
    label.setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
}

} // namespace quendle
