// The schema the mapping gives: table and column names (by the naming rule or
// explicit), column types and null rules, keys and indexes; validation of a stored
// schema against the mapping and its update in place.

#include "tests/platform/orm/support/OrmTestFixture.h"

#include "platform/orm/Mapping.h"

#include <QSet>

namespace {

struct ColumnInfo {
    QString type;
    bool notNull = false;
    // Holds the default as SQL text, the way SQLite reports it: an empty text default is the two
    // characters '' and a column without a default leaves this string null.
    QString defaultValue;
    bool primaryKey = false;
};

class SchemaTest : public OrmFixture {
protected:
    QHash<QString, ColumnInfo> Columns(const QString& table) {
        QHash<QString, ColumnInfo> columns;
        orm::Statement st(*connection, QStringLiteral("PRAGMA table_info(\"%1\")").arg(table));
        // The result columns of table_info are 0 position, 1 name, 2 type, 3 not-null flag, 4
        // default, 5 place in the primary key. Place counts from 1 and is 0 outside the key, hence
        // the test against zero.
        while (st.Step())
            columns.insert(st.ColumnText(1), {st.ColumnText(2), st.ColumnInt64(3) != 0,
                                              st.IsNull(4) ? QString() : st.ColumnText(4), st.ColumnInt64(5) != 0});
        return columns;
    }
    // column -> referenced table
    QHash<QString, QString> ForeignKeys(const QString& table) {
        QHash<QString, QString> keys;
        // In foreign_key_list, result column 2 is the referenced table and 3 is the referring
        // column of this table, so the key of the map comes from the later one.
        orm::Statement st(*connection, QStringLiteral("PRAGMA foreign_key_list(\"%1\")").arg(table));
        while (st.Step()) keys.insert(st.ColumnText(3), st.ColumnText(2));
        return keys;
    }
    QSet<QString> Tables() {
        QSet<QString> tables;
        // SQLite lists its own tables here too, for example sqlite_sequence, so a test that
        // compares the whole set also requires that none of those exist.
        orm::Statement st(*connection, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
        while (st.Step()) tables.insert(st.ColumnText(0));
        return tables;
    }
};

TEST_F(SchemaTest, TablesAndColumnsAreNamedByTheRuleOrExplicitly) {
    struct Case {
        const char* table;
        const char* column;
        const char* type;
        bool notNull;
        const char* defaultValue;  // null: none
        bool primaryKey;
    };
    // Each row is one column as SQLite must report it. For example, COUNT in ORM_FILE has to be
    // INTEGER, not null, default 0 and outside the key, while OPT_COUNT has the same type but
    // allows null and has no default.
    const Case cases[] = {
        // The naming rule's examples.
        {"IBF_AREA_ITEM", "IBF_AreaItem_ID", "CHAR(38)", true, nullptr, true},
        {"IBF_AREA_ITEM", "AREA_ITEM_HASH_ID", "VARCHAR(100)", true, "''", false},
        {"IBF_AREA_ITEM", "SEXPRESSIONS_1", "VARCHAR(100)", false, nullptr, false},
        {"IBF_AREA_ITEM", "S100_12", "VARCHAR(100)", false, nullptr, false},
        {"IBF_AREA_ITEM", "DEFAULT_OPERATING_SCHEDULE_IN_PEAK", "REAL", false, nullptr, false},
        {"IBF_AREA_ITEM", "IBF_AreaItem_Area_ID", "CHAR(38)", false, nullptr, false},
        // Value kinds.
        {"ORM_FILE", "OrmFile_ID", "CHAR(38)", true, nullptr, true},
        {"ORM_FILE", "TITLE", "VARCHAR(100)", true, "''", false},
        {"ORM_FILE", "NOTES", "VARCHAR(100)", false, nullptr, false},
        {"ORM_FILE", "COUNT", "INTEGER", true, "0", false},
        {"ORM_FILE", "OPT_COUNT", "INTEGER", false, nullptr, false},
        {"ORM_FILE", "BIG", "INTEGER", true, "0", false},
        {"ORM_FILE", "RATIO", "REAL", true, "0", false},
        {"ORM_FILE", "FLAG", "INTEGER", true, "0", false},
        {"ORM_FILE", "OPT_FLAG", "INTEGER", false, nullptr, false},
        {"ORM_FILE", "STAMP", "REAL", true, "0", false},
        {"ORM_FILE", "KEY", "CHAR(38)", true, "'{00000000-0000-0000-0000-000000000000}'", false},
        {"ORM_FILE", "OPT_KEY", "CHAR(38)", false, nullptr, false},
        {"ORM_FILE", "PRICE", "INTEGER", true, "0", false},
        {"ORM_FILE", "LETTER", "CHAR(1)", true, "''", false},
        {"ORM_FILE", "BLOB", "BLOB", true, "x''", false},
        {"ORM_FILE", "STATE", "INTEGER", true, "0", false},
        {"ORM_FILE", "SHAPE", "VARCHAR(100)", true, "'shCircle'", false},
        {"ORM_FILE", "WIDE_TEXT", "TEXT", true, "''", false},
        {"ORM_FILE", "LAST_MODIFIED_DATE", "REAL", true, "0", false},
        // Join columns: explicit, by the generator's rule, and list columns in the child.
        {"ORM_FILE", "OrmFile_Info_ID", "CHAR(38)", false, nullptr, false},
        {"ORM_FILE", "OrmFile_Building_ID", "CHAR(38)", false, nullptr, false},
        {"ORM_FILE", "LIST_OrmUser_TransferFiles_ID", "CHAR(38)", false, nullptr, false},
        {"ORM_REQUEST", "LIST_OrmUser_Requests_ID", "CHAR(38)", false, nullptr, false},
        {"ORM_FILE_STATE", "LIST_KO_FileState_States_ID", "CHAR(38)", false, nullptr, false},
        // A subclass's table holds the inherited columns, the identifier's included.
        {"ORM_USER", "OrmUserBase_ID", "CHAR(38)", true, nullptr, true},
        {"ORM_USER", "LOGIN", "VARCHAR(100)", true, "''", false},
        {"ORM_USER", "OrmUser_Organization_ID", "CHAR(38)", false, nullptr, false},
    };
    for (const Case& c : cases) {
        const auto columns = Columns(QString::fromLatin1(c.table));
        SCOPED_TRACE(std::string(c.table) + "." + c.column);
        // Stops at a missing column, because value() below would return an empty ColumnInfo and
        // add failures that hide the real cause.
        ASSERT_TRUE(columns.contains(QString::fromLatin1(c.column)));
        const ColumnInfo info = columns.value(QString::fromLatin1(c.column));
        EXPECT_EQ(info.type, QString::fromLatin1(c.type));
        EXPECT_EQ(info.notNull, c.notNull);
        // Qt treats a null and an empty QString as equal, yet "no default" and "empty text
        // default" stay distinct here, since the latter arrives as two quote characters.
        EXPECT_EQ(info.defaultValue, c.defaultValue ? QString::fromLatin1(c.defaultValue) : QString());
        EXPECT_EQ(info.primaryKey, c.primaryKey);
    }
    // Transient fields, lists and classes without identifier have no column or table.
    EXPECT_FALSE(Columns(QStringLiteral("ORM_FILE")).contains(QStringLiteral("SCRATCH")));
    EXPECT_FALSE(Columns(QStringLiteral("ORM_FILE")).contains(QStringLiteral("AREAS")));
    EXPECT_FALSE(Tables().contains(QStringLiteral("ORM_NO_IDENTIFIER")));
    // The cases above name six columns of this table, so the count proves that the mapping adds no
    // further one.
    EXPECT_EQ(Columns(QStringLiteral("IBF_AREA_ITEM")).size(), 6);
}

TEST_F(SchemaTest, ForeignKeysAreDeferredAndJoinColumnsIndexed) {
    struct Case {
        const char* table;
        const char* column;
        const char* references;
    };
    const Case cases[] = {
        {"IBF_AREA_ITEM", "IBF_AreaItem_Area_ID", "ORM_AREA"},
        {"ORM_AREA", "OrmArea_File_ID", "ORM_FILE"},
        {"ORM_FILE", "OrmFile_Info_ID", "ORM_INFO"},
        {"ORM_FILE", "LIST_OrmUser_TransferFiles_ID", "ORM_USER"},
        {"ORM_USER", "OrmUser_Organization_ID", "ORM_ORGANIZATION"},
        {"ORM_FILE_STATE", "LIST_KO_FileState_States_ID", "ORM_SETTINGS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + "." + c.column);
        // A column without a foreign key gives an empty string from value(), which differs from
        // every expected table name and so fails without ending the loop.
        EXPECT_EQ(ForeignKeys(QString::fromLatin1(c.table)).value(QString::fromLatin1(c.column)),
                  QString::fromLatin1(c.references));
        // Looks for an index whose first column (seqno 0) is the join column. An index that has it
        // in a later place would not serve a lookup by that column alone, so it does not count.
        const QString index = Sql(QStringLiteral("SELECT name FROM pragma_index_list('%1') AS l "
                                                 "WHERE (SELECT name FROM pragma_index_info(l.name) WHERE seqno = 0) = '%2'")
                                      .arg(QString::fromLatin1(c.table), QString::fromLatin1(c.column)));
        EXPECT_FALSE(index.isEmpty());
    }
    const QString sql = Sql(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'ORM_AREA'"));
    EXPECT_TRUE(sql.contains(QStringLiteral("DEFERRABLE INITIALLY DEFERRED"))) << sql.toStdString();
    EXPECT_TRUE(connection->ForeignKeysEnabled());
    // Asks SQLite directly as well, so the connection's own answer cannot differ unnoticed from
    // the setting that is in force.
    EXPECT_EQ(Sql(QStringLiteral("PRAGMA foreign_keys")), QStringLiteral("1"));
}

TEST_F(SchemaTest, FreshSchemaValidatesWithoutDifferences) {
    const orm::TSchemaValidation v = orm::TDatabaseManager(connection).ValidateDatabase();
    EXPECT_FALSE(v.HasDifferences()) << v.errors.join(u'\n').toStdString() << v.warnings.join(u'\n').toStdString()
                                     << v.actions.join(u'\n').toStdString();
    // Building again leaves tables and rows alone.
    connection->Execute(QStringLiteral("INSERT INTO ORM_INFO (OrmInfo_ID, CAPTION) VALUES ('{6F9619FF-8B86-D011-B42D-00C04FC964FF}', 'kept')"));
    // The row inserted above is the evidence: a build that dropped and recreated the table would
    // leave a count of 0.
    orm::TDatabaseManager(connection).BuildDatabase();
    EXPECT_EQ(Count(QStringLiteral("ORM_INFO")), 1);
}

// An older database: the update adds what is missing and keeps every row.
TEST_F(SchemaTest, UpdateAddsMissingTablesColumnsAndIndexesAndKeepsRows) {
    connection->Execute(QStringLiteral("ALTER TABLE ORM_INFO DROP COLUMN CAPTION"));
    // Inserted while CAPTION is gone, so the row has no caption of its own and must later take the
    // default of the column that the update adds.
    connection->Execute(QStringLiteral("INSERT INTO ORM_INFO (OrmInfo_ID) VALUES ('{6F9619FF-8B86-D011-B42D-00C04FC964FF}')"));
    connection->Execute(QStringLiteral("DROP TABLE ORM_REQUEST"));
    // The index goes before its column, because SQLite refuses to drop a column that an index
    // still names.
    connection->Execute(QStringLiteral("DROP INDEX \"IX_ORM_AREA_OrmArea_File_ID\""));
    // A join column that exists without its foreign key: SQLite cannot add one.
    connection->Execute(QStringLiteral("ALTER TABLE ORM_AREA DROP COLUMN OrmArea_File_ID"));
    connection->Execute(QStringLiteral("ALTER TABLE ORM_AREA ADD COLUMN OrmArea_File_ID CHAR(38) NULL"));

    orm::TDatabaseManager db(connection);
    // Validation only reports. The result is kept as the plan with which the update and the second
    // validation are compared.
    const orm::TSchemaValidation v = db.ValidateDatabase();
    EXPECT_TRUE(v.errors.isEmpty()) << v.errors.join(u'\n').toStdString();
    // In the mapping's class order.
    EXPECT_EQ(v.actions.join(u'|').toStdString(),
              "Create index IX_ORM_AREA_OrmArea_File_ID|Create column ORM_INFO.CAPTION|Create table ORM_REQUEST");
    // The lost foreign key is a warning and not an action, although the index on the same column
    // can be created and is listed among the actions.
    EXPECT_EQ(v.warnings.join(u'|').toStdString(),
              "Column ORM_AREA.OrmArea_File_ID has no foreign key to ORM_FILE; SQLite cannot add one to an existing table");

    const orm::TSchemaValidation done = db.UpdateDatabase();
    // The update must report the same steps, in the same order, as the validation announced.
    EXPECT_EQ(done.actions.join(u'|'), v.actions.join(u'|'));
    const orm::TSchemaValidation after = db.ValidateDatabase();
    EXPECT_TRUE(after.actions.isEmpty()) << after.actions.join(u'\n').toStdString();
    // The warning outlives the update, since nothing in it can restore the key; only the list of
    // actions becomes empty.
    EXPECT_EQ(after.warnings.join(u'|'), v.warnings.join(u'|'));
    EXPECT_EQ(Count(QStringLiteral("ORM_INFO")), 1);
    // The kept row reads with the new column's default.
    auto* info = manager->Find<TOrmInfo>(rtl::TGUID::FromString(QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}")));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->Caption(), QString());
}

TEST_F(SchemaTest, ValidationReportsWhatCannotBeRepaired) {
    struct Case {
        const char* setup;
        const char* error;
        bool blocksRows;  // the table is listed as one that rows cannot be inserted into
    };
    // The three tables differ in whether a row can still be inserted. An unmapped NOT NULL column
    // without a default prevents it, and so does a missing identifier column; an identifier that
    // is merely not the primary key is an error but does not block rows.
    const Case cases[] = {
        {"CREATE TABLE ORM_ORGANIZATION (OrmOrganization_ID CHAR(38) NOT NULL PRIMARY KEY, NAME VARCHAR(100) NOT NULL DEFAULT '', EXTRA TEXT NOT NULL)",
         "Column ORM_ORGANIZATION.EXTRA is not mapped and requires a value: rows cannot be inserted", true},
        {"CREATE TABLE ORM_ORGANIZATION (OrmOrganization_ID CHAR(38), NAME VARCHAR(100) NOT NULL DEFAULT '')",
         "Column ORM_ORGANIZATION.OrmOrganization_ID is not the primary key of ORM_ORGANIZATION", false},
        {"CREATE TABLE ORM_ORGANIZATION (NAME VARCHAR(100) NOT NULL DEFAULT '')",
         "Table ORM_ORGANIZATION has no identifier column OrmOrganization_ID", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setup);
        {
            // With enforcement on, DROP TABLE first deletes the rows and checks the keys that
            // refer to them, and ORM_USER refers to this table. The inner scope ends the guard
            // before the replacement is created and validated.
            orm::ForeignKeysOffGuard off(*connection);
            connection->Execute(QStringLiteral("DROP TABLE ORM_ORGANIZATION"));
        }
        connection->Execute(QString::fromLatin1(c.setup));
        const orm::TSchemaValidation v = orm::TDatabaseManager(connection).ValidateDatabase();
        // Only membership is checked, as a damaged table may give further errors beside the
        // expected one.
        EXPECT_TRUE(v.errors.contains(QString::fromLatin1(c.error))) << v.errors.join(u'\n').toStdString();
        if (c.blocksRows) {
            // Asserted before element 0 is read, which would be out of bounds in an empty list.
            ASSERT_EQ(v.blockedTables.size(), 1u);
            EXPECT_EQ(v.blockedTables[0].table, QStringLiteral("ORM_ORGANIZATION"));
            EXPECT_EQ(v.blockedTables[0].reasons, QStringList{QString::fromLatin1(c.error)});
        } else {
            EXPECT_TRUE(v.blockedTables.empty());
        }
    }
}

// Rows whose parent row is gone are counted per table and parent, and left as they are.
TEST_F(SchemaTest, ForeignKeyCheckCountsRowsThatReferToMissingRows) {
    orm::TDatabaseManager db(connection);
    EXPECT_TRUE(db.CheckForeignKeys().empty());
    {
        // A deferred key is still checked when the statement commits, so these orphan rows can
        // only be stored while enforcement is off.
        orm::ForeignKeysOffGuard off(*connection);
        connection->Execute(QStringLiteral("INSERT INTO ORM_AREA (OrmArea_ID, OrmArea_File_ID) VALUES "
                                           "('{00000000-0000-0000-0000-000000000001}', '{00000000-0000-0000-0000-0000000000F1}'), "
                                           "('{00000000-0000-0000-0000-000000000002}', '{00000000-0000-0000-0000-0000000000F1}'), "
                                           "('{00000000-0000-0000-0000-000000000003}', NULL)"));
    }
    const std::vector<orm::TForeignKeyViolation> found = db.CheckForeignKeys();
    // Two rows name the same missing file and form one entry with a count of 2. The third row has
    // NULL, which refers to nothing and is no violation.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].table, QStringLiteral("ORM_AREA"));
    EXPECT_EQ(found[0].parent, QStringLiteral("ORM_FILE"));
    EXPECT_EQ(found[0].rows, 2);
    EXPECT_EQ(Count(QStringLiteral("ORM_AREA")), 3);
}

// The write check changes nothing, and refuses to run inside a transaction.
TEST_F(SchemaTest, WriteCheckLeavesTheFileAsItIs) {
    // A marker kept in the database header: reading 7 again afterwards shows that the check did
    // not leave a changed value behind.
    connection->Execute(QStringLiteral("PRAGMA user_version = 7"));
    EXPECT_EQ(connection->WriteProblem(), QString());
    EXPECT_EQ(connection->QueryText(QStringLiteral("PRAGMA user_version")), QStringLiteral("7"));
    // The check must also end whatever transaction it used, or later work on this connection would
    // run inside it.
    EXPECT_FALSE(connection->InTransaction());
    orm::Transaction tx(*connection);
    EXPECT_THROW(connection->WriteProblem(), orm::EOrmException);
}

TEST_F(SchemaTest, DestroyDropsEveryMappedTable) {
    // A table that the mapping does not know, to show that only mapped tables are dropped.
    connection->Execute(QStringLiteral("CREATE TABLE OTHER (X INTEGER)"));
    orm::TDatabaseManager(connection).DestroyDatabase();
    EXPECT_EQ(Tables(), QSet<QString>{QStringLiteral("OTHER")});
    // Enforcement has to be on again after the drop, whatever the manager did with it meanwhile.
    EXPECT_TRUE(connection->ForeignKeysEnabled());
}

}  // namespace
