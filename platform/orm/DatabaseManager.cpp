/*
 * Derives the SQLite schema from the class mapping and creates, compares, extends or drops the
 * tables accordingly. WantedColumns turns a class into a column list, from which both the SQL
 * builders and the comparison work, so a built table and a checked one follow the same rules.
 * Inspect fills a Plan with findings and the statements that would cure what can be added;
 * ValidateDatabase returns the findings, and UpdateDatabase also runs the statements. The public
 * operations hold the connection's mutex throughout, and those that change the schema do so in one
 * transaction.
 */
#include "platform/orm/DatabaseManager.h"

#include "platform/orm/internal/Storage.h"

#include <QHash>
#include <QSet>
#include <mutex>

namespace orm {

namespace {

// A column the mapping wants in a table.
struct WantedColumn {
    QString name;
    QString type;
    bool nullable;
    QString defaultValue;  // SQL text; empty for none
    bool primaryKey;
    const TClassMapping* references;  // foreign key target, or null
    bool indexed;
};

// Lists the class's own members first, then the columns that associations of other classes place
// in this table. Columns that refer to another table are marked for an index, so that rows can be
// found by the key they hold.
std::vector<WantedColumn> WantedColumns(const TClassMapping& map) {
    std::vector<WantedColumn> columns;
    for (const TRttiOptimization* m : map.StateMembers()) {
        WantedColumn c{m->ColumnName(), storage::SqlType(*m), storage::IsNullableColumn(*m), storage::SqlDefault(*m),
                       m->IsId(), nullptr, false};
        if (m->Kind() == MemberKind::Reference) {
            c.references = m->Association()->Target();
            c.indexed = true;
        }
        columns.push_back(c);
    }
    // These columns accept null and have no default; they name the association's owner as foreign
    // key target only when the association is constrained.
    for (const auto& f : map.ForeignColumns())
        columns.push_back({f.name, QStringLiteral("CHAR(38)"), true, QString(), false,
                           f.constrained ? f.association->Owner() : nullptr, true});
    return columns;
}

// Serves both CREATE TABLE and ALTER TABLE ADD COLUMN. A primary key returns early, so a default
// or reference is not written for it.
QString ColumnDefinition(const WantedColumn& c) {
    QString sql = QuoteIdentifier(c.name) + QLatin1Char(' ') + c.type;
    if (c.primaryKey) return sql + QStringLiteral(" NOT NULL PRIMARY KEY");
    sql += c.nullable ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL");
    if (!c.defaultValue.isEmpty()) sql += QStringLiteral(" DEFAULT ") + c.defaultValue;
    // Deferred keys are checked at commit, so rows that refer to each other can be written in any
    // order within a transaction.
    if (c.references)
        sql += QStringLiteral(" REFERENCES ") + QuoteIdentifier(c.references->Table()) + QStringLiteral(" (") +
               QuoteIdentifier(c.references->IdMember()->ColumnName()) +
               QStringLiteral(") DEFERRABLE INITIALLY DEFERRED");
    return sql;
}

// The name appears in the SQL and in the reported actions, so both must take it from here: table
// ORDERS and column OWNER give IX_ORDERS_OWNER.
QString IndexName(const QString& table, const QString& column) {
    return QStringLiteral("IX_") + table + QLatin1Char('_') + column;
}

QString CreateIndexSql(const QString& table, const QString& column) {
    return QStringLiteral("CREATE INDEX IF NOT EXISTS ") + QuoteIdentifier(IndexName(table, column)) +
           QStringLiteral(" ON ") + QuoteIdentifier(table) + QStringLiteral(" (") + QuoteIdentifier(column) +
           QLatin1Char(')');
}

QString CreateTableSql(const TClassMapping& map) {
    QString sql = QStringLiteral("CREATE TABLE IF NOT EXISTS ") + QuoteIdentifier(map.Table()) + QStringLiteral(" (");
    bool first = true;
    for (const WantedColumn& c : WantedColumns(map)) {
        if (!first) sql += QStringLiteral(", ");
        first = false;
        sql += ColumnDefinition(c);
    }
    return sql + QLatin1Char(')');
}

struct StoredColumn {
    QString name;
    QString type;
    bool notNull;
    bool hasDefault;
    bool primaryKey;
};

}  // namespace

// The statements an update runs, with the texts the validation reports.
struct TDatabaseManager::Plan {
    // Actions and statements do not match one to one: a missing table with two indexed columns is
    // one action but three statements.
    TSchemaValidation validation;
    QStringList statements;
};

// Takes the mapping that is current at construction and keeps it for the manager's lifetime.
TDatabaseManager::TDatabaseManager(std::shared_ptr<TSQLiteConnection> connection)
    : TDatabaseManager(std::move(connection), TMapping::Current()) {}

TDatabaseManager::TDatabaseManager(std::shared_ptr<TSQLiteConnection> connection,
                                   std::shared_ptr<const TMapping> mapping)
    : m_connection(std::move(connection)), m_mapping(std::move(mapping)) {}

// IF NOT EXISTS leaves tables already present as they are, without comparing their columns; that
// comparison belongs to UpdateDatabase.
void TDatabaseManager::BuildDatabase() {
    std::lock_guard lock(m_connection->Mutex());
    Transaction tx(*m_connection);
    for (const TClassMapping* map : m_mapping->Classes()) {
        m_connection->Execute(CreateTableSql(*map));
        for (const WantedColumn& c : WantedColumns(*map))
            if (c.indexed) m_connection->Execute(CreateIndexSql(map->Table(), c.name));
    }
    tx.Commit();
}

// Only reads the database. It takes no lock itself, so the caller must hold the connection's
// mutex.
void TDatabaseManager::Inspect(Plan& plan) {
    TSQLiteConnection& db = *m_connection;
    TSchemaValidation& v = plan.validation;
    QSet<QString> tables;
    {
        // Names are compared in upper case throughout, since SQLite treats table and column names
        // without regard to case.
        Statement st(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
        while (st.Step()) tables.insert(st.ColumnText(0).toUpper());
    }
    for (const TClassMapping* map : m_mapping->Classes()) {
        const QString& table = map->Table();
        const std::vector<WantedColumn> wanted = WantedColumns(*map);
        if (!tables.contains(table.toUpper())) {
            v.actions << QStringLiteral("Create table %1").arg(table);
            plan.statements << CreateTableSql(*map);
            for (const WantedColumn& c : wanted)
                if (c.indexed) plan.statements << CreateIndexSql(table, c.name);
            continue;
        }

        QHash<QString, StoredColumn> stored;
        // The hash has no order of its own; this list keeps the table's column order for the
        // messages about unmapped columns.
        QStringList storedOrder;
        {
            Statement st(db, QStringLiteral("PRAGMA table_info(%1)").arg(QuoteIdentifier(table)));
            while (st.Step()) {
                // table_info gives name, type, not-null flag, default and key position in columns
                // 1 to 5. A null in column 4 means no default was declared.
                StoredColumn c{st.ColumnText(1), st.ColumnText(2), st.ColumnInt64(3) != 0, !st.IsNull(4),
                               st.ColumnInt64(5) != 0};
                stored.insert(c.name.toUpper(), c);
                storedOrder << c.name;
            }
        }
        QHash<QString, QString> foreignKeys;  // column -> referenced table, upper case
        {
            Statement st(db, QStringLiteral("PRAGMA foreign_key_list(%1)").arg(QuoteIdentifier(table)));
            while (st.Step()) foreignKeys.insert(st.ColumnText(3).toUpper(), st.ColumnText(2).toUpper());
        }
        QSet<QString> indexedColumns;  // first column of an index
        {
            Statement list(db, QStringLiteral("PRAGMA index_list(%1)").arg(QuoteIdentifier(table)));
            QStringList indexes;
            while (list.Step()) indexes << list.ColumnText(1);
            for (const QString& index : indexes) {
                Statement info(db, QStringLiteral("PRAGMA index_info(%1)").arg(QuoteIdentifier(index)));
                // Only the leading column counts, because that is what a lookup by one column can
                // use: an index on (A, B) covers A but not B.
                if (info.Step() && info.ColumnInt64(0) == 0) indexedColumns.insert(info.ColumnText(2).toUpper());
            }
        }

        // An error that keeps rows out of the table.
        auto blocks = [&](const QString& error) {
            v.errors << error;
            if (v.blockedTables.empty() || v.blockedTables.back().table != table) v.blockedTables.push_back({table, {}});
            v.blockedTables.back().reasons << error;
        };
        QSet<QString> mapped;
        for (const WantedColumn& c : wanted) {
            const QString key = c.name.toUpper();
            mapped.insert(key);
            const QString where = table + QLatin1Char('.') + c.name;
            auto it = stored.constFind(key);
            if (it == stored.constEnd()) {
                // SQLite cannot add a primary key column to an existing table, so this is an error
                // instead of an action.
                if (c.primaryKey) {
                    blocks(QStringLiteral("Table %1 has no identifier column %2").arg(table, c.name));
                    continue;
                }
                v.actions << QStringLiteral("Create column %1").arg(where);
                // Must come before the index statement for the same column. For a table that holds
                // rows, SQLite takes an added NOT NULL column only with a default other than null.
                plan.statements << QStringLiteral("ALTER TABLE ") + QuoteIdentifier(table) +
                                       QStringLiteral(" ADD COLUMN ") + ColumnDefinition(c);
                if (c.indexed) {
                    v.actions << QStringLiteral("Create index %1").arg(IndexName(table, c.name));
                    plan.statements << CreateIndexSql(table, c.name);
                }
                continue;
            }
            const StoredColumn& s = *it;
            // Recorded as an error but not as a block, since rows can still be inserted.
            if (c.primaryKey && !s.primaryKey)
                v.errors << QStringLiteral("Column %1 is not the primary key of %2").arg(where, table);
            if (c.nullable && s.notNull && !s.primaryKey)
                blocks(QStringLiteral("Column %1 does not accept null, which the mapping stores in it").arg(where));
            // Looser than the mapping but harmless to its writes, hence only a warning.
            if (!c.nullable && !c.primaryKey && !s.notNull)
                v.warnings << QStringLiteral("Column %1 accepts null, the mapping never stores null in it").arg(where);
            // Compared by affinity instead of by the declared text, because SQLite stores by
            // affinity: VARCHAR(20) and TEXT behave alike there.
            if (storage::Affinity(s.type) != storage::Affinity(c.type))
                v.warnings << QStringLiteral("Column %1 is declared %2, the mapping declares %3").arg(where, s.type, c.type);
            if (c.references && foreignKeys.value(key) != c.references->Table().toUpper())
                v.warnings << QStringLiteral("Column %1 has no foreign key to %2; SQLite cannot add one to an existing table")
                                  .arg(where, c.references->Table());
            if (c.indexed && !indexedColumns.contains(key)) {
                v.actions << QStringLiteral("Create index %1").arg(IndexName(table, c.name));
                plan.statements << CreateIndexSql(table, c.name);
            }
        }
        for (const QString& name : storedOrder) {
            const StoredColumn& s = stored[name.toUpper()];
            if (mapped.contains(name.toUpper())) continue;
            // An INSERT built from the mapping leaves this column out, so without a default SQLite
            // would refuse the row.
            if (s.notNull && !s.hasDefault && !s.primaryKey)
                blocks(QStringLiteral("Column %1.%2 is not mapped and requires a value: rows cannot be inserted")
                           .arg(table, s.name));
        }
    }
}

TSchemaValidation TDatabaseManager::ValidateDatabase() {
    std::lock_guard lock(m_connection->Mutex());
    Plan plan;
    Inspect(plan);
    return plan.validation;
}

// The result describes the database as it was before the statements ran, so its actions read as
// what was done. Errors do not stop the update: whatever can be added is added.
TSchemaValidation TDatabaseManager::UpdateDatabase() {
    std::lock_guard lock(m_connection->Mutex());
    Plan plan;
    Inspect(plan);
    if (plan.statements.isEmpty()) return plan.validation;
    Transaction tx(*m_connection);
    for (const QString& sql : plan.statements) m_connection->Execute(sql);
    tx.Commit();
    return plan.validation;
}

// Gives one result per pair of table and parent. The count is of broken keys, not rows: a row with
// two broken keys to the same parent counts twice. The column name table is quoted because it is
// an SQL keyword.
std::vector<TForeignKeyViolation> TDatabaseManager::CheckForeignKeys() {
    std::lock_guard lock(m_connection->Mutex());
    std::vector<TForeignKeyViolation> violations;
    Statement st(*m_connection, QStringLiteral("SELECT \"table\", parent, COUNT(*) FROM pragma_foreign_key_check "
                                               "GROUP BY \"table\", parent ORDER BY \"table\", parent"));
    while (st.Step()) violations.push_back({st.ColumnText(0), st.ColumnText(1), st.ColumnInt64(2)});
    return violations;
}

void TDatabaseManager::DestroyDatabase() {
    std::lock_guard lock(m_connection->Mutex());
    // Must precede the transaction, as SQLite ignores a change of foreign key enforcement inside
    // one. With enforcement on, dropping a table first deletes its rows, which could violate keys
    // in tables not yet dropped.
    ForeignKeysOffGuard keysOff(*m_connection);
    Transaction tx(*m_connection);
    for (const TClassMapping* map : m_mapping->Classes())
        m_connection->Execute(QStringLiteral("DROP TABLE IF EXISTS ") + QuoteIdentifier(map->Table()));
    tx.Commit();
}

}  // namespace orm
