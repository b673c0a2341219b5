#pragma once

#include <QColor>

class QWidget;

namespace quendle {

// The colour of a text, named by the Palette member that gives it, so that the text takes that
// member's colour again after every change of the scheme, also where nothing builds it again.
// It is the widget's own text colour, also where the widget lies inside a button, whose text
// colour its children would otherwise take.
class TextColour {
public:
    TextColour() = delete;

    using Member = QColor (*)();
    // The latest call holds.
    static void set(QWidget& text, Member colour);
    // A colour of this moment that no change of the scheme touches (the onboarding's views draw
    // all their texts again after such a change).
    static void setFixed(QWidget& text, const QColor& colour);
};

} // namespace quendle
