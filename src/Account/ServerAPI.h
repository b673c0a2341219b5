#pragma once

#include "Account/AccountStatus.h"
#include "Platform/Network/HttpRequest.h"
#include "Support/Cancellation.h"
#include "Support/Clock.h"
#include "Support/SecretProvider.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace quendle {

class HttpSession;
class MultipartBody;

// The client of the Quendle service. A small immutable value: every account refresh, sign-out,
// sign-in step and provider gets a fresh one from live(), over the one session the program keeps
// for the service. Every failure is a ServerError.
class ServerAPI {
public:
    // This computer's service token, or nothing when none is stored; throws when the store fails.
    // Asked before each authenticated request, which waits for it.
    using TokenProvider = SecretProvider;

    ServerAPI(QUrl baseURL, TokenProvider tokenProvider, Clock& clock = Clock::system());
    ServerAPI(QUrl baseURL, TokenProvider tokenProvider, std::shared_ptr<HttpSession> session);

    static ServerAPI live();

    const QUrl& baseURL() const { return m_baseURL; }

    static constexpr double defaultTimeout = 60.0;
    static constexpr double transcriptionTimeout = 30.0;

    QCoro::Task<AccountStatus> account(CancelToken cancel = {}) const;
    QCoro::Task<> signOut(CancelToken cancel = {}) const;
    // The seconds to wait before another code may be requested.
    QCoro::Task<qint64> startSignIn(QString email, CancelToken cancel = {}) const;
    // The device token.
    QCoro::Task<QString> verifySignIn(
        QString email, QString code, QString deviceName, CancelToken cancel = {}) const;

    // One request with an optional JSON body; the body of a 2xx answer.
    QCoro::Task<QByteArray> send(QByteArray method, QString path, std::optional<QJsonObject> json,
        bool authenticated, CancelToken cancel = {}) const;
    // An authenticated POST of a multipart form with its own timeout.
    QCoro::Task<QByteArray> sendMultipart(
        QString path, MultipartBody form, double timeoutSeconds, CancelToken cancel = {}) const;

    // The string under `key` of a 2xx answer's JSON object; throws the shape failure otherwise.
    static QString stringAnswer(const QByteArray& body, const QString& key);

    // The endpoint path under the base URL, with the base URL's own path kept in front.
    QUrl endpoint(const QString& path) const;

private:
    QCoro::Task<HttpRequest> makeRequest(QByteArray method, QString path, bool authenticated) const;
    QCoro::Task<QByteArray> perform(HttpRequest request, CancelToken cancel) const;

    QUrl m_baseURL;
    TokenProvider m_tokenProvider;
    std::shared_ptr<HttpSession> m_session;
};

} // namespace quendle
