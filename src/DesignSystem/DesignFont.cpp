/*
 * Builds fonts from the desktop's general and fixed-width families, replacing their size and
 * weight.
 */
#include "DesignSystem/DesignFont.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <cmath>

namespace quendle {

namespace {
QFont sized(QFont font, double size, QFont::Weight weight)
{
    // Qt requires a pixel size above 0, hence the minimum of 1. A size of 12.5 becomes 13, and 0.3
    // becomes 1.
    font.setPixelSize(std::max(1, int(std::lround(size))));
    font.setWeight(weight);
    return font;
}
} // namespace

QFont DesignFont::system(double size, QFont::Weight weight)
{
    return sized(QFontDatabase::systemFont(QFontDatabase::GeneralFont), size, weight);
}

QFont DesignFont::monospaced(double size, QFont::Weight weight)
{
    return sized(QFontDatabase::systemFont(QFontDatabase::FixedFont), size, weight);
}

double DesignFont::width(const QString& text, const QFont& font)
{
    return std::ceil(QFontMetricsF(font).horizontalAdvance(text));
}

} // namespace quendle
