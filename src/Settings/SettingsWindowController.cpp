#include "SettingsWindowController.h"

#include "DesignSystem/WindowAccessible.h"
#include "DesignSystem/WindowColours.h"
#include "Platform/Application/WindowActivation.h"
#include "Support/Localized.h"

#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

namespace quendle {

SettingsWindowController::SettingsWindowController(HotkeyManager* hotkeys)
    : m_hotkeys(hotkeys)
    , m_selection(SettingsView::Tab::general)
{
}

SettingsWindowController::~SettingsWindowController() = default;

void SettingsWindowController::show()
{
    if (!m_window)
        makeWindow();
    if (!m_window->isVisible())
        centre();
    m_window->show();
    WindowActivation::bringToFront(*m_window->windowHandle());
}

void SettingsWindowController::show(std::optional<SettingsView::Tab> selecting)
{
    if (selecting && *selecting != m_selection.tab())
        m_selection.setTab(*selecting);
    show();
}

// The desktop's window manager draws the title bar with the window's title; the view's own
// title bar with the tab pills sits right under it. Closable and minimizable, never resized.
void SettingsWindowController::makeWindow()
{
    m_window = std::make_unique<QWidget>(nullptr,
        Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    WindowAccessible::install();
    m_window->setWindowTitle(localized("Quendle Settings"));
    WindowColours::follow(*m_window);
    auto* layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new SettingsView(m_hotkeys, m_selection));
    m_window->setFixedSize(contentWidth, contentHeight);
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);
}

void SettingsWindowController::centre()
{
    const QScreen* screen = m_window->screen();
    if (!screen)
        return;
    QRect frame(QPoint(), m_window->size());
    frame.moveCenter(screen->availableGeometry().center());
    m_window->move(frame.topLeft());
}

} // namespace quendle
