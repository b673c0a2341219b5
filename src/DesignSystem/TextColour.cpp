#include "DesignSystem/TextColour.h"

#include "Platform/Appearance/ColorScheme.h"

#include <QPalette>
#include <QWidget>

namespace quendle {

namespace {

// Kept by the text: which member it shows, read again after every change of the scheme.
class Follower final : public QObject {
public:
    Follower(QWidget& text, TextColour::Member colour)
        : QObject(&text)
        , colour(colour)
    {
        ColorScheme::observeChanges(
            this, [this, &text] { TextColour::setFixed(text, this->colour()); });
    }
    TextColour::Member colour;
};

} // namespace

void TextColour::set(QWidget& text, Member colour)
{
    auto* follower = text.findChild<Follower*>(QString(), Qt::FindDirectChildrenOnly);
    if (follower)
        follower->colour = colour;
    else
        new Follower(text, colour);
    setFixed(text, colour());
}

// A palette of this one colour: a copy of the widget's own would also hold what it inherits
// from the window at this moment, and keep that after the window's colours change.
void TextColour::setFixed(QWidget& text, const QColor& colour)
{
    QPalette palette;
    palette.setColor(QPalette::WindowText, colour);
    text.setPalette(palette);
    text.setForegroundRole(QPalette::WindowText);
}

} // namespace quendle
