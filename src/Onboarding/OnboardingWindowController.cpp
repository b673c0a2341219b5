#include "OnboardingWindowController.h"

#include "Account/AccountSession.h"
#include "Account/ServiceMode.h"
#include "DesignSystem/Palette.h"
#include "Hotkeys/HotkeyStore.h"
#include "Permissions/PermissionsService.h"
#include "Platform/Application/WindowActivation.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Security/KeychainStore.h"
#include "Settings/Preferences.h"

#include <QScreen>
#include <QWindow>

namespace quendle {

namespace {
constexpr int contentHeight = 620;
}

OnboardingWindowController::OnboardingWindowController(
    HotkeyManager* hotkeys, std::function<void()> openHotkeySettings)
    : m_hotkeys(hotkeys)
    , m_openHotkeySettings(std::move(openHotkeySettings))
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
    co_return !store.bindings().contains(HotkeyAction::dictatePushToTalk)
        && !store.bindings().contains(HotkeyAction::dictateToggle);
}

void OnboardingWindowController::show()
{
    if (!m_window)
        makeWindow();
    if (!m_window->isVisible()) {
        if (const QScreen* screen = m_window->screen()) {
            QRect frame = m_window->frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            m_window->move(frame.topLeft());
        }
    }
    m_window->show();
    WindowActivation::bringToFront(*m_window->windowHandle());
}

void OnboardingWindowController::close()
{
    if (m_window)
        m_window->close();
}

// Titled and closable, never minimized or resized; closing only hides it.
void OnboardingWindowController::makeWindow()
{
    m_window = std::make_unique<QWidget>(nullptr,
        Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowCloseButtonHint);
    m_window->setWindowTitle(QStringLiteral("Quendle"));
    QPalette palette = m_window->palette();
    palette.setColor(QPalette::Window, Palette::window());
    m_window->setPalette(palette);
    m_window->setAutoFillBackground(true);
    m_window->setFixedSize(contentWidth, contentHeight);
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);
}

} // namespace quendle
