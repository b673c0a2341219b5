#pragma once

#include <QString>

class QWidget;

namespace quendle::test {

// Saves what the widget draws as <name>.png in the folder named by QUENDLE_SCREENSHOTS, for a
// person to look at; does nothing when the variable is not set.
void saveScreenshotWhenAsked(QWidget& widget, const QString& name);

} // namespace quendle::test
