#pragma once

#include <QFont>

namespace quendle {

// Fonts of the program's own drawing, sized in pixels so that a drawing has the same geometry
// on every screen. Qt sizes fonts in whole pixels; a half size rounds up.
class DesignFont {
public:
    DesignFont() = delete;

    static QFont system(double size, QFont::Weight weight = QFont::Normal);
    static QFont monospaced(double size, QFont::Weight weight = QFont::Normal);
    // The width of a text in a font, rounded up to a whole pixel.
    static double width(const QString& text, const QFont& font);
};

} // namespace quendle
