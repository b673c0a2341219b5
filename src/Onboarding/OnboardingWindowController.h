#pragma once

#include "Onboarding/OnboardingModel.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

class QScreen;
class QScrollArea;

namespace quendle {

class AccountSession;
class HotkeyManager;
class OnboardingView;

// Owns the first-run window: made on the first show and kept, hidden, when the user closes it.
// Whether it is needed is decided from the live facts at every launch; nothing records that it
// was completed.
class OnboardingWindowController final {
public:
    // The environment is the program's own unless a test gives its own.
    OnboardingWindowController(HotkeyManager* hotkeys, std::function<void()> openHotkeySettings,
        OnboardingModel::Environment environment = {});
    ~OnboardingWindowController();
    OnboardingWindowController(const OnboardingWindowController&) = delete;
    OnboardingWindowController& operator=(const OnboardingWindowController&) = delete;

    // Forced by "forceOnboarding", or a permission is missing, or the current mode has no key or
    // no account, or neither push-to-talk nor the toggle action has a hotkey. Only reads; ends
    // when the keyring has answered, and a keyring that cannot answer counts as holding the
    // key or token.
    static QCoro::Task<bool> isNeeded();
    // The same over the given account session in place of the program's one.
    static QCoro::Task<bool> isNeeded(AccountSession& session);

    void show();
    void close();
    QWidget* window() const { return m_window.get(); }
    // The window's content; none before the first show.
    OnboardingView* view() const { return m_view; }

private:
    void makeWindow();
    void fitContent();
    void keepOnScreen(const QRect& before, QRect after, const QScreen& screen);

    HotkeyManager* m_hotkeys;
    std::function<void()> m_openHotkeySettings;
    OnboardingModel::Environment m_environment;
    std::unique_ptr<QWidget> m_window;
    OnboardingView* m_view = nullptr;
    QScrollArea* m_scroll = nullptr;
};

} // namespace quendle
