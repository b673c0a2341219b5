#include "SettingsText.h"

#include "DesignSystem/DesignFont.h"

#include <QLabel>

namespace quendle {

QLabel* SettingsText::label(
    const QString& text, double size, QFont::Weight weight, TextColour::Member colour, bool wraps)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(DesignFont::system(size, weight));
    label->setWordWrap(wraps);
    recolour(*label, colour);
    return label;
}

QLabel* SettingsText::monospaced(
    const QString& text, double size, QFont::Weight weight, TextColour::Member colour)
{
    QLabel* label = SettingsText::label(text, size, weight, colour);
    label->setFont(DesignFont::monospaced(size, weight));
    return label;
}

void SettingsText::recolour(QLabel& label, TextColour::Member colour)
{
    TextColour::set(label, colour);
}

} // namespace quendle
