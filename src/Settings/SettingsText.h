#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;

namespace quendle {

// The plain texts of the settings tabs: shown exactly as given, in a fixed pixel size and a
// palette colour read when the tab is built (a tab is built afresh each time it is shown).
class SettingsText {
public:
    SettingsText() = delete;

    static QLabel* label(const QString& text, double size, QFont::Weight weight,
        const QColor& colour, bool wraps = false);
    static QLabel* monospaced(
        const QString& text, double size, QFont::Weight weight, const QColor& colour);
    static void recolour(QLabel& label, const QColor& colour);
};

} // namespace quendle
