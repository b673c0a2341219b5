/*
 * Sets a label's format, font and text colour in one call.
 */
#include "DesignSystem/ControlText.h"

#include "DesignSystem/DesignFont.h"
#include "DesignSystem/Palette.h"

#include <QLabel>

namespace quendle {

void ControlText::style(QLabel& label, double size, QFont::Weight weight, Colour colour)
{
    // QLabel otherwise guesses the format and would render text that looks like markup.
    label.setTextFormat(Qt::PlainText);
    label.setFont(DesignFont::system(size, weight));
    // This is a copy, so it changes nothing until setPalette(); the label's other colour roles are
    // kept.
    auto palette = label.palette();
    palette.setColor(QPalette::WindowText,
        colour == Colour::ink             ? Palette::ink()
            : colour == Colour::secondary ? Palette::secondary()
                                          : Palette::warningInk());
    label.setPalette(palette);
}

} // namespace quendle
