/*
 * Asks the X server whether the compositing selection of the default screen has an owner.
 */
#include "Platform/Display/Compositor.h"

#include <QGuiApplication>
#include <X11/Xlib.h>

namespace quendle {

bool Compositor::isRunning()
{
    const auto* x11
        = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->display())
        return true;
    auto* display = x11->display();
    // The selection is per screen: for screen 0 the name is _NET_WM_CM_S0.
    const auto selection = QByteArray("_NET_WM_CM_S") + QByteArray::number(DefaultScreen(display));
    const auto atom = XInternAtom(display, selection.constData(), False);
    return XGetSelectionOwner(display, atom) != None;
}

} // namespace quendle
