#include "platform/orm/SQLite.h"

#include "platform/rtl/LargeBlocks.h"
#include "platform/rtl/MainThread.h"

#include <QFile>
#include <QStringEncoder>
#include <algorithm>
#include <sqlite3.h>

namespace orm {

QString QuoteIdentifier(const QString& name) {
    QString result;
    result.reserve(name.size() + 2);
    result += QLatin1Char('"');
    for (QChar c : name) {
        if (c == QLatin1Char('"')) result += QLatin1Char('"');
        result += c;
    }
    result += QLatin1Char('"');
    return result;
}

QString SQLiteErrorText(int code) { return QString::fromUtf8(sqlite3_errstr(code)); }

bool IsDamagedFileError(int code) {
    const int primary = code & 0xFF;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// ---- Statement -----------------------------------------------------------------------

Statement::Statement(TSQLiteConnection& connection, const QString& sql) : m_connection(&connection), m_sql(sql) {
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_prepare_v3(connection.Handle(), utf8.constData(), int(utf8.size()),
                                      SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        m_stmt = nullptr;
        connection.Fail(rc, sql);
    }
}

Statement::Statement(Statement&& other) noexcept
    : m_connection(other.m_connection), m_stmt(other.m_stmt), m_sql(std::move(other.m_sql)) {
    other.m_stmt = nullptr;
}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        if (m_stmt) sqlite3_finalize(m_stmt);
        m_connection = other.m_connection;
        m_stmt = other.m_stmt;
        m_sql = std::move(other.m_sql);
        other.m_stmt = nullptr;
    }
    return *this;
}

Statement::~Statement() {
    if (m_stmt) sqlite3_finalize(m_stmt);
}

void Statement::Fail(int rc) const { m_connection->Fail(rc, m_sql); }

void Statement::BindNull(int index) {
    if (int rc = sqlite3_bind_null(m_stmt, index)) Fail(rc);
}

void Statement::BindInt64(int index, int64_t value) {
    if (int rc = sqlite3_bind_int64(m_stmt, index, value)) Fail(rc);
}

void Statement::BindDouble(int index, double value) {
    if (int rc = sqlite3_bind_double(m_stmt, index, value)) Fail(rc);
}

namespace {

// From this length a text is turned into UTF-8 here before it is bound: the database
// is UTF-8, and SQLite converts UTF-16 one unit at a time, which costs tens of
// milliseconds on a text of megabytes; Qt's conversion takes plain ASCII in blocks.
constexpr qsizetype kConvertedTextUnits = 4096;

// The length of the text in UTF-8, or -1 when it holds a surrogate. One pass over
// the units, without branches, so that it runs at the speed of memory.
qsizetype Utf8LengthWithoutSurrogates(const char16_t* units, qsizetype count) {
    qsizetype bytes = 0;
    bool surrogate = false;
    for (qsizetype i = 0; i < count; ++i) {
        const char16_t c = units[i];
        bytes += 1 + (c >= 0x80) + (c >= 0x800);
        surrogate |= (c & 0xF800) == 0xD800;
    }
    return surrogate ? -1 : bytes;
}

}  // namespace

void Statement::BindTextStatic(int index, const QString& value) {
    const auto* units = reinterpret_cast<const char16_t*>(value.utf16());
    // A text holding surrogates stays with SQLite's conversion: the two convert a
    // lone surrogate differently, and stored bytes have always followed SQLite's.
    // The bytes take a block of their exact length, which the block allocator can
    // serve from the memory of an earlier text of about the same length.
    const qsizetype utf8Length = value.size() >= kConvertedTextUnits ? Utf8LengthWithoutSurrogates(units, value.size()) : -1;
    if (utf8Length >= 0) {
        QStringEncoder toUtf8(QStringEncoder::Utf8);
        auto* bytes = static_cast<char*>(rtl::AllocateBlock(size_t(std::max<qsizetype>(utf8Length, 1))));
        if (!bytes) Fail(SQLITE_NOMEM);
        const char* end = toUtf8.appendToBuffer(bytes, value);
        // SQLite frees the bytes, also when the binding fails.
        if (int rc = sqlite3_bind_text64(m_stmt, index, bytes, sqlite3_uint64(end - bytes), rtl::FreeBlock, SQLITE_UTF8))
            Fail(rc);
        return;
    }
    // An empty QString may have no data pointer; SQLite reads a null pointer as NULL.
    const void* data = value.isEmpty() ? static_cast<const void*>(u"") : static_cast<const void*>(units);
    if (int rc = sqlite3_bind_text16(m_stmt, index, data, int(value.size() * 2), SQLITE_STATIC)) Fail(rc);
}

void Statement::BindLatin1(int index, const char* text, int length) {
    if (int rc = sqlite3_bind_text(m_stmt, index, text, length, SQLITE_TRANSIENT)) Fail(rc);
}

void Statement::BindBlob(int index, const QByteArray& value) {
    const int rc = value.isEmpty() ? sqlite3_bind_zeroblob(m_stmt, index, 0)
                                   : sqlite3_bind_blob(m_stmt, index, value.constData(), int(value.size()),
                                                       SQLITE_TRANSIENT);
    if (rc) Fail(rc);
}

bool Statement::Step() {
    // Many rows read or written on the main thread while the program starts: the
    // windows repaint meanwhile.
    rtl::MainThread::Breathe();
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    sqlite3_reset(m_stmt);
    Fail(rc);
}

void Statement::Execute() {
    while (Step()) {
    }
    sqlite3_reset(m_stmt);
}

void Statement::Reset() {
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

int Statement::Changes() const { return sqlite3_changes(m_connection->Handle()); }

int Statement::ColumnCount() const { return sqlite3_column_count(m_stmt); }

bool Statement::IsNull(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }

bool Statement::IsText(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_TEXT; }

int64_t Statement::ColumnInt64(int column) const { return sqlite3_column_int64(m_stmt, column); }

double Statement::ColumnDouble(int column) const { return sqlite3_column_double(m_stmt, column); }

QString Statement::ColumnText(int column) const {
    int length = 0;
    const char* text = ColumnUtf8(column, length);
    return QString::fromUtf8(text, length);
}

const char* Statement::ColumnUtf8(int column, int& length) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    length = sqlite3_column_bytes(m_stmt, column);
    return text ? text : "";
}

QByteArray Statement::ColumnBlob(int column) const {
    const void* data = sqlite3_column_blob(m_stmt, column);
    const int length = sqlite3_column_bytes(m_stmt, column);
    return data ? QByteArray(static_cast<const char*>(data), length) : QByteArray();
}

// ---- Connection ----------------------------------------------------------------------

namespace {

// SQLite's memory comes through the block allocator, so that the record of a long row
// (megabytes, built afresh for every write of it) takes memory kept from the last one.
int BlockInit(void*) { return SQLITE_OK; }
void BlockShutdown(void*) {}
void* BlockMalloc(int bytes) { return bytes > 0 ? rtl::AllocateBlock(size_t(bytes)) : nullptr; }
void BlockFree(void* block) { rtl::FreeBlock(block); }
void* BlockRealloc(void* block, int bytes) { return bytes > 0 ? rtl::ResizeBlock(block, size_t(bytes)) : nullptr; }
int BlockSizeOf(void* block) { return int(rtl::BlockSize(block)); }
int BlockRoundup(int bytes) { return (bytes + 7) & ~7; }

void UseBlockAllocator() {
    static std::once_flag once;
    std::call_once(once, [] {
        static const sqlite3_mem_methods methods = {BlockMalloc, BlockFree,    BlockRealloc, BlockSizeOf,
                                                    BlockRoundup, BlockInit, BlockShutdown, nullptr};
        // Refused once SQLite has started (another user of the library opened a file
        // first): SQLite then keeps its own allocator, which works the same.
        sqlite3_config(SQLITE_CONFIG_MALLOC, &methods);
    });
}

}  // namespace

TSQLiteConnection::TSQLiteConnection(const QString& fileName) : m_fileName(fileName) {
    UseBlockAllocator();
    const QByteArray path = QFile::encodeName(fileName);
    const int rc = sqlite3_open_v2(path.constData(), &m_db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = QStringLiteral("Cannot open database %1: %2")
                                    .arg(fileName, m_db ? QString::fromUtf8(sqlite3_errmsg(m_db))
                                                        : QString::fromUtf8(sqlite3_errstr(rc)));
        if (m_db) sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw ESQLiteError(message, rc);
    }
    sqlite3_extended_result_codes(m_db, 1);
    // Another process may hold the file for a moment (a backup, a second start).
    sqlite3_busy_timeout(m_db, 5000);
    // A new file is made with large pages; an existing file keeps its page size.
    sqlite3_exec(m_db, ("PRAGMA page_size = " + QByteArray::number(kPageSize)).constData(), nullptr, nullptr, nullptr);
    // The rollback journal stays between transactions, its header cleared at each
    // commit, instead of being made and deleted every time (a file made and removed
    // costs the file system as much as the commit's own syncs); what it keeps beyond
    // 16 MB is cut off. Commits are as durable as before.
    sqlite3_exec(m_db, "PRAGMA journal_mode = PERSIST; PRAGMA journal_size_limit = 16777216", nullptr, nullptr,
                 nullptr);
    // A page cache of 8 MB (128 pages) rather than 2: a save of thousands of rows has
    // its dirty pages written out before the commit when the cache is full, each time
    // syncing the journal first (a removal from 1,000 areas: 21 syncs with 2 MB, 11
    // with 8); a larger cache costs fresh memory for the pages it grows by.
    sqlite3_exec(m_db, "PRAGMA cache_size = -8192", nullptr, nullptr, nullptr);
    ApplyForeignKeys(true);
}

TSQLiteConnection::~TSQLiteConnection() {
    if (m_db) sqlite3_close_v2(m_db);
}

void TSQLiteConnection::Fail(int rc, const QString& context) const {
    const QString message = QStringLiteral("SQLite error %1: %2 [%3]")
                                .arg(rc)
                                .arg(QString::fromUtf8(sqlite3_errmsg(m_db)), context);
    throw ESQLiteError(message, rc);
}

void TSQLiteConnection::Execute(const QString& sql) {
    std::lock_guard lock(m_mutex);
    const QByteArray utf8 = sql.toUtf8();
    char* error = nullptr;
    const int rc = sqlite3_exec(m_db, utf8.constData(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const QString text = error ? QString::fromUtf8(error) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(error);
        throw ESQLiteError(QStringLiteral("SQLite error %1: %2 [%3]").arg(rc).arg(text, sql), rc);
    }
}

int TSQLiteConnection::PageSize() { return QueryText(QStringLiteral("PRAGMA page_size")).toInt(); }

void TSQLiteConnection::EnlargePages() {
    std::lock_guard lock(m_mutex);
    if (m_depth > 0) throw EOrmException(QStringLiteral("The pages cannot be enlarged inside a transaction"));
    Execute(QStringLiteral("PRAGMA page_size = %1").arg(kPageSize));
    Execute(QStringLiteral("VACUUM"));
}

QString TSQLiteConnection::QueryText(const QString& sql) {
    std::lock_guard lock(m_mutex);
    Statement statement(*this, sql);
    return statement.Step() ? statement.ColumnText(0) : QString();
}

QString TSQLiteConnection::WriteProblem() {
    std::lock_guard lock(m_mutex);
    if (m_depth > 0) throw EOrmException(QStringLiteral("The write check cannot run inside a transaction"));
    // Writing the header's user version, unchanged, needs the write lock and a journal.
    const QString version = QString::number(QueryText(QStringLiteral("PRAGMA user_version")).toLongLong());
    try {
        Transaction tx(*this);
        Execute(QStringLiteral("PRAGMA user_version = ") + version);
    } catch (const ESQLiteError& e) {
        switch (e.Code() & 0xFF) {
        case SQLITE_READONLY:
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
        case SQLITE_AUTH: return SQLiteErrorText(e.Code());
        default: throw;
        }
    }
    return QString();
}

void TSQLiteConnection::ApplyForeignKeys(bool on) {
    Execute(on ? QStringLiteral("PRAGMA foreign_keys = ON") : QStringLiteral("PRAGMA foreign_keys = OFF"));
    m_foreignKeysOn = on;
}

void TSQLiteConnection::DisableForeignKeys() {
    std::lock_guard lock(m_mutex);
    if (m_depth > 0)
        throw EOrmException(QStringLiteral("Foreign keys cannot be switched off inside a transaction"));
    m_foreignKeysWanted = false;
    ApplyForeignKeys(false);
}

void TSQLiteConnection::EnableForeignKeys() {
    std::lock_guard lock(m_mutex);
    m_foreignKeysWanted = true;
    if (m_depth == 0 && !m_foreignKeysOn) ApplyForeignKeys(true);
}

bool TSQLiteConnection::ForeignKeysEnabled() const {
    std::lock_guard lock(m_mutex);
    return m_foreignKeysOn;
}

void TSQLiteConnection::BeginTransaction() {
    std::lock_guard lock(m_mutex);
    Execute(m_depth == 0 ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("SAVEPOINT sp%1").arg(m_depth));
    ++m_depth;
}

void TSQLiteConnection::BeginReadTransaction() {
    std::lock_guard lock(m_mutex);
    Execute(m_depth == 0 ? QStringLiteral("BEGIN DEFERRED") : QStringLiteral("SAVEPOINT sp%1").arg(m_depth));
    ++m_depth;
}

int64_t TSQLiteConnection::TotalChanges() const {
    std::lock_guard lock(m_mutex);
    return sqlite3_total_changes64(m_db);
}

void TSQLiteConnection::CommitTransaction() {
    std::lock_guard lock(m_mutex);
    if (m_depth == 0) throw EOrmException(QStringLiteral("No transaction to commit"));
    if (m_depth > 1) {
        // On failure the savepoint stays open for the caller's rollback.
        Execute(QStringLiteral("RELEASE sp%1").arg(m_depth - 1));
        --m_depth;
        return;
    }
    try {
        // Deferred foreign keys are checked here; a failed COMMIT leaves the
        // transaction open, so it is rolled back before the error goes on.
        Execute(QStringLiteral("COMMIT"));
    } catch (...) {
        RollbackTransaction();
        throw;
    }
    m_depth = 0;
    if (m_foreignKeysWanted && !m_foreignKeysOn) ApplyForeignKeys(true);
}

void TSQLiteConnection::RollbackTransaction() noexcept {
    std::lock_guard lock(m_mutex);
    if (m_depth == 0) return;
    if (m_depth > 1) {
        const QByteArray name = QByteArray("sp") + QByteArray::number(m_depth - 1);
        sqlite3_exec(m_db, ("ROLLBACK TO " + name + "; RELEASE " + name).constData(), nullptr, nullptr, nullptr);
        --m_depth;
        return;
    }
    // Fails only when SQLite already rolled back on its own (after some I/O errors).
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    m_depth = 0;
    if (m_foreignKeysWanted && !m_foreignKeysOn) {
        sqlite3_exec(m_db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
        m_foreignKeysOn = true;
    }
}

}  // namespace orm
