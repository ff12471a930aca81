#pragma once
// A fresh database file with the tables of the registered entity classes, an object
// manager on it and plain SQL to read what the file holds: for the ORM's own tests and
// for the tests of everything stored through it.
// Header-only: only tests that link the ORM include it.

#include "platform/orm/DatabaseManager.h"
#include "platform/orm/ObjectManager.h"
#include "platform/orm/SQLite.h"
#include "tests/support/TestSupport.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <memory>

namespace testsupport {

// The file is built from the mapping of the classes registered when the store is made.
class TempStore {
public:
    TempStore()
        : path(folder.File(QStringLiteral("store.sdb"))), connection(std::make_shared<orm::TSQLiteConnection>(path)) {
        orm::TDatabaseManager(connection).BuildDatabase();
        manager = NewManager();
    }
    TempStore(const TempStore&) = delete;
    TempStore& operator=(const TempStore&) = delete;

    // Another manager on the same file, that has loaded nothing (to read back what was written).
    std::unique_ptr<orm::TObjectManager> NewManager() const { return std::make_unique<orm::TObjectManager>(connection); }
    // Replaces `manager` by a new one; the old one frees what it held first.
    void Reopen() {
        manager.reset();
        manager = NewManager();
    }
    // The first column of the first row of a query, as text.
    QString Sql(const QString& sql) const { return connection->QueryText(sql); }
    int64_t Count(const QString& table) const {
        return Sql(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table)).toLongLong();
    }
    // The names of a table's columns in table order.
    QStringList StoredColumns(const QString& table) const {
        QStringList columns;
        orm::Statement st(*connection, QStringLiteral("PRAGMA table_info(\"%1\")").arg(table));
        while (st.Step()) columns << st.ColumnText(1);
        return columns;
    }

    TempFolder folder;
    QString path;
    std::shared_ptr<orm::TSQLiteConnection> connection;
    std::unique_ptr<orm::TObjectManager> manager;
};

// A TempStore per test. The store is made with the fixture, so a derived fixture
// registers its entity classes in SetUpTestSuite. The manager goes in TearDown, before
// the derived fixture's members (an application double, say) that its objects may use.
class StoreFixture : public ::testing::Test, public TempStore {
protected:
    void TearDown() override { manager.reset(); }
};

}  // namespace testsupport
