#include "OnboardingWindowController.h"

#include "Account/AccountSession.h"
#include "Account/ServiceMode.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/WindowAccessible.h"
#include "Hotkeys/HotkeyStore.h"
#include "Onboarding/DictationStyle.h"
#include "Onboarding/OnboardingView.h"
#include "Permissions/PermissionsService.h"
#include "Platform/Application/WindowActivation.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Security/KeychainStore.h"
#include "Settings/Preferences.h"

#include <QEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

namespace quendle {

namespace {

// A change anywhere inside reaches the window as one layout request, once every layout below
// has forgotten its old sizes: the moment to fit the window's height to its content.
class FittingWindow final : public QWidget {
public:
    using QWidget::QWidget;
    std::function<void()> onLayoutRequest;

protected:
    bool event(QEvent* event) override
    {
        const bool handled = QWidget::event(event);
        if (event->type() == QEvent::LayoutRequest && onLayoutRequest)
            onLayoutRequest();
        return handled;
    }
};

} // namespace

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
        auto& session = AccountSession::shared();
        co_await session.tokenChecked();
        if (!session.isSignedIn() && session.knowsWhetherSignedIn())
            co_return true;
    }
    const HotkeyStore store(UserDefaults::standard());
    co_return !DictationStyle::current(store);
}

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
    WindowActivation::bringToFront(*m_window->windowHandle());
}

void OnboardingWindowController::fitContent()
{
    m_window->layout()->activate();
    const QSize fitting(OnboardingView::width, m_view->heightForWidth(OnboardingView::width));
    if (m_window->size() != fitting || m_window->minimumSize() != fitting)
        m_window->setFixedSize(fitting);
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
    QPalette palette = m_window->palette();
    palette.setColor(QPalette::Window, Palette::window());
    m_window->setPalette(palette);
    m_window->setAutoFillBackground(true);
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);
    m_view = new OnboardingView(
        *m_hotkeys,
        [this] {
            close();
            if (m_openHotkeySettings)
                m_openHotkeySettings();
        },
        [this] { close(); }, m_environment);
    auto* layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    // The height follows the screen shown, its wrapped lines included; the width is the view's.
    static_cast<FittingWindow*>(m_window.get())->onLayoutRequest = [this] { fitContent(); };
    fitContent();
}

} // namespace quendle
