#pragma once
// The fixture of the server-connection tests: the classes registered, a temporary
// documents folder, the fake server, the application double and a connection to the
// server with a short time-out.

#include "sync/ServerConnection.h"
#include "sync/SyncRegistration.h"
#include "tests/support/LogCapture.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestSupport.h"
#include "tests/sync/support/FakeConnectionServices.h"
#include "tests/sync/support/FakeServer.h"

#include <gtest/gtest.h>

#include <memory>

namespace testsupport {

class ConnectionFixture : public ::testing::Test {
protected:
    static constexpr int TimeoutMs = 1000;  // below the slow answers (2 s); above a loaded ThreadSanitizer run

    static void SetUpTestSuite() { RegisterSyncTypes(); }

    ConnectionFixture() : server(std::make_unique<FakeServer>()) { Connect(server->Address()); }

    // A new connection to the address (the old one goes).
    void Connect(const QString& address) {
        session = std::make_unique<TKVEToken>(address, &services);
        session->Client().SetTimeoutMs(TimeoutMs);
    }
    // Requests a token; fails the test when that fails.
    void SignIn() {
        int code = 0;
        QString error;
        ASSERT_TRUE(session->GetToken(QString::fromLatin1(FakeServer::UserName), QString::fromLatin1(FakeServer::Password),
                                      code, error))
            << error.toStdString();
        server->ClearLog();
    }
    // The convention every request but the token's carries.
    void ExpectConvention(const LoggedRequest& request) const {
        EXPECT_EQ(request.QueryValue(QStringLiteral("accessToken")), session->Token());
        EXPECT_EQ(request.Header("Authorization"), (QStringLiteral("Bearer ") + session->BearerToken()).toUtf8());
    }

    TempDocuments documents;
    FakeConnectionServices services;
    std::unique_ptr<FakeServer> server;
    std::unique_ptr<TKVEToken> session;
};

}  // namespace testsupport
