#pragma once

#include "Account/DictationNotice.h"
#include "App/MenuBarController.h"
#include "Support/Clock.h"

#include <QObject>
#include <memory>
#include <qcoro/qcorotask.h>

namespace quendle {

class DictationCoordinator;
class HotkeyManager;
class OnboardingWindowController;
class PasteKeystroke;
class SettingsWindowController;
class Updater;
struct HotkeyEvent;

// Owns the long-lived objects and connects them at launch, in a fixed order: every connection
// between the areas is a callback installed here. Main thread only.
class AppDelegate final : public QObject {
    Q_OBJECT

public:
    // The support mailbox of the "contact us" notice action.
    static const QString supportMailbox;

    AppDelegate(std::unique_ptr<HotkeyManager> hotkeys,
        std::unique_ptr<DictationCoordinator> dictation, std::unique_ptr<Updater> updater,
        QObject* parent = nullptr);
    // The program's objects on the desktop.
    static std::unique_ptr<AppDelegate> makeLive();
    // Our own paste's key events, told to the keyboard watch before they are posted, match no
    // hotkey.
    static void skipOwnPaste(PasteKeystroke& keystroke, HotkeyManager& hotkeys);
    ~AppDelegate() override;

    void applicationDidFinishLaunching();
    void applicationWillTerminate();

    SettingsWindowController& settings();
    OnboardingWindowController& onboarding();

    MenuBarController* menuBar() const { return m_menuBar.get(); }
    DictationCoordinator& dictation() { return *m_dictation; }
    HotkeyManager& hotkeys() { return *m_hotkeys; }
    Updater& updater() { return *m_updater; }
    MenuBarController::Activity dictationActivity() const { return m_dictationActivity; }

    // Both are private steps of the delegate, open to the tests of their tables.
    void handle(const HotkeyEvent& event);
    void perform(DictationNotice::Action action);

    // The tray's menu lives here; tests pass a fake tray before launch.
    std::function<std::unique_ptr<MenuBarController>(
        TranscriptHistory&, std::function<void()>, std::function<void()>, std::function<void()>)>
        makeMenuBar;
    // Where "Quit" ends the program.
    std::function<void()> quit;
    // Lets a paste under way give the user's clipboard back before the program ends.
    std::function<void(Duration limit)> finishPaste;

private:
    void logPermissions();
    void probeKeychain();
    // The launch steps that read the service mode, once the keyring settled it.
    QCoro::Task<> launchWithKnownMode();
    void createMenuBar();
    void wireDictation();
    void wireUpdater();

    std::unique_ptr<MenuBarController> m_menuBar;
    std::unique_ptr<HotkeyManager> m_hotkeys;
    std::unique_ptr<DictationCoordinator> m_dictation;
    std::unique_ptr<Updater> m_updater;
    MenuBarController::Activity m_dictationActivity = MenuBarController::Activity::idle;
    std::unique_ptr<SettingsWindowController> m_settings;
    std::unique_ptr<OnboardingWindowController> m_onboarding;
};

} // namespace quendle
