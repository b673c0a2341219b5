#include "SignInModel.h"

#include "Account/AccountSession.h"
#include "Account/ServerError.h"
#include "Support/Localized.h"
#include "Support/Log.h"
#include "Support/TaskHandle.h"
#include "Support/Text.h"

#include <QPointer>
#include <QSysInfo>
#include <algorithm>
#include <cmath>

namespace quendle {

namespace {

// Seconds to wait when a too_soon refusal names no time of its own.
constexpr double defaultResendWait = 60.0;

QString refusalKey(const QString& address, const QString& code)
{
    return address + u'\n' + code;
}

// The digits that an edit put between those the text held before: the edit keeps what both
// have in common at the start and at the end.
QString addedDigits(const QString& before, const QString& after)
{
    if (after.size() <= before.size())
        return {};
    qsizetype start = 0;
    while (start < before.size() && before[start] == after[start])
        ++start;
    return after.mid(start, after.size() - before.size());
}

} // namespace

// Session and clock are kept as plain pointers, so both must outlive the model. onSignedIn may be
// empty.
SignInModel::SignInModel(AccountSession& session, std::function<void()> onSignedIn,
    ApiFactory makeApi, Clock& clock, QObject* parent)
    : QObject(parent)
    , m_session(&session)
    , m_onSignedIn(std::move(onSignedIn))
    , m_makeApi(std::move(makeApi))
    , m_clock(&clock)
{
}

QString SignInModel::cleanedCode(const QString& text, qsizetype limit)
{
    // A code is typed on any keyboard, but the service compares ASCII digits: every script's
    // decimal digit counts, as its ASCII form; other numbers (fractions, numerals) do not.
    QString digits;
    for (const QString& character : text::characters(text)) {
        if (digits.size() == limit)
            break;
        const char32_t scalar = character.toUcs4().value(0);
        if (QChar::category(scalar) != QChar::Number_DecimalDigit)
            continue;
        const int value = QChar::digitValue(scalar);
        if (value >= 0 && value <= 9)
            digits.append(QChar(u'0' + value));
    }
    return digits;
}

// Sent along with the code on verification; a machine without a host name still gets a readable
// name.
QString SignInModel::deviceName()
{
    const QString host = QSysInfo::machineHostName();
    return host.isEmpty() ? QStringLiteral("Linux computer") : host;
}

void SignInModel::setEmail(const QString& value)
{
    if (m_email == value)
        return;
    m_email = value;
    Q_EMIT emailChanged();
}

void SignInModel::setCode(const QString& value)
{
    const QString cleaned = cleanedCode(value);
    const bool changed = cleaned != m_code;
    if (changed) {
        m_code = cleaned;
        Q_EMIT codeChanged();
    } else if (value != cleaned) {
        // The field shows what was typed; it must show the cleaned code instead.
        Q_EMIT codeChanged();
    }
    // The refused code is gone once edited, also when six other digits replace it.
    if (m_codeProblem == CodeProblem::wrong && (m_code.size() < codeLength || changed))
        setCodeProblem(std::nullopt);
    // A cleaned paste verifies too, and so does a code pasted over a refused one: six new
    // digits are what the user means to send.
    if (changed && m_code.size() == codeLength)
        verify();
}

void SignInModel::editCode(const QString& text)
{
    const QString added = addedDigits(m_code, cleanedCode(text, text.size()));
    if (added.isEmpty()) {
        // Backspace alone leaves the digits that come next to start the new code.
        setCode(text);
        return;
    }
    const bool startsAnew = m_startsAnew || cleanedCode(added).size() == codeLength;
    m_startsAnew = false;
    if (startsAnew)
        setCode(QString());
    setCode(startsAnew ? added : text);
}

// Only a rough shape test; the service judges the address and answers invalid_email if it
// disagrees.
bool SignInModel::canSendCode() const
{
    return !m_busy && m_email.contains(u'@') && m_email.contains(u'.');
}

void SignInModel::sendCode()
{
    if (!canSendCode())
        return;
    // The trimmed copy is what gets sent and kept in the phase; m_email stays as typed.
    const QString address = text::trimmed(m_email);
    run([this, address] { return requestCode(address, true); });
}

void SignInModel::resend()
{
    if (m_phase.step != Phase::Step::code)
        return;
    // Uses the address the code went to, not the current content of the e-mail field.
    const QString address = m_phase.email;
    run([this, address] { return requestCode(address, false); });
}

void SignInModel::changeEmail()
{
    setPhase(Phase::emailStep());
    setCode(QString());
    setCodeProblem(std::nullopt);
    setMessage(std::nullopt);
    m_startsAnew = false;
}

void SignInModel::verify()
{
    if (m_phase.step != Phase::Step::code || m_code.size() != codeLength || m_busy)
        return;
    const QString address = m_phase.email;
    const QString code = m_code;
    const auto refused = m_refused.constFind(refusalKey(address, code));
    if (refused != m_refused.constEnd()) {
        refuse(*refused);
        return;
    }
    m_sent = refusalKey(address, code);
    run([this, address, code] { return exchangeCode(address, code); });
}

void SignInModel::confirmCode()
{
    if (!m_codeProblem)
        verify();
}

void SignInModel::run(std::function<QCoro::Task<>()> operation)
{
    setBusy(true);
    setMessage(std::nullopt);
    setOffline(std::nullopt);
    QPointer<SignInModel> self(this);
    TaskHandle::start([self, operation](CancelToken) -> QCoro::Task<> {
        std::exception_ptr failure;
        try {
            co_await operation();
        } catch (...) {
            // Kept for later, because showing it needs the model, which may be gone by now; then
            // the failure is dropped.
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        // Shown before busy ends, so observers of busyChanged already find the outcome in place.
        if (failure)
            self->show(failure);
        self->setBusy(false);
    });
}

QCoro::Task<> SignInModel::requestCode(QString address, bool movesToCodeStep)
{
    QPointer<SignInModel> self(this);
    const ServerAPI api = m_makeApi();
    const qint64 seconds = co_await api.startSignIn(address);
    if (!self)
        co_return;
    resendAfter(static_cast<double>(seconds));
    setCode(QString());
    setCodeProblem(std::nullopt);
    m_startsAnew = false;
    if (movesToCodeStep)
        setPhase(Phase::codeStep(address));
}

QCoro::Task<> SignInModel::exchangeCode(QString address, QString code)
{
    QPointer<SignInModel> self(this);
    const ServerAPI api = m_makeApi();
    const QString token = co_await api.verifySignIn(address, code, deviceName());
    if (!self)
        co_return;
    // The session may go away during its own await, so it is guarded as well. If didSignIn throws,
    // m_onSignedIn is not called and run shows the failure.
    QPointer<AccountSession> session(m_session);
    co_await m_session->didSignIn(token);
    if (self && session && m_onSignedIn)
        m_onSignedIn();
}

void SignInModel::resendAfter(std::optional<double> seconds)
{
    double wait = seconds.value_or(defaultResendWait);
    // NaN would pass through clamp unchanged, so non-finite values become the maximum first. After
    // that -5 gives 0, 900 gives 600, and 12.5 sets the moment 12,500 ms ahead.
    if (!std::isfinite(wait))
        wait = static_cast<double>(maximumResendWait);
    wait = std::clamp(wait, 0.0, static_cast<double>(maximumResendWait));
    setResendAt(m_clock->wallNow().addMSecs(std::llround(wait * 1000.0)));
}

void SignInModel::refuse(CodeProblem problem)
{
    setCodeProblem(problem);
    m_startsAnew = true;
    if (problem == CodeProblem::wrong) {
        ++m_shakes;
        Q_EMIT shakesChanged();
    }
}

void SignInModel::show(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ServerError& serverError) {
        const QString& code = serverError.code();
        switch (serverError.kind()) {
        case ServerError::Kind::refused:
            if (code == QLatin1String("wrong_code") || code == QLatin1String("code_expired")) {
                const auto problem = code == QLatin1String("wrong_code") ? CodeProblem::wrong
                                                                         : CodeProblem::expired;
                m_refused.insert(m_sent, problem);
                refuse(problem);
                return;
            }
            if (code == QLatin1String("too_soon")) {
                resendAfter(serverError.details().retryAfter);
                return;
            }
            if (code == QLatin1String("invalid_email")) {
                setMessage(localized("That doesn’t look like an email address."));
                return;
            }
            if (code == QLatin1String("mail_unavailable")) {
                setMessage(
                    localized("We couldn’t send the email right now. Try again in a few minutes."));
                return;
            }
            break;
        case ServerError::Kind::unavailable:
            setOffline(localized("Can’t reach the server. Try again in a moment."));
            return;
        case ServerError::Kind::transport: {
            const TranscriptionError& carried = *serverError.transportError();
            if (carried == TranscriptionError::connectionLost()
                || carried == TranscriptionError::timedOut()) {
                setOffline(localized("Can’t reach the server. Try again in a moment."));
                return;
            }
            if (carried == TranscriptionError::noNetwork()) {
                setOffline(localized("You’re offline. Check your connection and try again."));
                return;
            }
            break;
        }
        case ServerError::Kind::onDeviceOnly:
        case ServerError::Kind::signedOut:
            break;
        }
    } catch (...) {
    }
    appLog().error(QStringLiteral("sign-in failed: %1").arg(Error::describe(error)));
    setMessage(localized("Something went wrong. Try again."));
}

// Like the setters below, silent when the value is unchanged, so observers hear only real changes.
void SignInModel::setPhase(const Phase& value)
{
    if (m_phase == value)
        return;
    m_phase = value;
    Q_EMIT phaseChanged();
}

void SignInModel::setBusy(bool value)
{
    if (m_busy == value)
        return;
    m_busy = value;
    Q_EMIT busyChanged();
}

void SignInModel::setCodeProblem(const std::optional<CodeProblem>& value)
{
    if (m_codeProblem == value)
        return;
    m_codeProblem = value;
    Q_EMIT codeProblemChanged();
}

void SignInModel::setOffline(const std::optional<QString>& value)
{
    if (m_offline == value)
        return;
    m_offline = value;
    Q_EMIT offlineChanged();
}

void SignInModel::setMessage(const std::optional<QString>& value)
{
    if (m_message == value)
        return;
    m_message = value;
    Q_EMIT messageChanged();
}

// The latest wait replaces the earlier one, even if it ends sooner.
void SignInModel::setResendAt(const std::optional<QDateTime>& value)
{
    if (m_resendAt == value)
        return;
    m_resendAt = value;
    Q_EMIT resendAtChanged();
}

} // namespace quendle
