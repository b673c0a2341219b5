#include "AccountSession.h"

#include "Account/ServerError.h"
#include "Settings/Preferences.h"
#include "Support/Log.h"
#include "Support/TaskHandle.h"
#include "Transcription/OnDeviceSpeech.h"

#include <QPointer>

namespace quendle {

AccountSession::AccountSession(
    KeychainStore keychain, ApiFactory makeApi, Clock& clock, QObject* parent)
    : QObject(parent)
    , m_keychain(std::move(keychain))
    , m_makeApi(std::move(makeApi))
    , m_clock(&clock)
    , m_prepareOnDevice(&OnDeviceSpeech::prepare)
{
    m_isSignedIn = m_keychain.contains(KeychainStore::Account::deviceToken);
}

AccountSession& AccountSession::shared()
{
    static AccountSession* session = new AccountSession(KeychainStore());
    return *session;
}

std::optional<QDateTime> AccountSession::onDeviceUntil() const
{
    const std::optional<QDateTime> candidate = m_onDeviceOverride
        ? m_onDeviceOverride
        : (m_status ? m_status->onDeviceUntil() : std::nullopt);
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
    m_keychain.save(token, KeychainStore::Account::deviceToken);
    ++m_generation;
    setSignedIn(true);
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
    if (!m_isSignedIn)
        co_return m_status;
    QPointer<AccountSession> self(this);
    const quint64 generation = m_generation;
    const ServerAPI api = m_makeApi();
    std::optional<AccountStatus> fetched;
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
    setOnDeviceOverride(std::nullopt);
    const auto& transcription = fetched->transcription;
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
    ++m_generation;
    try {
        m_keychain.remove(KeychainStore::Account::deviceToken);
    } catch (const KeychainStore::Failure& failure) {
        appLog().error(QStringLiteral("could not delete the device token: %1")
                           .arg(failure.localizedDescription()));
    }
    setSignedIn(false);
    setStatus(std::nullopt);
    setFetchedAt(std::nullopt);
    setOnDeviceOverride(std::nullopt);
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
    if (m_presentOfflineNotice)
        m_presentOfflineNotice(onDeviceUntil());
}

} // namespace quendle
