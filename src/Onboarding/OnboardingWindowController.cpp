#include "OnboardingWindowController.h"

#include "Account/AccountSession.h"
#include "Account/ServiceMode.h"
#include "DesignSystem/WindowAccessible.h"
#include "DesignSystem/WindowColours.h"
#include "Hotkeys/HotkeyStore.h"
#include "Onboarding/DictationStyle.h"
#include "Onboarding/OnboardingView.h"
#include "Permissions/PermissionsService.h"
#include "Platform/Application/WindowActivation.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Preferences/Preferences.h"
#include "Security/KeychainStore.h"

#include <QEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <cstdlib>

namespace quendle {

namespace {

// A change anywhere in the content reaches it as one layout request, once every layout below
// has forgotten its old sizes: the moment to fit the window's height to its content.
class FittingWindow final : public QWidget {
public:
    using QWidget::QWidget;
    // Empty until makeWindow() has created the view; the check in event() covers requests that
    // come earlier.
    std::function<void()> onLayoutRequest;

    void watch(QWidget* content) { content->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::LayoutRequest && onLayoutRequest)
            onLayoutRequest();
        return QWidget::eventFilter(watched, event);
    }
};

// How far off the centre, beyond the size of the window manager's frame, a window still counts
// as centred: rounding of odd sizes.
constexpr int centredWithin = 4;

} // namespace

// Builds nothing yet. The hotkeys pointer is dereferenced on the first show, so it must be valid
// by then.
OnboardingWindowController::OnboardingWindowController(HotkeyManager* hotkeys,
    std::function<void()> openHotkeySettings, OnboardingModel::Environment environment)
    : m_hotkeys(hotkeys)
    , m_openHotkeySettings(std::move(openHotkeySettings))
    , m_environment(environment)
{
}

OnboardingWindowController::~OnboardingWindowController() = default;

QCoro::Task<bool> OnboardingWindowController::isNeeded()
{
    return isNeeded(AccountSession::shared());
}

QCoro::Task<bool> OnboardingWindowController::isNeeded(AccountSession& session)
{
    if (Preferences::forcesOnboarding())
        co_return true;
    if (!PermissionsService::allGranted())
        co_return true;
    if (ServiceMode::current() == ServiceMode::ownKey) {
        try {
            const KeychainStore keychain;
            if (!co_await keychain.containsAsync(KeychainStore::Account::openAIKey))
                co_return true;
        } catch (const KeychainStore::Failure&) {
        }
    } else {
        co_await session.tokenChecked();
        if (!session.isSignedIn() && session.knowsWhetherSignedIn())
            co_return true;
    }
    const HotkeyStore store(UserDefaults::standard());
    co_return !DictationStyle::current(store);
}

// Only a hidden window is fitted and centered, so one the user has moved stays where it is.
// Fitting comes before centering because the frame's position depends on its size.
void OnboardingWindowController::show()
{
    if (!m_window)
        makeWindow();
    if (!m_window->isVisible()) {
        fitContent();
        if (const QScreen* screen = m_window->screen()) {
            QRect frame = m_window->frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            m_window->move(frame.topLeft());
        }
    }
    m_window->show();
    // The handle exists only once the native window has been created, which show() ensures.
    WindowActivation::bringToFront(*m_window->windowHandle());
}

// The window is as tall as its content, but never taller than the screen's free area: there the
// content scrolls, and the window grows by the scroll bar so the content keeps its width.
void OnboardingWindowController::fitContent()
{
    m_view->layout()->activate();
    const QSize content(OnboardingView::width, m_view->heightForWidth(OnboardingView::width));
    m_view->resize(content);
    const QScreen* screen = m_window->screen();
    const QRect frame = m_window->frameGeometry();
    const QSize frameExtra = frame.size() - m_window->size();
    const int room = screen ? screen->availableGeometry().height() - frameExtra.height() : 0;
    // Decided here, not by the scroll area, which would keep a bar it once needed.
    const bool scrolls = screen && content.height() > room;
    m_scroll->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    QSize fitting = content;
    if (scrolls)
        fitting = QSize(content.width() + m_scroll->verticalScrollBar()->sizeHint().width(), room);
    if (m_window->size() == fitting && m_window->minimumSize() == fitting)
        return;
    m_window->setFixedSize(fitting);
    if (screen && m_window->isVisible())
        keepOnScreen(frame, QRect(frame.topLeft(), fitting + frameExtra), *screen);
}

// A window that changed size stays inside the screen's free area, centred again when it was
// centred. show() centres it before the window manager adds its frame, which then puts it off
// the centre by up to the frame's size.
void OnboardingWindowController::keepOnScreen(
    const QRect& before, QRect after, const QScreen& screen)
{
    const QRect available = screen.availableGeometry();
    const QSize frameExtra = after.size() - m_window->size();
    const QPoint offset = before.center() - available.center();
    if (std::abs(offset.x()) <= frameExtra.width() + centredWithin
        && std::abs(offset.y()) <= frameExtra.height() + centredWithin)
        after.moveCenter(available.center());
    after.moveBottom(std::min(after.bottom(), available.bottom()));
    after.moveTop(std::max(after.top(), available.top()));
    if (after.topLeft() != before.topLeft())
        m_window->move(after.topLeft());
}

void OnboardingWindowController::close()
{
    if (m_window)
        m_window->close();
}

// Titled and closable, never minimized or resized; closing only hides it. The window manager
// draws its title bar, with the program's name for the task bar.
void OnboardingWindowController::makeWindow()
{
    m_window = std::make_unique<FittingWindow>(nullptr,
        Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowCloseButtonHint);
    WindowAccessible::install();
    m_window->setWindowTitle(QStringLiteral("Quendle"));
    WindowColours::follow(*m_window);
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);
    m_view = new OnboardingView(
        *m_hotkeys,
        [this] {
            close();
            if (m_openHotkeySettings)
                m_openHotkeySettings();
        },
        [this] { close(); }, m_environment);
    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes through the controls, and the scroll area follows the one that takes the focus.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidget(m_view);
    auto* layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);
    // The height follows the screen shown, its wrapped lines included; the width is the view's.
    auto* window = static_cast<FittingWindow*>(m_window.get());
    window->onLayoutRequest = [this] { fitContent(); };
    window->watch(m_view);
    fitContent();
}

} // namespace quendle
