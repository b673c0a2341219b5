#pragma once

#include "Account/AccountSession.h"
#include "Platform/Defaults/UserDefaults.h"
#include "fakes/FakeSecretStore.h"
#include "servers/FakeQuendleService.h"

#include <QTcpServer>
#include <gtest/gtest.h>

namespace quendle::test {

// An account session of the test's own, made as the program makes its one at launch, talking
// to the Quendle service on 127.0.0.1 and keeping its token in a keyring in memory: every test
// starts signed out, from what its own keyring holds.
class ServiceFixture : public ::testing::Test {
protected:
    ServiceFixture() { pointServiceAt(service.baseURL()); }
    ~ServiceFixture() override { UserDefaults::standard().remove(QStringLiteral("serverURL")); }

    static void pointServiceAt(const QUrl& url)
    {
        UserDefaults::standard().setString(QStringLiteral("serverURL"), url.toString());
    }
    // A port on which nothing listens: every request fails to connect.
    static QUrl unreachableURL()
    {
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost, 0);
        return QUrl(QStringLiteral("http://127.0.0.1:%1/quendle").arg(closed.serverPort()));
    }

    ScopedFakeSecretStore secrets;
    FakeQuendleService service;
    AccountSession session { KeychainStore() };
};

} // namespace quendle::test
