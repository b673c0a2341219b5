#include "support/ScopedScreenSize.h"

#include "support/FinishTask.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QScreen>
// Xlib's macros clash with names of the headers above; it comes last.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace quendle::test {

namespace {
// Until the program's own screen has the size: Qt hears of the change as an event.
bool programSees(const QSize& size)
{
    return spinUntil([&] { return QGuiApplication::primaryScreen()->geometry().size() == size; });
}

// At 96 dots an inch, as Xvfb reports its screen.
int millimetres(int pixels)
{
    return pixels * 254 / 960;
}
} // namespace

// A connection of its own: a mode made for the new size lives as long as the connection that
// made it, so it stays open for the scope.
struct ScopedScreenSize::Server {
    Display* display = nullptr;
    XRRScreenResources* resources = nullptr;
    RROutput output = 0;
    RRCrtc crtc = 0;
    RRMode formerMode = 0;
    QSize formerSize;
    // Xlib's own record of the screen's size stays as it was at the start.
    QSize size;
    RRMode mode = 0;

    Window root() const { return DefaultRootWindow(display); }

    bool setCrtc(RRMode to)
    {
        auto output = this->output;
        return XRRSetCrtcConfig(
                   display, resources, crtc, CurrentTime, 0, 0, to, RR_Rotate_0, &output, 1)
            == Success;
    }

    void setScreen(const QSize& size)
    {
        XRRSetScreenSize(display, root(), size.width(), size.height(), millimetres(size.width()),
            millimetres(size.height()));
    }

    // A smaller screen takes the output's new mode first, a larger one its size first: the
    // output never stands outside the screen.
    bool resize(const QSize& from, const QSize& to, RRMode toMode)
    {
        const bool growing = to.width() > from.width() || to.height() > from.height();
        if (growing)
            setScreen(to);
        const bool set = setCrtc(toMode);
        if (set && !growing)
            setScreen(to);
        XSync(display, False);
        return set;
    }
};

ScopedScreenSize::ScopedScreenSize(const QSize& size)
    : m_server(new Server)
{
    auto& server = *m_server;
    server.display = XOpenDisplay(nullptr);
    if (!server.display)
        return;
    server.resources = XRRGetScreenResourcesCurrent(server.display, server.root());
    if (!server.resources || server.resources->noutput < 1)
        return;
    server.output = server.resources->outputs[0];
    XRROutputInfo* output = XRRGetOutputInfo(server.display, server.resources, server.output);
    if (!output)
        return;
    server.crtc = output->crtc;
    XRRFreeOutputInfo(output);
    XRRCrtcInfo* crtc = XRRGetCrtcInfo(server.display, server.resources, server.crtc);
    if (!crtc)
        return;
    server.formerMode = crtc->mode;
    XRRFreeCrtcInfo(crtc);
    server.formerSize = QSize(DisplayWidth(server.display, DefaultScreen(server.display)),
        DisplayHeight(server.display, DefaultScreen(server.display)));

    QByteArray name = QByteArray::number(size.width()) + 'x' + QByteArray::number(size.height());
    XRRModeInfo mode {};
    mode.width = unsigned(size.width());
    mode.height = unsigned(size.height());
    mode.name = name.data();
    mode.nameLength = unsigned(name.size());
    server.mode = XRRCreateMode(server.display, server.root(), &mode);
    XRRAddOutputMode(server.display, server.output, server.mode);
    server.size = size;
    m_applied = server.resize(server.formerSize, size, server.mode) && programSees(size);
}

ScopedScreenSize::~ScopedScreenSize()
{
    auto& server = *m_server;
    if (server.display) {
        if (m_applied) {
            server.resize(server.size, server.formerSize, server.formerMode);
            programSees(server.formerSize);
        }
        if (server.mode) {
            XRRDeleteOutputMode(server.display, server.output, server.mode);
            XRRDestroyMode(server.display, server.mode);
        }
        if (server.resources)
            XRRFreeScreenResources(server.resources);
        XCloseDisplay(server.display);
    }
    delete m_server;
}

} // namespace quendle::test
