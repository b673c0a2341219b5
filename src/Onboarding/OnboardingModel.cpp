#include "Onboarding/OnboardingModel.h"

#include "Account/AccountSession.h"
#include "Hotkeys/HotkeyManager.h"
#include "Permissions/PermissionsService.h"
#include "Platform/Application/WindowActivation.h"
#include "Support/Error.h"
#include "Support/Localized.h"
#include "Support/Text.h"
#include "Transcription/OpenAITranscriptionClient.h"
#include "Transcription/TranscriptionError.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace quendle {

namespace {

using namespace std::chrono_literals;

bool holds(const std::vector<OnboardingStep>& steps, OnboardingStep step)
{
    return std::find(steps.begin(), steps.end(), step) != steps.end();
}

} // namespace

OnboardingModel::OnboardingModel(HotkeyManager& hotkeys, QObject* parent)
    : OnboardingModel(hotkeys, Environment {}, parent)
{
}

// Null or empty members of the environment fall back to the program's own session, clock and API
// host. The session and the clock are not owned.
OnboardingModel::OnboardingModel(HotkeyManager& hotkeys, Environment environment, QObject* parent)
    : QObject(parent)
    , m_hotkeys(hotkeys)
    , m_session(environment.session ? environment.session : &AccountSession::shared())
    , m_clock(environment.clock ? environment.clock : &Clock::system())
    , m_openAIBaseURL(environment.openAIBaseURL.isEmpty() ? OpenAITranscriptionClient::apiBaseURL()
                                                          : environment.openAIBaseURL)
    , m_style(DictationStyle::current(hotkeys.store()))
{
    // The sign-in step follows the session at once, not only at the next refresh.
    connect(m_session, &AccountSession::isSignedInChanged, this, [this] {
        Q_EMIT accountChanged();
        refresh();
    });
    // A keyring that could not answer is asked again at the next refresh, not at once.
    connect(m_session, &AccountSession::tokenCheckEnded, this, [this] {
        Q_EMIT accountChanged();
        if (m_session->knowsWhetherSignedIn())
            refresh();
    });
    connect(m_session, &AccountSession::statusChanged, this, &OnboardingModel::accountChanged);
}

OnboardingModel::~OnboardingModel()
{
    m_poll.cancel();
}

// The order counts: active() offers the first step in it that is not done.
std::vector<OnboardingStep> OnboardingModel::steps(ServiceMode mode)
{
    if (mode == ServiceMode::ownKey)
        return { Step::hotkey, Step::microphone, Step::accessibility, Step::key };
    return { Step::hotkey, Step::signIn, Step::microphone, Step::accessibility };
}

std::vector<OnboardingStep> OnboardingModel::steps() const
{
    return steps(ServiceMode::current());
}

std::vector<OnboardingStep> OnboardingModel::checklistSteps() const
{
    std::vector<Step> rows = steps();
    std::erase(rows, Step(Step::hotkey));
    return rows;
}

// Skips the hotkey, so no active step does not mean setup is complete. With the other three steps
// done and the hotkey unset, this is empty while completedCount() is 3 of 4 and finish() does
// nothing.
std::optional<OnboardingStep> OnboardingModel::active() const
{
    for (const Step step : checklistSteps()) {
        if (!isDone(step))
            return step;
    }
    return std::nullopt;
}

int OnboardingModel::completedCount() const
{
    const std::vector<Step> all = steps();
    return int(std::count_if(all.begin(), all.end(), [this](Step step) { return isDone(step); }));
}

bool OnboardingModel::isComplete() const
{
    const std::vector<Step> all = steps();
    return std::all_of(all.begin(), all.end(), [this](Step step) { return isDone(step); });
}

std::optional<Hotkey> OnboardingModel::dictationHotkey() const
{
    if (!m_style)
        return std::nullopt;
    return m_hotkeys.store().hotkey(m_style->action());
}

bool OnboardingModel::needsSignIn() const
{
    // Until the keyring has said whether a token is stored, the account is not known missing.
    return ServiceMode::current() == ServiceMode::service && !m_session->isSignedIn()
        && m_session->knowsWhetherSignedIn();
}

void OnboardingModel::setTypedKey(const QString& value)
{
    if (m_typedKey == value)
        return;
    m_typedKey = value;
    Q_EMIT typedKeyChanged();
}

void OnboardingModel::refresh()
{
    QPointer<OnboardingModel> self(this);
    TaskHandle::start([self](CancelToken) -> QCoro::Task<> {
        if (self)
            co_await self->refreshed();
    });
}

QCoro::Task<> OnboardingModel::refreshed()
{
    // Numbers this run so that overlapping ones settle in order. If run 5 is applied first, run 4
    // finds 4 <= 5 and is dropped; if run 4 ends first, it is shown and run 5 then replaces it.
    const quint64 generation = ++m_refreshes;
    QPointer<OnboardingModel> self(this);
    const std::vector<Step> all = steps();
    if (holds(all, Step::signIn) && !m_session->knowsWhetherSignedIn()) {
        // The session is watched apart from the model, since it belongs to someone else and can go
        // away during the wait.
        QPointer<AccountSession> session(m_session);
        co_await m_session->tokenChecked();
        if (!self || !session)
            co_return;
    }
    std::optional<bool> keyStored;
    if (holds(all, Step::key))
        keyStored = co_await keyIsStored();
    // An answer older than one already shown is dropped; a newer refresh still running does
    // not hold this one back.
    if (!self || generation <= m_appliedRefresh)
        co_return;
    m_appliedRefresh = generation;
    // Without an answer from the keyring the key step stays as it was, so a failed lookup does not
    // untick it.
    apply(keyStored.value_or(isDone(Step::key)));
}

void OnboardingModel::apply(bool keyStored)
{
    // Built anew each time, so a permission that was withdrawn, or a step that the current service
    // mode lacks, drops out of the done set.
    std::set<Step::Value> found;
    for (const Step step : steps()) {
        bool complete = false;
        switch (step) {
        case Step::signIn:
            complete = m_session->isSignedIn();
            break;
        case Step::microphone:
            complete
                = PermissionsService::state(Permission::microphone) == PermissionState::granted;
            break;
        case Step::accessibility:
            complete
                = PermissionsService::state(Permission::accessibility) == PermissionState::granted;
            break;
        case Step::key:
            complete = keyStored;
            break;
        case Step::hotkey:
            complete = dictationHotkey().has_value();
            break;
        }
        if (complete)
            found.insert(step);
    }
    // Must come first: the two checks below read m_done through isDone() and active().
    setDone(std::move(found));
    if (m_waitingOn && isDone(*m_waitingOn))
        setWaitingOn(std::nullopt);
    // This only opens the row; a row already open stays open once the key is done.
    setKeyRowOpen(m_keyRowOpen || active() == Step::key);
}

// A step without a permission opens the key row and starts no poll.
void OnboardingModel::grant(Step step)
{
    const std::optional<Permission> permission = step.permission();
    if (!permission) {
        setKeyRowOpen(true);
        return;
    }
    // Set before the poll starts, because the poll ends at the first refresh that finds nothing
    // awaited.
    setWaitingOn(step);
    QPointer<OnboardingModel> self(this);
    const Permission asked = *permission;
    TaskHandle::start([self, asked](CancelToken) -> QCoro::Task<> {
        if (self)
            co_await self->requestAndReturn(asked);
    });
    startPolling();
}

QCoro::Task<> OnboardingModel::requestAndReturn(Permission permission)
{
    QPointer<OnboardingModel> self(this);
    co_await PermissionsService::request(permission);
    if (!self)
        co_return;
    // Refreshed before the window comes forward, so that it shows the new state. The window
    // returns whether or not the permission was given.
    co_await refreshed();
    if (self)
        returnToWindow();
}

void OnboardingModel::startPolling()
{
    // One poll serves every request: a second grant() changes m_waitingOn, and the running loop
    // goes on until that step is done.
    if (m_poll.isRunning())
        return;
    QPointer<OnboardingModel> self(this);
    Clock* clock = m_clock;
    m_poll = TaskHandle::start([self, clock](CancelToken token) -> QCoro::Task<> {
        while (!token.isCancelled()) {
            co_await clock->sleep(1s, token);
            if (!self || token.isCancelled())
                co_return;
            co_await self->refreshed();
            if (!self || token.isCancelled())
                co_return;
            if (!self->m_waitingOn) {
                self->stopPolling();
                co_return;
            }
        }
    });
}

void OnboardingModel::stopPolling()
{
    m_poll.cancel();
    m_poll = TaskHandle();
}

// The window the user asked from comes back, not whichever of the program's windows is listed
// first (the tray icon and the overlay have windows too); activated, it gives the keyboard back
// to the control that last held it there. A window closed meanwhile stays closed.
void OnboardingModel::returnToWindow()
{
    QWidget* window = m_window;
    if (!window || !window->isVisible() || !window->windowHandle())
        return;
    window->raise();
    window->activateWindow();
    WindowActivation::bringToFront(*window->windowHandle());
}

void OnboardingModel::setWindow(QWidget* window)
{
    m_window = window;
}

// A stored binding counts only for the chosen style; any other style reports its default, even if
// the store holds something for its action.
Hotkey OnboardingModel::hotkey(DictationStyle style) const
{
    if (m_style == style) {
        if (const std::optional<Hotkey> bound = m_hotkeys.store().hotkey(style.action()))
            return *bound;
    }
    return style.defaultHotkey();
}

void OnboardingModel::choose(DictationStyle chosen)
{
    HotkeyStore& store = m_hotkeys.store();
    if (m_style && *m_style != chosen) {
        const DictationStyle old = *m_style;
        const std::optional<Hotkey> binding = store.hotkey(old.action());
        // Only an untouched default is removed from the style being left; a hotkey the user
        // changed stays bound. This runs before the new binding is set, and each change to the
        // store is followed by a reload.
        if (binding && *binding == old.defaultHotkey()) {
            store.set(std::nullopt, old.action());
            m_hotkeys.reload();
        }
    }
    // A binding already stored for the chosen style is kept, not reset to the default.
    if (!store.hotkey(chosen.action())) {
        store.set(chosen.defaultHotkey(), chosen.action());
        m_hotkeys.reload();
    }
    setStyle(chosen);
    // Runs even when the style is the same, as the lines above may have given it back a missing
    // hotkey.
    refresh();
}

void OnboardingModel::checkAndSaveKey()
{
    const QString key = text::trimmed(m_typedKey);
    if (key.isEmpty() || m_keyCheck.state == KeyCheck::State::checking)
        return;
    // Set before the task starts, so a second call meanwhile returns above instead of starting
    // another check.
    setKeyCheck({ KeyCheck::State::checking, {} });
    QPointer<OnboardingModel> self(this);
    TaskHandle::start([self, key](CancelToken) -> QCoro::Task<> {
        if (self)
            co_await self->checkAndSave(key);
    });
}

QCoro::Task<> OnboardingModel::checkAndSave(QString key)
{
    QPointer<OnboardingModel> self(this);
    OpenAITranscriptionClient client(
        TranscriptionModel::gptTranscribe, [key]() -> std::optional<QString> { return key; },
        OpenAITranscriptionClient::makeSession(*m_clock), RetryPolicy { 3, 0.5 }, m_openAIBaseURL);
    std::optional<QString> failure;
    try {
        co_await client.validateKey();
    } catch (const TranscriptionError& error) {
        // The key was just typed here: the place to check it is this field, not the settings.
        failure = error == TranscriptionError::invalidAPIKey()
            ? localized("The API key was rejected. Check that you copied the whole key.")
            : Error::describe(error);
    } catch (const std::exception& error) {
        failure = Error::describe(error);
    }
    if (!self)
        co_return;
    if (!failure) {
        try {
            co_await storeKey(key);
        } catch (const std::exception& error) {
            failure = Error::describe(error);
        }
        if (!self)
            co_return;
    }
    if (failure) {
        setKeyCheck(KeyCheck::failed(*failure));
        co_return;
    }
    setTypedKey(QString());
    setKeyCheck({ KeyCheck::State::ok, {} });
    co_await refreshed();
}

// Asked off the main thread: the keyring can take its time (a slow or locked daemon). A store
// that did not answer says nothing about the key: none when it failed.
QCoro::Task<std::optional<bool>> OnboardingModel::keyIsStored() const
{
    try {
        const bool stored = co_await m_keychain.containsAsync(KeychainStore::Account::openAIKey);
        co_return stored;
    } catch (const KeychainStore::Failure&) {
        co_return std::nullopt;
    }
}

QCoro::Task<> OnboardingModel::storeKey(QString key) const
{
    co_await m_keychain.saveAsync(key, KeychainStore::Account::openAIKey);
}

// m_finished is not reset here, so finishedChanged is emitted at most once, even if a step is
// undone later.
void OnboardingModel::finish()
{
    if (!isComplete())
        return;
    stopPolling();
    if (!m_finished) {
        m_finished = true;
        Q_EMIT finishedChanged();
    }
}

// Like the setters below, stores first and signals only a real change; otherwise the poll would
// emit every second.
void OnboardingModel::setDone(std::set<Step::Value> value)
{
    if (m_done == value)
        return;
    m_done = std::move(value);
    Q_EMIT doneChanged();
}

void OnboardingModel::setWaitingOn(std::optional<Step> value)
{
    if (m_waitingOn == value)
        return;
    m_waitingOn = value;
    Q_EMIT waitingOnChanged();
}

// The same failure twice in a row is still signalled, because the checking state comes between.
void OnboardingModel::setKeyCheck(KeyCheck value)
{
    if (m_keyCheck == value)
        return;
    m_keyCheck = std::move(value);
    Q_EMIT keyCheckChanged();
}

void OnboardingModel::setKeyRowOpen(bool value)
{
    if (m_keyRowOpen == value)
        return;
    m_keyRowOpen = value;
    Q_EMIT keyRowOpenChanged();
}

void OnboardingModel::setStyle(std::optional<DictationStyle> value)
{
    if (m_style == value)
        return;
    m_style = value;
    Q_EMIT styleChanged();
}

} // namespace quendle
