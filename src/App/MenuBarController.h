#pragma once

#include "Account/DictationNotice.h"
#include "DesignSystem/MenuBarIcon.h"
#include "Dictation/DictationActivity.h"
#include "HUD/HandsFree.h"
#include "Update/Updater.h"

#include <QDateTime>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QMenu;

namespace quendle {

class TranscriptHistory;
class TrayIcon;

// The status item and its menu: the icon that tells whether the program records, needs a
// permission or transcribes on this computer; the one item that starts, stops or cancels a
// dictation; the hands-free line and cancel item; the account line; the recent dictations; the
// update item; settings and quit. It decides nothing about dictation: the delegate pushes the
// activity, the hands-free status and the updater's state into it.
class MenuBarController : public QObject {
    Q_OBJECT
public:
    using Activity = DictationActivity;

    // What the menu reads of the rest of the program; the delegate wires them at launch
    // (permissions to PermissionsService::allGranted, the account ones to the account session).
    struct Services {
        std::function<bool()> permissionsGranted = [] { return true; };
        std::function<bool()> isServiceMode = [] { return false; };
        std::function<bool()> isSignedIn = [] { return false; };
        std::function<std::optional<QDateTime>()> onDeviceUntil
            = [] { return std::optional<QDateTime>(); };
        // The account line for the last account status (none without a status).
        std::function<std::optional<DictationNotice::MenuLine>()> statusMenuLine
            = [] { return std::optional<DictationNotice::MenuLine>(); };
        // Starts a refresh of the account status; its result shows the next time.
        std::function<void()> refreshAccount = [] {};
        std::function<void(const QDateTime&)> showOfflineNotice;
    };

    // A null tray means the desktop's.
    MenuBarController(TranscriptHistory& history, std::function<void()> onPrimaryAction,
        std::function<void()> onOpenSettings, std::function<void()> onQuit,
        std::unique_ptr<TrayIcon> tray, Services services);
    MenuBarController(TranscriptHistory& history, std::function<void()> onPrimaryAction,
        std::function<void()> onOpenSettings, std::function<void()> onQuit,
        std::unique_ptr<TrayIcon> tray = nullptr);
    ~MenuBarController() override;

    void setActivity(Activity activity);
    void refreshReadiness();
    void setHandsFree(const std::optional<HandsFree>& status);
    void setUpdateState(const Updater::State& state);
    // The history gained an entry: the recent dictations are listed again.
    void historyChanged();

    std::function<void()> onOpenAccount;
    std::function<void()> onCancel;
    std::function<void()> onCheckForUpdates;
    std::function<void()> onInstallUpdate;

    QMenu* menu() const { return m_menu.get(); }
    QAction* accountLine() const { return m_accountLine; }
    QAction* accountSeparator() const { return m_accountSeparator; }
    QAction* handsFreeLine() const { return m_handsFreeLine; }
    QAction* handsFreeSeparator() const { return m_handsFreeSeparator; }
    QAction* actionItem() const { return m_actionItem; }
    QAction* cancelItem() const { return m_cancelItem; }
    QMenu* recentMenu() const { return m_recentMenu; }
    QAction* updateItem() const { return m_updateItem; }
    QAction* settingsItem() const { return m_settingsItem; }
    QAction* quitItem() const { return m_quitItem; }
    MenuBarIcon::State iconState() const { return m_iconState; }
    TrayIcon& tray() const { return *m_tray; }
    // Also called when the menu opens.
    void menuNeedsUpdate();

private:
    void makeMenu();
    void applyIcon();
    void applyToolTip();
    void rebuildRecent();
    void updateAccountLine();
    void accountLineClicked();
    void updateClicked();
    static QString actionTitle(Activity activity);

    TranscriptHistory& m_history;
    std::function<void()> m_onPrimaryAction;
    std::function<void()> m_onOpenSettings;
    std::function<void()> m_onQuit;
    std::unique_ptr<TrayIcon> m_tray;
    Services m_services;
    std::unique_ptr<QMenu> m_menu;
    QAction* m_accountLine = nullptr;
    QAction* m_accountSeparator = nullptr;
    QAction* m_handsFreeLine = nullptr;
    QAction* m_handsFreeSeparator = nullptr;
    QAction* m_actionItem = nullptr;
    QAction* m_cancelItem = nullptr;
    QMenu* m_recentMenu = nullptr;
    QAction* m_updateItem = nullptr;
    QAction* m_settingsItem = nullptr;
    QAction* m_quitItem = nullptr;
    std::optional<HandsFree> m_handsFree;
    Activity m_activity = Activity::idle;
    Updater::State m_updateState;
    MenuBarIcon::State m_iconState = MenuBarIcon::State::idle;
    // What the tray last got, so nothing is pushed again unchanged.
    std::optional<std::pair<MenuBarIcon::State, bool>> m_pushedIcon;
};

} // namespace quendle
