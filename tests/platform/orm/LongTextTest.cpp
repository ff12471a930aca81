// Long texts bound to statements are converted to UTF-8 before SQLite sees them; the
// bytes stored must be exactly those SQLite's own conversion stores, for every kind
// of text, and read back as the text that was bound.

#include "tests/platform/orm/support/OrmTestFixture.h"

#include <sqlite3.h>

namespace {

class LongTextTest : public OrmFixture {};

TEST_F(LongTextTest, StoredBytesAreThoseOfSQLitesOwnConversion) {
    connection->Execute(QStringLiteral("CREATE TABLE bound (t TEXT); CREATE TABLE reference (t TEXT)"));
    const QString ascii = QString(5000, QLatin1Char('a')) + QStringLiteral("\"\\\r\n\t");
    const struct {
        const char* name;
        QString text;
        bool readsBack;  // a lone surrogate has no UTF-8 form
    } cases[] = {
        {"short", QStringLiteral("short \u00e9"), true},
        {"long ASCII", ascii, true},
        {"long with Latin-1 and CJK", ascii + QStringLiteral("Gr\u00fc\u00dfe \u4e2d\u6587"), true},
        {"long with an emoji", ascii + QStringLiteral("\U0001F600 end"), true},
        {"long with a lone high surrogate", ascii + QChar(0xD83D) + QStringLiteral("x"), false},
        {"long with a lone low surrogate", QChar(0xDE00) + ascii, false},
        {"just at the length converted", QString(4096, QLatin1Char('z')), true},
        {"megabytes", QString(5 << 20, QLatin1Char('m')) + QStringLiteral("\u00e9"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        connection->Execute(QStringLiteral("DELETE FROM bound; DELETE FROM reference"));
        orm::Statement insert(*connection, QStringLiteral("INSERT INTO bound VALUES (?)"));
        insert.BindTextStatic(1, c.text);
        insert.Execute();
        // The reference: the text handed to SQLite as UTF-16.
        sqlite3_stmt* raw = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(connection->Handle(), "INSERT INTO reference VALUES (?)", -1, &raw, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_bind_text16(raw, 1, c.text.utf16(), int(c.text.size() * 2), SQLITE_STATIC), SQLITE_OK);
        EXPECT_EQ(sqlite3_step(raw), SQLITE_DONE);
        sqlite3_finalize(raw);

        EXPECT_EQ(Sql(QStringLiteral("SELECT (SELECT hex(t) FROM bound) = (SELECT hex(t) FROM reference)")),
                  QStringLiteral("1"));
        if (c.readsBack) {
            EXPECT_EQ(Sql(QStringLiteral("SELECT t FROM bound")), c.text);
        }
    }
}

}  // namespace

namespace {

// A new file is made with large pages; a file made before keeps the pages it has and
// is read and written as before.
TEST_F(LongTextTest, NewFilesHaveLargePagesAndOlderFilesKeepTheirs) {
    EXPECT_EQ(Sql(QStringLiteral("PRAGMA page_size")), QStringLiteral("65536"));

    const QString older = folder.File(QStringLiteral("older.sdb"));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(older.toUtf8().constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA page_size = 4096; CREATE TABLE t (v TEXT); INSERT INTO t VALUES ('kept')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    orm::TSQLiteConnection reopened(older);
    EXPECT_EQ(reopened.QueryText(QStringLiteral("PRAGMA page_size")), QStringLiteral("4096"));
    EXPECT_EQ(reopened.QueryText(QStringLiteral("SELECT v FROM t")), QStringLiteral("kept"));
    reopened.Execute(QStringLiteral("INSERT INTO t VALUES ('added')"));
    EXPECT_EQ(reopened.QueryText(QStringLiteral("SELECT COUNT(*) FROM t")), QStringLiteral("2"));
}

}  // namespace
