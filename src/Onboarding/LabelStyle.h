#pragma once

#include <QColor>
#include <QFont>

class QLabel;

namespace quendle {

// The look of a line of text in the onboarding and sign-in screens: plain text in a pixel size,
// a weight and a colour. The screens apply it again whenever their state or the desktop's colour
// scheme changes, so a colour always comes from the palette of that moment.
class LabelStyle {
public:
    LabelStyle() = delete;

    static void apply(QLabel& label, double size, QFont::Weight weight, const QColor& colour);
    // Wraps onto as many lines as it needs and is never cut off.
    static void wrap(QLabel& label);
};

} // namespace quendle
