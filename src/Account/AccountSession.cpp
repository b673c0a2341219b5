#include "AccountSession.h"

#include "Account/ServerError.h"
#include "Preferences/Preferences.h"
#include "Support/Log.h"
#include "Support/TaskHandle.h"
#include "Transcription/OnDeviceSpeech.h"

#include <QPointer>
#include <qcoro/qcorosignal.h>

namespace quendle {

AccountSession::AccountSession(
    KeychainStore keychain, ApiFactory makeApi, Clock& clock, QObject* parent)
    : QObject(parent)
    , m_keychain(std::move(keychain))
    , m_makeApi(std::move(makeApi))
    , m_clock(&clock)
    , m_prepareOnDevice(&OnDeviceSpeech::prepare)
{
    checkToken();
}

void AccountSession::checkToken()
{
    // Set before the task starts, so that a tokenChecked() call made meanwhile waits for this
    // check instead of starting another.
    m_tokenCheck = TokenCheck::running;
    QPointer<AccountSession> self(this);
    TaskHandle::start(
        [self, keychain = m_keychain, generation = m_generation](CancelToken) -> QCoro::Task<> {
            // Stays empty when the keyring fails, which keeps "could not read" apart from a
            // definite false: the check is then marked failed and the signed-in state stays as it
            // was.
            std::optional<bool> stored;
            try {
                stored = co_await keychain.containsAsync(KeychainStore::Account::deviceToken);
            } catch (const KeychainStore::Failure& failure) {
                appLog().error(QStringLiteral("could not read the device token: %1")
                                   .arg(failure.localizedDescription()));
            }
            // A sign-in or sign-out meanwhile decided for itself.
            if (!self || self->m_generation != generation)
                co_return;
            self->m_tokenCheck = stored ? TokenCheck::answered : TokenCheck::failed;
            if (stored)
                self->setSignedIn(*stored);
            // Emitted after a failure too, and only once the state is written: a coroutine
            // suspended in tokenChecked() resumes on this signal alone.
            Q_EMIT self->tokenCheckEnded();
        });
}

QCoro::Task<> AccountSession::tokenChecked()
{
    if (m_tokenCheck == TokenCheck::failed)
        checkToken();
    // The state is read anew: checkToken() has set it to running, unless its task has already
    // finished, and then there is no signal left to wait for.
    if (m_tokenCheck == TokenCheck::running)
        co_await qCoro(this, &AccountSession::tokenCheckEnded);
}

AccountSession& AccountSession::shared()
{
    // Held by pointer and never deleted, so no destructor runs while the program's statics are
    // torn down.
    static AccountSession* session = new AccountSession(KeychainStore());
    return *session;
}

std::optional<QDateTime> AccountSession::onDeviceUntil() const
{
    const std::optional<QDateTime> candidate = m_onDeviceOverride
        ? m_onDeviceOverride
        : (m_status ? m_status->onDeviceUntil() : std::nullopt);
    // A period that ends exactly now is over: an end of 14:00 read at 14:00 gives nothing.
    if (candidate && *candidate > m_clock->wallNow())
        return candidate;
    return std::nullopt;
}

void AccountSession::setOfflineNoticePresenter(OfflineNoticePresenter presenter)
{
    m_presentOfflineNotice = std::move(presenter);
}

void AccountSession::setOnDevicePreparer(OnDevicePreparer preparer)
{
    m_prepareOnDevice = std::move(preparer);
}

void AccountSession::setOfflineNoticeOpener(OfflineNoticeOpener opener)
{
    m_openOfflineNotice = std::move(opener);
}

void AccountSession::openOfflineNotice(const QDateTime& until) const
{
    if (m_openOfflineNotice)
        m_openOfflineNotice(until);
}

void AccountSession::markOnDevice(const std::optional<QDateTime>& until)
{
    setOnDeviceOverride(until);
    showOfflineNoticeIfNeeded();
}

QCoro::Task<> AccountSession::didSignIn(QString token)
{
    QPointer<AccountSession> self(this);
    auto saving = m_keychain.saveAsync(token, KeychainStore::Account::deviceToken);
    // A failed save throws here, before decide(), so the signed-in state and the generation stay
    // as they were.
    co_await std::move(saving);
    if (!self)
        co_return;
    // Must come before the refresh: it settles the token check, so refresh() need not wait, and
    // raises the generation, so answers to requests made for an earlier token are dropped.
    decide(true);
    co_await refresh();
}

void AccountSession::refreshInBackground()
{
    QPointer<AccountSession> self(this);
    TaskHandle::start([self](CancelToken) -> QCoro::Task<> {
        if (!self)
            co_return;
        const auto ignored = co_await self->refresh();
        Q_UNUSED(ignored);
    });
}

QCoro::Task<std::optional<AccountStatus>> AccountSession::refresh()
{
    QPointer<AccountSession> self(this);
    co_await tokenChecked();
    if (!self)
        co_return std::nullopt;
    if (!m_isSignedIn)
        co_return m_status;
    // Taken after the wait, so a sign-in or sign-out that itself ended the token check does not
    // outdate this request.
    const quint64 generation = m_generation;
    const ServerAPI api = m_makeApi();
    std::optional<AccountStatus> fetched;
    // Kept for later because the generation is compared first: a signed-out error that belongs to
    // an older token must not make handle() forget a newer one.
    std::exception_ptr failure;
    try {
        const AccountStatus answer = co_await api.account();
        fetched = answer;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || m_generation != generation)
        co_return std::nullopt;
    if (failure) {
        handle(failure);
        co_return std::nullopt;
    }
    setStatus(fetched);
    setFetchedAt(m_clock->wallNow());
    // Cleared before the notice is updated, so that onDeviceUntil() goes by the fresh status and
    // no longer by the period from markOnDevice().
    setOnDeviceOverride(std::nullopt);
    const auto& transcription = fetched->transcription;
    // The service can ask for the preparation ahead of time: cloud mode with the flag set
    // prepares, cloud mode without it does not, and on-device mode prepares either way.
    if (transcription
        && (transcription->prepareOnDevice
            || transcription->mode == AccountStatus::Transcription::Mode::onDevice)
        && m_prepareOnDevice)
        m_prepareOnDevice(Preferences::spokenLanguages());
    showOfflineNoticeIfNeeded();
    co_return fetched;
}

void AccountSession::handle(const std::exception_ptr& error)
{
    // Rethrowing makes the stored exception's type available to the catch clauses. The pointer
    // must not be null. Only a ServerError of kind signedOut gets past them to forgetToken().
    try {
        std::rethrow_exception(error);
    } catch (const ServerError& serverError) {
        if (serverError.kind() != ServerError::Kind::signedOut)
            return;
    } catch (...) {
        return;
    }
    appLog().log(QStringLiteral("the server no longer accepts this device's token; signing out"));
    forgetToken();
}

QCoro::Task<> AccountSession::signOut()
{
    QPointer<AccountSession> self(this);
    // Raised before the request, so refreshes and token checks already under way are dropped. The
    // copy reveals a sign-in during the request: if this makes it 5, decide(true) makes it 6 and
    // the new token is kept.
    const quint64 generation = ++m_generation;
    const ServerAPI api = m_makeApi();
    try {
        co_await api.signOut();
    } catch (...) {
        // The token is forgotten here whatever the service said.
    }
    // A sign-in that finished while the request ran keeps its new token.
    if (!self || m_generation != generation)
        co_return;
    forgetToken();
}

void AccountSession::forgetToken()
{
    // The task has its own copy of the keychain and does not touch the session. A failed deletion
    // is only logged, and the session's state is cleared regardless.
    TaskHandle::start([keychain = m_keychain](CancelToken) -> QCoro::Task<> {
        try {
            co_await keychain.removeAsync(KeychainStore::Account::deviceToken);
        } catch (const KeychainStore::Failure& failure) {
            appLog().error(QStringLiteral("could not delete the device token: %1")
                               .arg(failure.localizedDescription()));
        }
    });
    decide(false);
    setStatus(std::nullopt);
    setFetchedAt(std::nullopt);
    setOnDeviceOverride(std::nullopt);
}

void AccountSession::decide(bool signedIn)
{
    ++m_generation;
    // True for a failed check as well as a running one. Waiters must be released from here, since
    // the check's own task will find the generation changed and return without emitting.
    const bool wasChecking = m_tokenCheck != TokenCheck::answered;
    m_tokenCheck = TokenCheck::answered;
    setSignedIn(signedIn);
    if (wasChecking)
        Q_EMIT tokenCheckEnded();
}

void AccountSession::setSignedIn(bool value)
{
    if (m_isSignedIn == value)
        return;
    m_isSignedIn = value;
    Q_EMIT isSignedInChanged();
}

void AccountSession::setStatus(const std::optional<AccountStatus>& value)
{
    if (m_status == value)
        return;
    m_status = value;
    Q_EMIT statusChanged();
}

void AccountSession::setFetchedAt(const std::optional<QDateTime>& value)
{
    if (m_fetchedAt == value)
        return;
    m_fetchedAt = value;
    Q_EMIT fetchedAtChanged();
}

void AccountSession::setOnDeviceOverride(const std::optional<QDateTime>& value)
{
    if (m_onDeviceOverride == value)
        return;
    m_onDeviceOverride = value;
    Q_EMIT onDeviceOverrideChanged();
}

void AccountSession::showOfflineNoticeIfNeeded()
{
    // Also called with an empty value, so the presenter can tell that no period is running.
    if (m_presentOfflineNotice)
        m_presentOfflineNotice(onDeviceUntil());
}

} // namespace quendle
