#pragma once
// A fresh database file per test with the test entities' schema built, a manager
// on it, and helpers to read the file with plain SQL.

#include "platform/orm/DatabaseManager.h"
#include "platform/orm/ObjectManager.h"
#include "platform/orm/SQLite.h"
#include "tests/support/TestSupport.h"
#include "tests_orm/OrmTest.h"
#include "tests_orm/OrmTestRegistration.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Readable failure messages for texts.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

class OrmFixture : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterOrmTestTypes();
        path = folder.File(QStringLiteral("store.sdb"));
        connection = std::make_shared<orm::TSQLiteConnection>(path);
        orm::TDatabaseManager(connection).BuildDatabase();
        manager = NewManager();
    }
    void TearDown() override { manager.reset(); }

    std::unique_ptr<orm::TObjectManager> NewManager() { return std::make_unique<orm::TObjectManager>(connection); }
    // The first column of the first row of a query, as text.
    QString Sql(const QString& sql) { return connection->QueryText(sql); }
    int64_t Count(const QString& table) {
        return Sql(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table)).toLongLong();
    }

    testsupport::TempFolder folder;
    QString path;
    std::shared_ptr<orm::TSQLiteConnection> connection;
    std::unique_ptr<orm::TObjectManager> manager;
};
