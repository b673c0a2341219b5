#include "SettingsWindowController.h"

#include "DesignSystem/WindowAccessible.h"
#include "DesignSystem/WindowColours.h"
#include "Platform/Application/WindowActivation.h"
#include "Support/Localized.h"

#include <QEvent>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <functional>

namespace quendle {

namespace {

// Calls back on every move, show or exposure of the window: the window manager adds its frame
// only once the window is up, and that may move the window or not.
class MoveWatch final : public QObject {
public:
    MoveWatch(QWidget& window, std::function<void()> onMove)
        : QObject(&window)
        , m_onMove(std::move(onMove))
    {
        window.installEventFilter(this);
        window.windowHandle()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Move || event->type() == QEvent::Show
            || event->type() == QEvent::Expose)
            m_onMove();
        return false;
    }

private:
    std::function<void()> m_onMove;
};

} // namespace

SettingsWindowController::SettingsWindowController(HotkeyManager* hotkeys)
    : m_hotkeys(hotkeys)
    , m_selection(SettingsView::Tab::general)
{
}

// The window is declared after the selection and so is destroyed before it: the view inside never
// outlives what it refers to.
SettingsWindowController::~SettingsWindowController() = default;

void SettingsWindowController::show()
{
    if (!m_window)
        makeWindow();
    const bool wasShown = m_window->isVisible();
    fit();
    keepOnScreen(!wasShown);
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
// title bar with the tab pills sits right under it. Closable and minimizable, never resized by
// the user. Where the screen is narrower than the view, the whole view scrolls sideways; its
// page scrolls up and down by itself.
void SettingsWindowController::makeWindow()
{
    m_window = std::make_unique<QWidget>(nullptr,
        Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    WindowAccessible::install();
    m_window->setWindowTitle(localized("Quendle Settings"));
    WindowColours::follow(*m_window);
    auto* sideways = new QScrollArea;
    sideways->setFrameShape(QFrame::NoFrame);
    sideways->setWidgetResizable(true);
    sideways->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sideways->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Tab goes through the controls; the area follows the one that takes the focus.
    sideways->setFocusPolicy(Qt::NoFocus);
    sideways->setWidget(new SettingsView(m_hotkeys, m_selection));
    auto* layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(sideways);
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);
    fit();
    m_window->winId();
    QObject::connect(
        m_window->windowHandle(), &QWindow::screenChanged, m_window.get(), [this](QScreen* screen) {
            watchScreen(screen);
            fit();
            keepOnScreen(false);
        });
    watchScreen(m_window->screen());
    // Once the frame is known, or changes, the window fits the screen with it counted; a move
    // of the user's own leaves the window where it was put.
    new MoveWatch(*m_window, [this] {
        const QSize frameExtra = m_window->frameGeometry().size() - m_window->size();
        if (frameExtra == m_frameExtra)
            return;
        m_frameExtra = frameExtra;
        fit();
        keepOnScreen(false);
    });
}

void SettingsWindowController::watchScreen(QScreen* screen)
{
    if (m_watched == screen)
        return;
    if (m_watched)
        QObject::disconnect(m_watched, nullptr, m_window.get(), nullptr);
    m_watched = screen;
    if (!screen)
        return;
    QObject::connect(screen, &QScreen::availableGeometryChanged, m_window.get(), [this] {
        fit();
        keepOnScreen(false);
    });
}

// As large as the content asks, but never larger than the screen's free area, the window
// manager's frame counted.
void SettingsWindowController::fit()
{
    QSize fitting(contentWidth, contentHeight);
    if (const QScreen* screen = m_window->screen()) {
        const QSize frameExtra = m_window->frameGeometry().size() - m_window->size();
        fitting = fitting.boundedTo(screen->availableGeometry().size() - frameExtra);
    }
    if (m_window->size() != fitting || m_window->minimumSize() != fitting)
        m_window->setFixedSize(fitting);
}

// Centred when asked; otherwise moved only as far as it takes to lie inside the free area.
void SettingsWindowController::keepOnScreen(bool centre)
{
    const QScreen* screen = m_window->screen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QRect before = m_window->frameGeometry();
    QRect after(before.topLeft(), m_window->frameGeometry().size());
    if (centre)
        after.moveCenter(available.center());
    after.moveRight(std::min(after.right(), available.right()));
    after.moveBottom(std::min(after.bottom(), available.bottom()));
    after.moveLeft(std::max(after.left(), available.left()));
    after.moveTop(std::max(after.top(), available.top()));
    if (after.topLeft() != before.topLeft())
        m_window->move(after.topLeft());
}

} // namespace quendle
