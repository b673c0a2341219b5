#include "AppDelegate.h"

#include "Account/AccountSession.h"
#include "Account/ServiceMode.h"
#include "App/MainMenu.h"
#include "App/OfflineNotice.h"
#include "App/TrayIcon.h"
#include "Dictation/DictationCoordinator.h"
#include "Hotkeys/HotkeyEvent.h"
#include "Hotkeys/HotkeyManager.h"
#include "Insertion/TextInserter.h"
#include "Onboarding/OnboardingWindowController.h"
#include "Permissions/PermissionsService.h"
#include "Platform/Keyboard/PasteKeystroke.h"
#include "Preferences/Preferences.h"
#include "Security/KeychainStore.h"
#include "Settings/SettingsWindowController.h"
#include "Support/Log.h"
#include "Support/TaskHandle.h"
#include "Support/Text.h"
#include "Transcription/OnDeviceSpeech.h"
#include "Update/Updater.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QPointer>
#include <QUrl>

namespace quendle {

namespace {
// The activation policy of a program without a Dock icon, as the launch line names it.
constexpr int accessoryActivationPolicy = 1;
// How long our own paste's key events may take to reach the keyboard watch.
constexpr Duration ownPasteLifetime = std::chrono::seconds(1);
// A paste under way at the end is let finish: the user's clipboard given back, not the
// transcript, is what a clipboard manager then keeps.
constexpr Duration pasteFinishLimit = std::chrono::seconds(10);

// What the status menu reads of the permissions and the account.
MenuBarController::Services menuBarServices()
{
    // Each function asks its source when it is called, so the menu reads the current state and not
    // a copy from launch.
    MenuBarController::Services services;
    services.permissionsGranted = [] { return PermissionsService::allGranted(); };
    services.isServiceMode = [] { return ServiceMode::current() == ServiceMode::service; };
    // A keyring that has not said whether a token is stored does not make the computer signed out.
    services.isSignedIn = [] {
        const auto& session = AccountSession::shared();
        return session.isSignedIn() || !session.knowsWhetherSignedIn();
    };
    services.onDeviceUntil = [] { return AccountSession::shared().onDeviceUntil(); };
    // Without an account status there is no line; with one, DictationNotice decides whether it
    // gives a line.
    services.statusMenuLine = []() -> std::optional<DictationNotice::MenuLine> {
        const auto& status = AccountSession::shared().status();
        return status ? DictationNotice::menuLine(*status) : std::nullopt;
    };
    services.refreshAccount = [] { AccountSession::shared().refreshInBackground(); };
    services.showOfflineNotice = [](const QDateTime& until) { OfflineNotice::show(until); };
    return services;
}

} // namespace

const QString AppDelegate::supportMailbox = QStringLiteral("support@quendle.app");

AppDelegate::AppDelegate(std::unique_ptr<HotkeyManager> hotkeys,
    std::unique_ptr<DictationCoordinator> dictation, std::unique_ptr<Updater> updater,
    QObject* parent)
    : QObject(parent)
    , m_hotkeys(std::move(hotkeys))
    , m_dictation(std::move(dictation))
    , m_updater(std::move(updater))
{
    makeMenuBar = [](TranscriptHistory& history, std::function<void()> primary,
                      std::function<void()> openSettings, std::function<void()> quit) {
        return std::make_unique<MenuBarController>(history, std::move(primary),
            std::move(openSettings), std::move(quit), nullptr, menuBarServices());
    };
    quit = [] { QCoreApplication::quit(); };
    finishPaste = [](Duration limit) { TextInserter::shared().finishBeforeExit(limit); };
}

std::unique_ptr<AppDelegate> AppDelegate::makeLive()
{
    auto hotkeys = std::make_unique<HotkeyManager>();
    auto dictation = DictationCoordinator::makeLive();
    auto updater = std::make_unique<Updater>();
    // The account session reaches the notice window and the recognizer through these, so the
    // service layer never links a window.
    AccountSession::shared().setOfflineNoticePresenter(
        [](const std::optional<QDateTime>& until) { OfflineNotice::showIfNeeded(until); });
    AccountSession::shared().setOfflineNoticeOpener(
        [](const QDateTime& until) { OfflineNotice::show(until); });
    AccountSession::shared().setOnDevicePreparer(
        [](const SpokenLanguages& languages) { OnDeviceSpeech::prepare(languages); });
    // Hooked up before the move below: moving the unique_ptr hands over ownership but leaves the
    // manager at its address, so the pointer kept by the callback stays right.
    skipOwnPaste(TextInserter::shared().pasteKeystroke(), *hotkeys);
    return std::make_unique<AppDelegate>(
        std::move(hotkeys), std::move(dictation), std::move(updater));
}

// Defined here because the header only forward-declares the classes behind its unique_ptr members,
// and deleting them needs the full types. Members go in reverse order of declaration, so both
// window controllers, which got a plain pointer to the hotkey manager, are destroyed before it.
AppDelegate::~AppDelegate() = default;

// X11 cannot mark our own paste's key events, so the keyboard watch is told which ones come.
void AppDelegate::skipOwnPaste(PasteKeystroke& keystroke, HotkeyManager& hotkeys)
{
    // The callback keeps a plain pointer, so the manager has to outlive the pastes posted through
    // this keystroke.
    keystroke.aboutToPost = [manager = &hotkeys](const std::vector<SyntheticKey>& keys) {
        manager->expectSyntheticKeys(keys, ownPasteLifetime);
    };
}

SettingsWindowController& AppDelegate::settings()
{
    // Created on first use and then kept, so later calls reach the same controller.
    if (!m_settings)
        m_settings = std::make_unique<SettingsWindowController>(m_hotkeys.get());
    return *m_settings;
}

OnboardingWindowController& AppDelegate::onboarding()
{
    if (!m_onboarding) {
        QPointer<AppDelegate> self = this;
        // Onboarding leads to the settings only through this callback, which opens them on the
        // keys tab.
        m_onboarding = std::make_unique<OnboardingWindowController>(m_hotkeys.get(), [self] {
            if (self)
                self->settings().show(SettingsView::Tab::keys);
        });
    }
    return *m_onboarding;
}

void AppDelegate::applicationDidFinishLaunching()
{
    appLog().log(
        QStringLiteral("didFinishLaunching, activationPolicy=%1").arg(accessoryActivationPolicy));
    logPermissions();
    probeKeychain();
    // The steps that depend on what the keyring holds follow once it has answered; the rest of
    // the launch does not wait for it.
    QPointer<AppDelegate> self = this;
    // The delegate can be destroyed while the keyring is still answering, so the pointer is tested
    // after the wait and not before it.
    TaskHandle::start([self](CancelToken) -> QCoro::Task<> {
        auto adoption = ServiceMode::adoptExistingKeyHolders(KeychainStore());
        co_await std::move(adoption);
        if (self)
            co_await self->launchWithKnownMode();
    });
    // The main menu gets its own copy of quit here, while the tray's quit item reads the member at
    // each click. Replacing quit after launch would therefore change only the tray.
    MainMenu::install(quit);
    // Has to come before wireDictation and wireUpdater: each looks for the menu bar once and skips
    // the menu's callbacks if there is none.
    createMenuBar();
    m_dictation->setOnNoticeAction([self](DictationNotice::Action action) {
        if (self)
            self->perform(action);
    });
    wireDictation();
    wireUpdater();
    // Started after its callbacks are set, so a state change that follows from the start already
    // reaches the menu.
    m_updater->start();
    m_dictation->onCapturingChange = [self](bool capturing) {
        if (self)
            self->m_hotkeys->setCapturing(capturing);
    };
    // Set before start, so the first key event already finds its handler.
    m_hotkeys->onEvent = [self](const HotkeyEvent& event) {
        if (self)
            self->handle(event);
    };
    m_hotkeys->start();
}

QCoro::Task<> AppDelegate::launchWithKnownMode()
{
    // The wait below can outlast the delegate; this pointer tells afterwards whether it is still
    // there.
    QPointer<AppDelegate> self = this;
    // Outside service mode the account status is not fetched at launch.
    if (ServiceMode::current() == ServiceMode::service)
        AccountSession::shared().refreshInBackground();
    const bool onboardingNeeded = co_await OnboardingWindowController::isNeeded();
    if (self && onboardingNeeded)
        self->onboarding().show();
}

void AppDelegate::applicationWillTerminate()
{
    if (finishPaste)
        finishPaste(pasteFinishLimit);
    m_hotkeys->stop();
}

void AppDelegate::logPermissions()
{
    for (const Permission permission : Permission::allCases()) {
        appLog().log(QStringLiteral("permission %1 = %2")
                         .arg(permission.rawValue(), PermissionsService::state(permission).name()));
    }
}

// Reads the stored key once and logs its length, not its text, when the preference asks for it.
void AppDelegate::probeKeychain()
{
    if (!Preferences::probesKeychainAtLaunch())
        return;
    // The task captures nothing of the delegate, so it may finish after the delegate is gone.
    TaskHandle::start([](CancelToken) -> QCoro::Task<> {
        // Stays -1 both when no key is stored and when the read fails, so the log line does not
        // tell these two apart.
        qsizetype length = -1;
        try {
            const KeychainStore keychain;
            if (const auto key = co_await keychain.readAsync(KeychainStore::Account::openAIKey))
                length = text::characterCount(*key);
        } catch (const KeychainStore::Failure&) {
            length = -1;
        }
        appLog().log(QStringLiteral("keychain probe: read %1 characters").arg(length));
    });
}

void AppDelegate::createMenuBar()
{
    QPointer<AppDelegate> self = this;
    // The three callbacks go in by position: primary action, settings, quit. The primary one is
    // toggle whatever title the item shows, so starting, stopping and cancelling from that item
    // are all decided by the coordinator.
    m_menuBar = makeMenuBar(
        m_dictation->history(),
        [self] {
            if (self)
                self->m_dictation->toggle();
        },
        [self] {
            if (self)
                self->settings().show();
        },
        [self] {
            // The member is read at the click, and an empty one is skipped.
            if (self && self->quit)
                self->quit();
        });
    m_menuBar->refreshReadiness();
    m_menuBar->onOpenAccount = [self] {
        if (self)
            self->settings().show(SettingsView::Tab::account);
    };
}

void AppDelegate::wireDictation()
{
    QPointer<AppDelegate> self = this;
    m_dictation->onActivityChange = [self](MenuBarController::Activity activity) {
        if (!self)
            return;
        // Stored even without a menu bar, because the updater's busy check depends on it.
        self->m_dictationActivity = activity;
        if (self->m_menuBar) {
            self->m_menuBar->setActivity(activity);
            // The recent list is rebuilt when dictation comes to rest, not at each step on the way
            // there.
            if (activity == MenuBarController::Activity::idle)
                self->m_menuBar->historyChanged();
        }
    };
    m_dictation->onHandsFreeChange = [self](const std::optional<HandsFree>& status) {
        if (self && self->m_menuBar)
            self->m_menuBar->setHandsFree(status);
    };
    if (m_menuBar) {
        m_menuBar->onCancel = [self] {
            if (self)
                self->m_dictation->cancel();
        };
    }
}

void AppDelegate::wireUpdater()
{
    QPointer<AppDelegate> self = this;
    m_updater->setOnChange([self] {
        if (self && self->m_menuBar)
            self->m_menuBar->setUpdateState(self->m_updater->state());
    });
    // Recording and transcribing both count as busy, and so does a delegate that no longer exists.
    m_updater->setIsBusy(
        [self] { return !self || self->m_dictationActivity != MenuBarController::Activity::idle; });
    if (m_menuBar) {
        m_menuBar->onCheckForUpdates = [self] {
            if (self)
                self->m_updater->checkNow();
        };
        m_menuBar->onInstallUpdate = [self] {
            if (self)
                self->m_updater->installAvailable();
        };
    }
}

// Turns one key event into a dictation or settings call. Escape is tested first because it cancels
// whether or not the event carries an action; other events without an action are dropped.
void AppDelegate::handle(const HotkeyEvent& event)
{
    if (event.kind == HotkeyEvent::Kind::escape) {
        m_dictation->cancel();
        return;
    }
    if (!event.action)
        return;
    const bool engaged = event.kind == HotkeyEvent::Kind::engaged;
    using Mode = DictationCoordinator::Mode;
    switch (*event.action) {
    // The hold-to-talk keys use both sides of a press: the engaged event starts the dictation and
    // an event of another kind stops it. The raw key below differs only in the mode.
    case HotkeyAction::dictatePushToTalk:
        engaged ? m_dictation->start(Mode::polished, true) : m_dictation->stop();
        break;
    case HotkeyAction::dictateRaw:
        engaged ? m_dictation->start(Mode::raw, true) : m_dictation->stop();
        break;
    case HotkeyAction::dictateToggle:
        // Only the engaged event counts. If the key's other event toggled as well, one press would
        // start the dictation and end it again at once.
        if (engaged)
            m_dictation->toggle();
        break;
    case HotkeyAction::cancel:
        if (engaged)
            m_dictation->cancel();
        break;
    case HotkeyAction::openSettings:
        if (engaged)
            settings().show();
        break;
    }
}

// Carries out the button of a dictation notice.
void AppDelegate::perform(DictationNotice::Action action)
{
    switch (action) {
    case DictationNotice::Action::contactUs:
        QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + supportMailbox));
        break;
    // Retry fetches the account status again; it does not repeat the dictation.
    case DictationNotice::Action::retry:
        AccountSession::shared().refreshInBackground();
        break;
    case DictationNotice::Action::signIn:
        settings().show(SettingsView::Tab::account);
        break;
    }
}

} // namespace quendle
