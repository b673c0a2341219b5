#pragma once

#include <QProcess>
#include <QString>
#include <functional>
#include <memory>
#include <vector>
// GLib and AT-SPI come after the Qt headers.
#include <atspi/atspi.h>

namespace quendle::test {

// What assistive technology sees of another process's windows, read over the AT-SPI bus.
struct AtspiUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using AtspiRef = std::unique_ptr<AtspiAccessible, AtspiUnref>;

// The text, freed.
QString atspiText(gchar* text);
QString nameOf(AtspiAccessible* element);
QString roleNameOf(AtspiAccessible* element);
bool hasState(AtspiAccessible* element, AtspiStateType state);
// Runs the element's action of that name (any case); false when it has none.
bool doAction(AtspiAccessible* element, const QString& name);

// The first top-level window of the process with that id, none while it publishes none.
AtspiRef windowOfProcess(qint64 processId);
// The top-level element of the process that is named so, as a screen reader announces a window.
AtspiRef windowOfProcessNamed(qint64 processId, const QString& name);
// Depth first through a window for the element with that accessible name.
AtspiRef findNamed(AtspiAccessible* root, const QString& name);
// Every element under the root, depth first, the root included.
void forEachElement(AtspiAccessible* root, const std::function<void(AtspiAccessible*)>& visit);

// Starts the current test again in `process`, a second process of the test program whose Qt
// windows answer the accessibility bus, and waits for the line it prints that starts with
// "ready"; that line, or nothing when none came in time. The test knows itself to be that second
// process by isRerun().
QString startAccessibleRerun(QProcess& process);

} // namespace quendle::test
