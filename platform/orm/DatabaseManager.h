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
#include <memory>

namespace orm {

// What a validation found. Errors cannot be repaired in place; warnings are
// differences that do no harm or that SQLite cannot change; actions are what
// UpdateDatabase will do.
struct TSchemaValidation {
    QStringList errors;
    QStringList warnings;
    QStringList actions;
    bool HasDifferences() const { return !errors.isEmpty() || !warnings.isEmpty() || !actions.isEmpty(); }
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

private:
    struct Plan;
    void Inspect(Plan& plan);
    std::shared_ptr<TSQLiteConnection> m_connection;
    std::shared_ptr<const TMapping> m_mapping;
};

}  // namespace orm
