#pragma once

#include "Account/ServerAPI.h"
#include "Support/Clock.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <exception>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace quendle {

class AccountSession;

// The two steps of signing in with a code sent by e-mail: the address, then the six digits.
// Lives on the main thread, one per sign-in view.
class SignInModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(int shakes READ shakes NOTIFY shakesChanged)

public:
    struct Phase {
        enum class Step { email, code };
        Step step = Step::email;
        // The trimmed address the code went to, in the code step.
        QString email;

        static Phase emailStep() { return {}; }
        static Phase codeStep(QString email) { return { Step::code, std::move(email) }; }
        bool operator==(const Phase&) const = default;
    };

    enum class CodeProblem { wrong, expired };

    using ApiFactory = std::function<ServerAPI()>;

    SignInModel(AccountSession& session, std::function<void()> onSignedIn,
        ApiFactory makeApi = &ServerAPI::live, Clock& clock = Clock::system(),
        QObject* parent = nullptr);

    static constexpr int codeLength = 6;
    // The longest wait before a new code that the program accepts from the service.
    static constexpr qint64 maximumResendWait = 600;

    const Phase& phase() const { return m_phase; }
    const QString& email() const { return m_email; }
    void setEmail(const QString& value);
    const QString& code() const { return m_code; }
    // Keeps the decimal digits alone, as ASCII, at most six; verifies whenever that leaves six
    // digits that differ from what the code held, typed or pasted over an earlier code alike.
    void setCode(const QString& value);
    // What the user typed, deleted or pasted into the code field, as its whole new text. The
    // digits added first after a problem start a new code, also after Backspace, and so do
    // digits that are a whole code by themselves (a paste): the old digits would otherwise stay
    // in front of them.
    void editCode(const QString& text);
    bool busy() const { return m_busy; }
    const std::optional<CodeProblem>& codeProblem() const { return m_codeProblem; }
    int shakes() const { return m_shakes; }
    const std::optional<QString>& offline() const { return m_offline; }
    const std::optional<QString>& message() const { return m_message; }
    const std::optional<QDateTime>& resendAt() const { return m_resendAt; }

    bool canSendCode() const;
    void sendCode();
    void resend();
    void changeEmail();
    // Sends the six digits unless the service already refused them for this address: then the
    // refusal shows again, and the next digits start a new code.
    void verify();
    // The user's confirmation (Return): sends the six digits again unless the service refused
    // them, as after a request that never reached it or one made while another ran.
    void confirmCode();

    static QString deviceName();
    static QString cleanedCode(const QString& text, qsizetype limit = codeLength);

Q_SIGNALS:
    void phaseChanged();
    void emailChanged();
    void codeChanged();
    void busyChanged();
    void codeProblemChanged();
    void shakesChanged();
    void offlineChanged();
    void messageChanged();
    void resendAtChanged();

private:
    void run(std::function<QCoro::Task<>()> operation);
    void show(const std::exception_ptr& error);
    QCoro::Task<> requestCode(QString address, bool movesToCodeStep);
    QCoro::Task<> exchangeCode(QString address, QString code);
    void resendAfter(std::optional<double> seconds);
    void refuse(CodeProblem problem);

    void setPhase(const Phase& value);
    void setBusy(bool value);
    void setCodeProblem(const std::optional<CodeProblem>& value);
    void setOffline(const std::optional<QString>& value);
    void setMessage(const std::optional<QString>& value);
    void setResendAt(const std::optional<QDateTime>& value);

    Phase m_phase;
    QString m_email;
    QString m_code;
    bool m_busy = false;
    std::optional<CodeProblem> m_codeProblem;
    int m_shakes = 0;
    std::optional<QString> m_offline;
    std::optional<QString> m_message;
    std::optional<QDateTime> m_resendAt;
    // The codes the service refused, by the address and the digits, and why.
    QHash<QString, CodeProblem> m_refused;
    // The code last sent for verification, as the address and the digits.
    QString m_sent;
    // After a problem the next digits the user adds start a new code.
    bool m_startsAnew = false;
    AccountSession* m_session;
    std::function<void()> m_onSignedIn;
    ApiFactory m_makeApi;
    Clock* m_clock;
};

} // namespace quendle
