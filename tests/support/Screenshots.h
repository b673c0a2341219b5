#pragma once

#include <QRect>
#include <QString>

class QWidget;

namespace quendle::test {

// Saves what the widget draws as <name>.png in the folder named by QUENDLE_SCREENSHOTS, for a
// person to look at; does nothing when the variable is not set.
void saveScreenshotWhenAsked(QWidget& widget, const QString& name);
// The same for what the X screen shows in `area`, shape, shadows and windows below included.
void saveScreenAreaWhenAsked(const QRect& area, const QString& name);

} // namespace quendle::test
