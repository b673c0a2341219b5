#include "DesignSystem/ControlText.h"

#include "DesignSystem/DesignFont.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/TextColour.h"

#include <QLabel>

namespace quendle {

void ControlText::style(QLabel& label, double size, QFont::Weight weight, Colour colour)
{
    label.setTextFormat(Qt::PlainText);
    label.setFont(DesignFont::system(size, weight));
    TextColour::set(label,
        colour == Colour::ink             ? &Palette::ink
            : colour == Colour::secondary ? &Palette::secondary
                                          : &Palette::warningInk);
}

} // namespace quendle
