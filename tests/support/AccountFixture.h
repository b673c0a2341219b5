#pragma once

#include "Account/AccountSession.h"
#include "Account/ServerAPI.h"
#include "Platform/Network/HttpSession.h"
#include "Security/KeychainStore.h"
#include "fakes/FakeSecretStore.h"
#include "fakes/VirtualClock.h"
#include "servers/FakeQuendleService.h"
#include "support/FinishTask.h"

#include <QTcpServer>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace quendle::test {

// The Quendle service on 127.0.0.1, a Keychain in memory, a virtual clock and an account
// session over them. A request still under way when the test ends (a refresh that a window
// started in the background) is answered and awaited first: it uses the service, the keyring
// and the clock, which go with the fixture.
class AccountFixture : public ::testing::Test {
protected:
    struct KeychainInstall {
        explicit KeychainInstall(std::shared_ptr<FakeSecretStore> store)
        {
            KeychainStore::setBackend(store);
        }
        ~KeychainInstall() { KeychainStore::setBackend(nullptr); }
    };

    explicit AccountFixture(std::optional<QString> token = std::nullopt)
        : session(preparedKeychain(token), apiFactory(), clock)
    {
        test::finish(session.tokenChecked());
    }
    ~AccountFixture() override { endEveryRequest(); }

    KeychainStore preparedKeychain(const std::optional<QString>& token)
    {
        if (token)
            keychain.save(*token, KeychainStore::Account::deviceToken);
        return keychain;
    }

    // A fresh client of the fake service for every request, reading the token each time.
    AccountSession::ApiFactory apiFactory()
    {
        return [this] { return apiAt(service.baseURL()); };
    }
    AccountSession::ApiFactory unreachableApiFactory()
    {
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost, 0);
        const QUrl url(QStringLiteral("http://127.0.0.1:%1/quendle").arg(closed.serverPort()));
        closed.close();
        return [this, url] { return apiAt(url); };
    }
    ServerAPI apiAt(const QUrl& url)
    {
        auto http = std::make_shared<HttpSession>(clock);
        m_httpSessions.push_back(http);
        return ServerAPI(
            url,
            []() -> QCoro::Task<std::optional<QString>> {
                const KeychainStore store;
                co_return co_await store.readAsync(KeychainStore::Account::deviceToken);
            },
            std::move(http));
    }

    // Asked after every keyring call the session made before, which may still be under way.
    std::optional<QString> storedToken() const
    {
        return test::finish(keychain.readAsync(KeychainStore::Account::deviceToken));
    }
    // Every later call to the Keychain fails.
    void failKeychain() { secrets->failWith(SecretStatus::internalError); }

    // Every client handed out; each keeps its HTTP session until its last request has ended.
    std::vector<std::weak_ptr<HttpSession>> m_httpSessions;

    void endEveryRequest()
    {
        const bool ended = spinUntil([this] {
            while (service.release()) { }
            return std::all_of(m_httpSessions.begin(), m_httpSessions.end(),
                [](const std::weak_ptr<HttpSession>& http) { return http.expired(); });
        });
        EXPECT_TRUE(ended) << "a request to the service was still under way after the test";
    }

    VirtualClock clock;
    FakeQuendleService service;
    ScopedFakeSecretStore secrets;
    KeychainStore keychain;
    AccountSession session;
};

} // namespace quendle::test
