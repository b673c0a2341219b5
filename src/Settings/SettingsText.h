#pragma once

#include "DesignSystem/TextColour.h"

#include <QFont>
#include <QString>

class QLabel;

namespace quendle {

// The plain texts of the settings tabs: shown exactly as given, in a fixed pixel size and a
// palette colour that follows the scheme.
class SettingsText {
public:
    SettingsText() = delete;

    static QLabel* label(const QString& text, double size, QFont::Weight weight,
        TextColour::Member colour, bool wraps = false);
    static QLabel* monospaced(
        const QString& text, double size, QFont::Weight weight, TextColour::Member colour);
    static void recolour(QLabel& label, TextColour::Member colour);
};

} // namespace quendle
