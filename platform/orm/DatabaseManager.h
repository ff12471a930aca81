#pragma once
// The schema of the mapping on a connection: build it, compare the stored schema
// with the mapping, bring it up to date in place (keeping every table and row), or
// drop it.
//
// Foreign keys are declared DEFERRABLE INITIALLY DEFERRED, so that they are checked
// when a transaction commits and the order of the statements inside it does not
// matter. Every join and list column gets an index.

#include "platform/orm/Mapping.h"
#include "platform/orm/SQLite.h"

#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

namespace orm {

// A stored table that rows cannot be inserted into, with the errors that say why
// (a column that requires a value the mapping never gives, a missing identifier
// column, a column that refuses the nulls the mapping stores in it).
struct TBlockedTable {
    QString table;
    QStringList reasons;
};

// What a validation found. Errors cannot be repaired in place; warnings are
// differences that do no harm or that SQLite cannot change; actions are what
// UpdateDatabase will do. The tables some errors block are listed once each.
struct TSchemaValidation {
    QStringList errors;
    QStringList warnings;
    QStringList actions;
    std::vector<TBlockedTable> blockedTables;
    bool HasDifferences() const { return !errors.isEmpty() || !warnings.isEmpty() || !actions.isEmpty(); }
};

// Rows whose foreign key names a row that does not exist: how many rows of `table`
// refer to missing rows of `parent`.
struct TForeignKeyViolation {
    QString table;
    QString parent;
    int64_t rows = 0;
};

class TDatabaseManager {
public:
    explicit TDatabaseManager(std::shared_ptr<TSQLiteConnection> connection);
    TDatabaseManager(std::shared_ptr<TSQLiteConnection> connection, std::shared_ptr<const TMapping> mapping);

    const TMapping& Mapping() const { return *m_mapping; }

    // Creates every table of the mapping with its columns, keys and indexes (tables
    // that exist already are left as they are), in one transaction.
    void BuildDatabase();
    // Compares the stored schema with the mapping.
    TSchemaValidation ValidateDatabase();
    // Creates the missing tables, columns and indexes in one transaction; existing
    // tables, columns and rows stay. Returns the validation it acted on.
    TSchemaValidation UpdateDatabase();
    // Drops every table of the mapping (foreign keys off meanwhile).
    void DestroyDatabase();
    // The rows of every table whose foreign keys name rows that do not exist, counted
    // per table and referred table (SQLite's foreign-key check). Reads only.
    std::vector<TForeignKeyViolation> CheckForeignKeys();

private:
    struct Plan;
    void Inspect(Plan& plan);
    std::shared_ptr<TSQLiteConnection> m_connection;
    std::shared_ptr<const TMapping> m_mapping;
};

}  // namespace orm
