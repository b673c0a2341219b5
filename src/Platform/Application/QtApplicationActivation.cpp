/*
 * Passes on the GUI application's switch to the active state as didBecomeActive and drops other
 * state changes.
 */
#include "QtApplicationActivation.h"

#include <QGuiApplication>

namespace quendle {

QtApplicationActivation::QtApplicationActivation(QObject* parent)
    : ApplicationActivation(parent)
{
    // Without a GUI application this object stays silent.
    if (!qGuiApp)
        return;
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
        [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                Q_EMIT didBecomeActive();
        });
}

} // namespace quendle
