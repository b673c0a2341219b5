/*
 * Makes labels without a parent, which the caller places in a layout that then owns them.
 */
#include "SettingsText.h"

#include "DesignSystem/DesignFont.h"

#include <QLabel>

namespace quendle {

QLabel* SettingsText::label(
    const QString& text, double size, QFont::Weight weight, const QColor& colour, bool wraps)
{
    auto* label = new QLabel(text);
    // Left to itself, QLabel guesses the format and would render a text such as "<b>" as markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(DesignFont::system(size, weight));
    label->setWordWrap(wraps);
    recolour(*label, colour);
    return label;
}

QLabel* SettingsText::monospaced(
    const QString& text, double size, QFont::Weight weight, const QColor& colour)
{
    QLabel* label = SettingsText::label(text, size, weight, colour);
    // Replaces only the font that label() set.
    label->setFont(DesignFont::monospaced(size, weight));
    return label;
}

void SettingsText::recolour(QLabel& label, const QColor& colour)
{
    // Works on a copy, so the label changes only at setPalette(). The colour goes to all colour
    // groups, so a disabled label keeps it too.
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, colour);
    label.setPalette(palette);
}

} // namespace quendle
