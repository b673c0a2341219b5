#include "HUD/NonActivatingPanel.h"

#include "Platform/Display/Compositor.h"

#include <QWindow>

namespace quendle {

namespace {
// Bypassing the window manager keeps the panel out of the taskbar, the pager and the focus
// chain, on every workspace, and above full-screen windows when it is shown.
constexpr Qt::WindowFlags panelFlags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
    | Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint | Qt::WindowTransparentForInput;
} // namespace

NonActivatingPanel::NonActivatingPanel(QWidget* parent)
    : QWidget(parent, panelFlags)
    , m_translucent(Compositor::isRunning())
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setFocusPolicy(Qt::NoFocus);
    if (m_translucent)
        setAttribute(Qt::WA_TranslucentBackground);
}

void NonActivatingPanel::setIgnoresMouseEvents(bool ignores)
{
    m_ignoresMouse = ignores;
    auto flags = windowFlags();
    flags.setFlag(Qt::WindowTransparentForInput, ignores);
    applyWindowFlags(flags);
}

void NonActivatingPanel::applyWindowFlags(Qt::WindowFlags flags)
{
    // QWidget::setWindowFlags would destroy and recreate the native window; the flag is
    // switched on the window that exists instead.
    overrideWindowFlags(flags);
    if (auto* window = windowHandle())
        window->setFlags(flags);
}

void NonActivatingPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A resize made while hidden is delivered as the panel is shown, before its X window has the
    // new size; orderFront() sets the region once it has.
    if (isVisible())
        refreshInputRegion();
}

void NonActivatingPanel::refreshInputRegion()
{
    // Taking clicks sets the window's input region to the size it has at that moment, and a
    // resize leaves the region as it was: switching through click-through sets it again.
    if (m_ignoresMouse || !windowHandle())
        return;
    const auto flags = windowFlags();
    applyWindowFlags(flags | Qt::WindowTransparentForInput);
    applyWindowFlags(flags);
}

void NonActivatingPanel::orderFront()
{
    show();
    raise();
    refreshInputRegion();
}

void NonActivatingPanel::setShape(const QRegion& shape)
{
    if (!m_translucent)
        setMask(shape);
}

} // namespace quendle
