#pragma once

#include "Account/AccountStatus.h"
#include "Account/ServerAPI.h"
#include "Security/KeychainStore.h"
#include "Support/Clock.h"
#include "Transcription/SpokenLanguages.h"

#include <QDateTime>
#include <QObject>
#include <exception>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace quendle {

// This computer's standing with the Quendle service: whether a token is stored, the last account
// status, and the end of a period in which the service wants this computer to transcribe on its
// own. Lives on the main thread; there is one for the program.
class AccountSession : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isSignedIn READ isSignedIn NOTIFY isSignedInChanged)

public:
    using ApiFactory = std::function<ServerAPI()>;
    using OfflineNoticePresenter = std::function<void(const std::optional<QDateTime>& until)>;
    using OnDevicePreparer = std::function<void(const SpokenLanguages& languages)>;

    explicit AccountSession(KeychainStore keychain, ApiFactory makeApi = &ServerAPI::live,
        Clock& clock = Clock::system(), QObject* parent = nullptr);

    // Created on first use from the Keychain alone, without any network call.
    static AccountSession& shared();

    // Signed out until the keyring has answered whether a token is stored: the check runs in
    // the background from construction on, and again when a caller waits after it failed.
    bool isSignedIn() const { return m_isSignedIn; }
    // The keyring has answered, or a sign-in or sign-out has decided since.
    bool knowsWhetherSignedIn() const { return m_tokenCheck == TokenCheck::answered; }
    // Ends once the keyring has answered (or could not); isSignedIn is then as good as it gets.
    QCoro::Task<> tokenChecked();
    const std::optional<AccountStatus>& status() const { return m_status; }
    const std::optional<QDateTime>& fetchedAt() const { return m_fetchedAt; }
    // The end of the running on-device period, compared with the current time on every read.
    std::optional<QDateTime> onDeviceUntil() const;

    // The on-device notice is a window of the application, which installs it at launch; the
    // model preparation is the on-device recognizer's own unless replaced.
    void setOfflineNoticePresenter(OfflineNoticePresenter presenter);
    void setOnDevicePreparer(OnDevicePreparer preparer);
    // The notice about an on-device period opened on request (the Account tab's "Learn more"),
    // which the application installs at launch like the presenter.
    using OfflineNoticeOpener = std::function<void(const QDateTime& until)>;
    void setOfflineNoticeOpener(OfflineNoticeOpener opener);
    void openOfflineNotice(const QDateTime& until) const;

    // A period announced by a refused transcription; lasts until the next successful refresh.
    void markOnDevice(const std::optional<QDateTime>& until);
    // Stores the token (throws KeychainStore::Failure) and refreshes. A refresh first waits
    // for the token check.
    QCoro::Task<> didSignIn(QString token);
    QCoro::Task<std::optional<AccountStatus>> refresh();
    // A refresh in a task of its own, whose result only shows through the session's state.
    void refreshInBackground();
    // Forgets the token when the service no longer accepts it; every other error is ignored.
    void handle(const std::exception_ptr& error);
    // Never fails: the token is forgotten whatever the service answers.
    QCoro::Task<> signOut();

Q_SIGNALS:
    void isSignedInChanged();
    void tokenCheckEnded();
    void statusChanged();
    void fetchedAtChanged();
    void onDeviceOverrideChanged();

private:
    enum class TokenCheck { running, answered, failed };

    void checkToken();
    // A sign-in or sign-out: it answers the token check and outdates every earlier request.
    void decide(bool signedIn);
    void forgetToken();
    void setSignedIn(bool value);
    void setStatus(const std::optional<AccountStatus>& value);
    void setFetchedAt(const std::optional<QDateTime>& value);
    void setOnDeviceOverride(const std::optional<QDateTime>& value);
    void showOfflineNoticeIfNeeded();

    bool m_isSignedIn = false;
    TokenCheck m_tokenCheck = TokenCheck::running;
    std::optional<AccountStatus> m_status;
    std::optional<QDateTime> m_fetchedAt;
    std::optional<QDateTime> m_onDeviceOverride;
    KeychainStore m_keychain;
    ApiFactory m_makeApi;
    Clock* m_clock;
    OfflineNoticePresenter m_presentOfflineNotice;
    OfflineNoticeOpener m_openOfflineNotice;
    OnDevicePreparer m_prepareOnDevice;
    // Counts sign-ins and sign-outs: an answer to a request made before the latest one belongs
    // to a token that is gone, so it may neither store a status nor forget the newer token.
    quint64 m_generation = 0;
};

} // namespace quendle
