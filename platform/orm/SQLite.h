#pragma once
// The SQLite connection under the object-relational layer: one database file, one
// recursive lock that every manager working on the connection takes, nested
// transactions (savepoints inside an open transaction), foreign-key enforcement
// switched on at open and off and on again on request, and prepared statements
// with bound parameters (SQL text is never built from values).

#include "platform/orm/Exceptions.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <mutex>

struct sqlite3;
struct sqlite3_stmt;

namespace orm {

class TSQLiteConnection;

// A prepared statement. Parameters are numbered from 1, result columns from 0.
class Statement {
public:
    Statement() = default;
    Statement(TSQLiteConnection& connection, const QString& sql);
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    bool IsPrepared() const { return m_stmt != nullptr; }
    const QString& Sql() const { return m_sql; }

    void BindNull(int index);
    void BindInt64(int index, int64_t value);
    void BindDouble(int index, double value);
    // The text must stay unchanged until the statement is reset or stepped to its end
    // (a long text is bound as a UTF-8 copy instead).
    void BindTextStatic(int index, const QString& value);
    void BindLatin1(int index, const char* text, int length);  // copied
    void BindBlob(int index, const QByteArray& value);          // copied

    // Runs to the next row: True with a row, False when done. Raises ESQLiteError.
    bool Step();
    // Runs a statement that returns no rows, then resets it.
    void Execute();
    // Makes the statement ready to run again and drops its bindings.
    void Reset();
    // Rows changed by the last Step of an insert, update or delete.
    int Changes() const;

    int ColumnCount() const;
    bool IsNull(int column) const;
    // The column holds text (not NULL, a number or a blob).
    bool IsText(int column) const;
    int64_t ColumnInt64(int column) const;
    double ColumnDouble(int column) const;
    QString ColumnText(int column) const;
    // The column's UTF-8 bytes and their length (valid until the next Step or Reset).
    const char* ColumnUtf8(int column, int& length) const;
    QByteArray ColumnBlob(int column) const;

private:
    [[noreturn]] void Fail(int rc) const;
    TSQLiteConnection* m_connection = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
    QString m_sql;
};

class TSQLiteConnection {
public:
    // Opens (creating when missing) the database file and switches foreign-key
    // enforcement on. Raises ESQLiteError when the file cannot be opened.
    explicit TSQLiteConnection(const QString& fileName);
    ~TSQLiteConnection();
    TSQLiteConnection(const TSQLiteConnection&) = delete;
    TSQLiteConnection& operator=(const TSQLiteConnection&) = delete;

    // The page size of new files: a project file's rows hold documents of megabytes,
    // and a row over fewer, larger pages is read and written with a fraction of the work.
    static constexpr int kPageSize = 65536;

    const QString& FileName() const { return m_fileName; }
    // The page size of the open file (an older file keeps the one it was made with).
    int PageSize();
    // Rewrites the file with pages of kPageSize bytes. Not inside a transaction;
    // raises ESQLiteError, the file then left as it was.
    void EnlargePages();
    sqlite3* Handle() const { return m_db; }
    // The one lock of the store: every manager operation on this connection holds it.
    std::recursive_mutex& Mutex() const { return m_mutex; }

    // Runs SQL without parameters (schema statements, pragmas).
    void Execute(const QString& sql);
    // The first column of the first row of a query without parameters, as text.
    QString QueryText(const QString& sql);

    // Why nothing can be written to the database file ("attempt to write a readonly
    // database" for a read-only file, "unable to open database file" when the folder
    // takes no journal), or empty text when it can: a write is tried inside a
    // transaction that is rolled back, so the file stays as it is. Errors of other
    // kinds (a damaged file) raise. Not inside a transaction.
    QString WriteProblem();

    // Foreign-key enforcement of this connection. Switching it off inside a
    // transaction raises (SQLite would ignore it); switching it on inside a
    // transaction takes effect when the outermost transaction ends.
    void DisableForeignKeys();
    void EnableForeignKeys();
    bool ForeignKeysEnabled() const;

    // Transactions, nested through savepoints. Use Transaction below.
    void BeginTransaction();
    // A transaction meant for reading: deferred (it takes the read lock with its first
    // read and keeps it, so what is read stays consistent, and writes nothing by
    // itself); inside an open transaction a savepoint as BeginTransaction. It ends
    // with CommitTransaction or RollbackTransaction.
    void BeginReadTransaction();
    // Rows inserted, updated or deleted through this connection since it opened: a
    // reader that keeps rows read earlier compares it to see whether they may have
    // changed.
    int64_t TotalChanges() const;
    void CommitTransaction();
    void RollbackTransaction() noexcept;
    bool InTransaction() const { return m_depth > 0; }

    [[noreturn]] void Fail(int rc, const QString& context) const;

private:
    void ApplyForeignKeys(bool on);
    QString m_fileName;
    sqlite3* m_db = nullptr;
    mutable std::recursive_mutex m_mutex;
    int m_depth = 0;
    bool m_foreignKeysWanted = true;
    bool m_foreignKeysOn = false;
};

// A transaction for the scope: rolled back unless committed.
class Transaction {
public:
    explicit Transaction(TSQLiteConnection& connection) : m_connection(connection) {
        m_connection.BeginTransaction();
    }
    ~Transaction() {
        if (!m_done) m_connection.RollbackTransaction();
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    // A failed commit has rolled the transaction back before the error goes on.
    void Commit() {
        m_connection.CommitTransaction();
        m_done = true;
    }

private:
    TSQLiteConnection& m_connection;
    bool m_done = false;
};

// Foreign keys off for the scope, switched on again when the scope ends, also when
// an error leaves it.
class ForeignKeysOffGuard {
public:
    explicit ForeignKeysOffGuard(TSQLiteConnection& connection) : m_connection(connection) {
        m_connection.DisableForeignKeys();
    }
    ~ForeignKeysOffGuard() { m_connection.EnableForeignKeys(); }
    ForeignKeysOffGuard(const ForeignKeysOffGuard&) = delete;
    ForeignKeysOffGuard& operator=(const ForeignKeysOffGuard&) = delete;

private:
    TSQLiteConnection& m_connection;
};

// Quotes an identifier for SQL ("name", inner quotes doubled).
QString QuoteIdentifier(const QString& name);

// SQLite's text for a result code ("file is not a database").
QString SQLiteErrorText(int code);
// The result code says the file is not a database or its pages cannot be read.
bool IsDamagedFileError(int code);

}  // namespace orm
