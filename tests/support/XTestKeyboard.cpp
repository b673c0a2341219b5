#include "XTestKeyboard.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace quendle::test {

XTestKeyboard::XTestKeyboard()
    : m_display(XOpenDisplay(nullptr))
{
}

XTestKeyboard::~XTestKeyboard()
{
    if (m_display)
        XCloseDisplay(m_display);
}

void XTestKeyboard::press(unsigned keyCode)
{
    send(keyCode, true);
}

void XTestKeyboard::release(unsigned keyCode)
{
    send(keyCode, false);
}

void XTestKeyboard::tap(unsigned keyCode)
{
    press(keyCode);
    release(keyCode);
}

void XTestKeyboard::play(const std::vector<Stroke>& strokes)
{
    for (const Stroke& stroke : strokes)
        send(stroke.keyCode, stroke.down);
}

void XTestKeyboard::send(unsigned keyCode, bool down)
{
    XTestFakeKeyEvent(m_display, keyCode, down, CurrentTime);
    XSync(m_display, False);
}

void XTestKeyboard::grabKey(unsigned keyCode)
{
    XGrabKey(m_display, int(keyCode), AnyModifier, DefaultRootWindow(m_display), False,
        GrabModeAsync, GrabModeAsync);
    XSync(m_display, False);
}

void XTestKeyboard::ungrabKey(unsigned keyCode)
{
    XUngrabKey(m_display, int(keyCode), AnyModifier, DefaultRootWindow(m_display));
    XSync(m_display, False);
}

void XTestKeyboard::unlockCapsLock()
{
    // The mask selects the Lock bit alone and 0 clears it, so other locked modifiers such as Num
    // Lock stay.
    XkbLockModifiers(m_display, XkbUseCoreKbd, LockMask, 0);
    XSync(m_display, False);
}

void XTestKeyboard::killClient(unsigned long resource)
{
    XKillClient(m_display, resource);
    XSync(m_display, False);
}

void XTestKeyboard::grabServer()
{
    XGrabServer(m_display);
    XSync(m_display, False);
}

void XTestKeyboard::ungrabServer()
{
    XUngrabServer(m_display);
    XSync(m_display, False);
}

bool XTestKeyboard::grabKeyboard(unsigned long window)
{
    const bool grabbed
        = XGrabKeyboard(m_display, window, False, GrabModeAsync, GrabModeAsync, CurrentTime)
        == GrabSuccess;
    XSync(m_display, False);
    return grabbed;
}

void XTestKeyboard::ungrabKeyboard()
{
    XUngrabKeyboard(m_display, CurrentTime);
    XSync(m_display, False);
}

} // namespace quendle::test
