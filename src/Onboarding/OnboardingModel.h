#pragma once

#include "Account/ServiceMode.h"
#include "Onboarding/DictationStyle.h"
#include "Onboarding/OnboardingStep.h"
#include "Security/KeychainStore.h"
#include "Support/Clock.h"
#include "Support/TaskHandle.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>
#include <set>
#include <vector>

namespace quendle {

class AccountSession;
class HotkeyManager;

// The state behind the first-run window: which setup steps are done, which permission the
// program waits on, the OpenAI key being typed and its check, and the chosen dictation style.
// Stores nothing of its own: every fact is read again from the system, the keyring, the
// account session and the hotkey store at each refresh. Main thread only.
class OnboardingModel : public QObject {
    Q_OBJECT

public:
    using Step = OnboardingStep;

    struct KeyCheck {
        enum class State { idle, checking, ok, failed };
        State state = State::idle;
        // The sentence for the user when the check failed.
        QString message;

        static KeyCheck failed(QString message) { return { State::failed, std::move(message) }; }
        bool operator==(const KeyCheck&) const = default;
    };

    // What the model stands on; the program's own unless a test gives its own.
    struct Environment {
        AccountSession* session = nullptr;
        Clock* clock = nullptr;
        // OpenAI's API host.
        QUrl openAIBaseURL;
    };

    explicit OnboardingModel(HotkeyManager& hotkeys, QObject* parent = nullptr);
    OnboardingModel(HotkeyManager& hotkeys, Environment environment, QObject* parent = nullptr);
    ~OnboardingModel() override;

    static std::vector<Step> steps(ServiceMode mode);
    std::vector<Step> steps() const;
    std::vector<Step> checklistSteps() const;
    std::optional<Step> active() const;
    int completedCount() const;
    bool isComplete() const;
    std::optional<Hotkey> dictationHotkey() const;
    bool needsSignIn() const;

    const std::set<Step::Value>& done() const { return m_done; }
    bool isDone(Step step) const { return m_done.contains(step); }
    std::optional<Step> waitingOn() const { return m_waitingOn; }
    bool finished() const { return m_finished; }
    const QString& typedKey() const { return m_typedKey; }
    void setTypedKey(const QString& value);
    const KeyCheck& keyCheck() const { return m_keyCheck; }
    bool keyRowOpen() const { return m_keyRowOpen; }
    std::optional<DictationStyle> style() const { return m_style; }
    HotkeyManager& hotkeys() const { return m_hotkeys; }
    AccountSession& session() const { return *m_session; }
    // The one-second permission poll is running.
    bool isPolling() const { return m_poll.isRunning(); }

    // Reads every fact again. The keyring is asked off the main thread, so `done` changes when
    // its answer is in; the awaitable form ends then.
    void refresh();
    QCoro::Task<> refreshed();
    void grant(Step step);
    void stopPolling();
    Hotkey hotkey(DictationStyle style) const;
    void choose(DictationStyle style);
    void checkAndSaveKey();
    void finish();
    // The window that shows the model, which comes back after a permission request.
    void setWindow(QWidget* window);

Q_SIGNALS:
    void doneChanged();
    void waitingOnChanged();
    void finishedChanged();
    void typedKeyChanged();
    void keyCheckChanged();
    void keyRowOpenChanged();
    void styleChanged();
    // The sign-in step's detail or the sign-in screen's need changed with the account session.
    void accountChanged();

private:
    void apply(bool keyStored);
    void startPolling();
    void returnToWindow();
    QCoro::Task<> requestAndReturn(Permission permission);
    QCoro::Task<> checkAndSave(QString key);
    QCoro::Task<std::optional<bool>> keyIsStored() const;
    QCoro::Task<> storeKey(QString key) const;

    void setDone(std::set<Step::Value> value);
    void setWaitingOn(std::optional<Step> value);
    void setKeyCheck(KeyCheck value);
    void setKeyRowOpen(bool value);
    void setStyle(std::optional<DictationStyle> value);

    HotkeyManager& m_hotkeys;
    AccountSession* m_session;
    Clock* m_clock;
    QUrl m_openAIBaseURL;
    KeychainStore m_keychain;

    std::set<Step::Value> m_done;
    std::optional<Step> m_waitingOn;
    bool m_finished = false;
    QString m_typedKey;
    KeyCheck m_keyCheck;
    bool m_keyRowOpen = false;
    std::optional<DictationStyle> m_style;
    TaskHandle m_poll;
    QPointer<QWidget> m_window;
    // Counts refreshes, and the newest whose answer was applied: an older answer that arrives
    // later is dropped.
    quint64 m_refreshes = 0;
    quint64 m_appliedRefresh = 0;
};

} // namespace quendle
