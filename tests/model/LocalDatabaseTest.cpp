// The local database: start-up with its log lines (first start, unchanged start,
// older schema updated in place), the check of damaged stores, the whole entity
// mapping building and validating cleanly, the object manager's change detection
// and identifier-keeping save, and the clearing operations with the library-class
// rule.

#include "model/LocalDatabase.h"
#include "model/ModelRegistration.h"
#include "model/ProgramLibrary.h"
#include "model/ReflectionHelpers.h"
#include "platform/log/Log.h"
#include "platform/orm/Exceptions.h"
#include "platform/rtl/Files.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"
#include "tests_model/LocalDatabaseTest.h"
#include "tests_model/ModelTestRegistration.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <mutex>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Each test starts with its own temporary documents folder, an empty log capture and no open
// database: a test calls Open() itself, and may call it again to play a restart on the same file.
// The helpers that go through db (Sql, Count, Saved) need an open database.
class LocalDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterModelTestTypes();
    }
    // Runs before the members are destroyed, so the database closes while its folder and the log
    // capture still exist.
    void TearDown() override {
        db.reset();
    }
    // Opens the database, returning the information lines logged meanwhile.
    QStringList Open() {
        // The previous database is closed before the new one opens the same file. The lines
        // captured until then are dropped, so the returned list holds only what the constructor
        // logged. On the first call there is nothing to close.
        db.reset();
        TakeLines();
        db = std::make_unique<TLocalDatabase>();
        return TakeLines();
    }
    // Reading empties the capture, so each call returns only the lines since the one before. Tests
    // also call it just to discard what their setup logged.
    QStringList TakeLines() {
        const QStringList lines = log.InfoMessages();
        log.Clear();
        return lines;
    }
    QString TavoPath() const { return docs.Path() + QStringLiteral("/TAVO"); }
    QString FilePath() const { return TavoPath() + QStringLiteral("/KelvaneOne.sdb"); }
    // Hides the free Sql(file, sql) below inside the fixture's tests, which is why a test that
    // wants that one writes ::Sql.
    QString Sql(const QString& sql) { return db->SQLiteAdapter()->QueryText(sql); }
    // Counts with SQL and not through the object manager, so the result is what the store holds,
    // whatever objects are loaded.
    int64_t Count(const QString& table) { return Sql(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table)).toLongLong(); }
    // Returns null for a name that no registered type has; callers that depend on the class check
    // for that first.
    static const meta::ClassInfo* Class(const char* name) {
        const meta::TypeInfo* t = meta::FindTypeBySimpleName(QString::fromLatin1(name));
        return t ? t->AsClass() : nullptr;
    }
    // After a successful save the manager owns the object, so tests pass a plain new and do not
    // delete it. The pointer must not be used once the manager is cleared or the database closed.
    template <class T>
    T* Saved(T* obj) {
        db->ObjectManager()->Save(obj);
        return obj;
    }

    // Members are destroyed in reverse order, so db has to stay last: it uses the folder and logs
    // into the capture.
    testsupport::TempDocuments docs;
    testsupport::LogCapture log;
    std::unique_ptr<TLocalDatabase> db;
};

// ---- start-up ---------------------------------------------------------------------------

TEST_F(LocalDatabaseTest, FirstStartBuildsTheWholeMappingAndLogsItsSteps) {
    ASSERT_FALSE(QDir(TavoPath()).exists());
    const QStringList first = Open();
    EXPECT_EQ(first, (QStringList{QStringLiteral("tavoPath = ") + TavoPath(),
                                  QStringLiteral("DB uses filename ") + FilePath(),
                                  QStringLiteral("DB file does not exist!"), QStringLiteral("Create Database")}));
    EXPECT_TRUE(QFile::exists(FilePath()));
    EXPECT_EQ(Sql(QStringLiteral("PRAGMA foreign_keys")), QStringLiteral("1"));
    // Every entity class of the model has its table, and the validation that
    // followed the build found nothing to report.
    for (const orm::TClassMapping* map : db->DatabaseManager()->Mapping().Classes())
        EXPECT_EQ(Count(map->Table()), 0) << map->Table().toStdString();
    // The loop above would also pass with an empty mapping; these two lookups by name show that
    // model classes really are in it.
    EXPECT_NE(db->DatabaseManager()->Mapping().Find(Class("TIBF_File")), nullptr);
    EXPECT_NE(db->DatabaseManager()->Mapping().Find(Class("TKOSettings")), nullptr);
    EXPECT_FALSE(db->DatabaseManager()->ValidateDatabase().HasDifferences());

    // The same file again. The whole list is compared, so a rebuild or any other additional line
    // on an unchanged start fails the test.
    const QStringList second = Open();
    EXPECT_EQ(second, (QStringList{QStringLiteral("tavoPath = ") + TavoPath(),
                                   QStringLiteral("DB uses filename ") + FilePath()}));
}

TEST_F(LocalDatabaseTest, AnOlderSchemaIsUpdatedInPlaceKeepingItsRows) {
    Open();
    auto* tag = Saved(new TIKF_Tag());
    auto* kase = new TLdbCase();
    kase->SetTitle(QStringLiteral("kept"));
    Saved(kase);
    // Copied now, because the object belongs to the manager and is not to be touched after the
    // reset.
    const rtl::TGUID caseId = kase->ID;
    db.reset();
    {
        // The schema of an older version: one column missing, one join column
        // without its foreign key.
        orm::TSQLiteConnection old(FilePath());
        // SQLite refuses to drop a column that an index still uses, so the index goes before its
        // column. The join column then comes back without a REFERENCES clause, which leaves it
        // without a foreign key. The block ends the connection before the database is opened
        // again.
        old.Execute(QStringLiteral("ALTER TABLE IKF_TAG DROP COLUMN NAME"));
        old.Execute(QStringLiteral("DROP INDEX \"IX_LDB_NOTE_LdbNote_Case_ID\""));
        old.Execute(QStringLiteral("ALTER TABLE LDB_NOTE DROP COLUMN LdbNote_Case_ID"));
        old.Execute(QStringLiteral("ALTER TABLE LDB_NOTE ADD COLUMN LdbNote_Case_ID CHAR(38) NULL"));
    }
    const QStringList lines = Open();
    // Three differences give one warning and two actions. The missing column and the missing index
    // are created, while the foreign key is only reported, because ALTER TABLE in SQLite cannot
    // add a constraint to an existing table.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("tavoPath = ") + TavoPath(),
                                  QStringLiteral("DB uses filename ") + FilePath(),
                                  QStringLiteral("DB Rebuild because of the following issues:"),
                                  QStringLiteral("DB Schema Warning: Column LDB_NOTE.LdbNote_Case_ID has no foreign key "
                                                 "to LDB_CASE; SQLite cannot add one to an existing table"),
                                  QStringLiteral("DB Schema Action: Create column IKF_TAG.NAME"),
                                  QStringLiteral("DB Schema Action: Create index IX_LDB_NOTE_LdbNote_Case_ID"),
                                  QStringLiteral("-----")}));
    EXPECT_EQ(Count(QStringLiteral("IKF_TAG")), 1);
    auto* loaded = db->ObjectManager()->Find<TLdbCase>(caseId);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->Title(), QStringLiteral("kept"));
    // The row survived but its NAME went with the dropped column, so the new column reads as empty
    // text.
    EXPECT_EQ(db->ObjectManager()->FindAll<TIKF_Tag>().First()->Name(), QString());
    (void)tag;
}

// ---- damaged stores ---------------------------------------------------------------------

// Every row of every table, as text, by table (an unreadable file raises).
QMap<QString, QStringList> Rows(const QString& file) {
    orm::TSQLiteConnection db(file);
    QStringList tables;
    {
        orm::Statement st(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
        while (st.Step()) tables << st.ColumnText(0);
    }
    QMap<QString, QStringList> rows;
    for (const QString& table : tables) {
        // Row order matters to the callers: by rowid, rows added later come after the older ones,
        // so a list taken earlier can be compared with the start of a later one.
        orm::Statement st(db, QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(orm::QuoteIdentifier(table)));
        // Creates the entry even when the table has no rows, so comparing two whole maps also
        // notices a table that has appeared or gone.
        QStringList& list = rows[table];
        while (st.Step()) {
            QStringList values;
            // Null gets its own mark, since ColumnText alone could not tell it from empty text.
            for (int c = 0; c < st.ColumnCount(); ++c) values << (st.IsNull(c) ? QStringLiteral("<null>") : st.ColumnText(c));
            list << values.join(u'|');
        }
    }
    return rows;
}

// A file that cannot be opened gives an empty array, the same result as an empty file.
QByteArray Bytes(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// File permissions hold for the calling thread for the scope, also when it runs as
// root (whose capability to override them otherwise lets it write a read-only file).
class PermissionsEnforced {
public:
    // Saves the thread's capabilities, then sets them again without the one that overrides file
    // permissions. If either call fails, m_changed stays false and the destructor leaves
    // everything alone. For an ordinary user the bit is already clear and nothing changes in
    // effect.
    PermissionsEnforced() {
        if (syscall(SYS_capget, &m_header, m_saved) != 0) return;
        __user_cap_data_struct data[2] = {m_saved[0], m_saved[1]};
        // Version 3 splits the 64 capability bits over two 32-bit blocks, so the macros pick block
        // and bit: CAP_DAC_OVERRIDE is 1, which gives block 0 and mask 2. Only the effective set
        // is reduced. The permitted set keeps the bit, and that is what allows the destructor to
        // raise it again.
        data[CAP_TO_INDEX(CAP_DAC_OVERRIDE)].effective &= ~CAP_TO_MASK(CAP_DAC_OVERRIDE);
        m_changed = syscall(SYS_capset, &m_header, data) == 0;
    }
    ~PermissionsEnforced() {
        if (m_changed) syscall(SYS_capset, &m_header, m_saved);
    }
    PermissionsEnforced(const PermissionsEnforced&) = delete;
    PermissionsEnforced& operator=(const PermissionsEnforced&) = delete;

private:
    // The pid 0 means the calling thread, so the object must be destroyed on the thread that
    // created it.
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
    bool m_changed = false;
};

struct DamageCase {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters, digits or underscores.
    const char* name;
    // Damages the closed store file.
    std::function<void(const QString& file)> damage;
    bool readOnly;         // the file is made read-only and the store opened as its user
    bool opens;            // else opening raises
    // Needs at least one entry when opens is false, because the test then reads problems[0]. In
    // that case writable and schemaErrors are not looked at.
    QStringList problems;  // what the check reports; the error's reason when it does not open
    bool writable;
    QStringList schemaErrors;  // the validation's "DB Schema Error: " lines (logged as information)
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

void Sql(const QString& file, const QString& sql) {
    orm::TSQLiteConnection db(file);
    // With foreign keys on, DROP TABLE first deletes the table's rows, which could cascade to the
    // children or fail; off, the children stay behind with dangling references. The guard is
    // declared after the connection so that it ends while the connection is still open.
    orm::ForeignKeysOffGuard off(db);
    db.Execute(sql);
}

const DamageCase kDamageCases[] = {
    {"ExtraNotNullColumnWithoutDefault",
     [](const QString& file) {
         // A table as a later version might have left it: one more column that
         // requires a value and has no default, its rows kept.
         orm::TSQLiteConnection db(file);
         // Read before the rename, because SQLite rewrites the stored statement with the new table
         // name.
         const QString ddl = db.QueryText(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'LDB_LINE'"));
         orm::ForeignKeysOffGuard off(db);
         db.Execute(QStringLiteral("ALTER TABLE LDB_LINE RENAME TO OLD_LINE"));
         // Cuts the statement at its final closing parenthesis and closes it again after the new
         // column, so "(A, B)" becomes "(A, B, EXTRA TEXT NOT NULL)". EXTRA is thus last, where
         // the copy below supplies 'kept' by position.
         db.Execute(ddl.left(ddl.lastIndexOf(u')')) + QStringLiteral(", EXTRA TEXT NOT NULL)"));
         db.Execute(QStringLiteral("INSERT INTO LDB_LINE SELECT *, 'kept' FROM OLD_LINE"));
         db.Execute(QStringLiteral("DROP TABLE OLD_LINE"));
     },
     false, true,
     {QStringLiteral("table LDB_LINE cannot take rows: Column LDB_LINE.EXTRA is not mapped and requires a value: "
                     "rows cannot be inserted")},
     false,
     {QStringLiteral("DB Schema Error: Column LDB_LINE.EXTRA is not mapped and requires a value: rows cannot be inserted")}},
    {"DroppedParentTableWithChildren",
     [](const QString& file) { Sql(file, QStringLiteral("DROP TABLE LDB_CASE")); }, false, true,
     {QStringLiteral("3 rows of LDB_LINE refer to rows of LDB_CASE that do not exist"),
      QStringLiteral("1 row of LDB_NOTE refers to a row of LDB_CASE that does not exist")},
     true, {}},
    {"ReadOnlyFile", nullptr, true, true,
     {QStringLiteral("the database file cannot be written: attempt to write a readonly database")}, false, {}},
    // Made with small pages: a file that cannot be written keeps them.
    {"ReadOnlyFileWithSmallPages",
     [](const QString& file) { Sql(file, QStringLiteral("PRAGMA page_size = 4096; VACUUM")); }, true, true,
     {QStringLiteral("the database file cannot be written: attempt to write a readonly database")}, false, {}},
    {"TruncatedFile",
     [](const QString& file) {
         // The first half still has the file header, so SQLite recognises a database and reports a
         // malformed image, unlike the random bytes of the next case.
         QFile f(file);
         ASSERT_TRUE(f.resize(f.size() / 2));
     },
     false, false, {QStringLiteral("database disk image is malformed")}, false, {}},
    {"RandomBytes",
     [](const QString& file) {
         QFile f(file);
         ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
         QByteArray noise(64 * 1024, '\0');
         // A xorshift generator with a fixed start value, so every run writes the same bytes and
         // gets the same error. The start must not be zero, since zero would stay zero for ever.
         uint32_t x = 2463534242u;
         for (char& c : noise) {
             x ^= x << 13, x ^= x >> 17, x ^= x << 5;
             c = char(x);
         }
         f.write(noise);
     },
     false, false, {QStringLiteral("file is not a database")}, false, {}},
    {"EmptyFile",
     [](const QString& file) {
         QFile f(file);
         // An empty file counts as a new store and not as a damaged one: it is built, with no
         // problems reported. It has no rows beforehand, so the final row comparison has nothing
         // to check here.
         ASSERT_TRUE(f.resize(0));
     },
     false, true, {}, true, {}},
};

class DamagedStore : public LocalDatabaseTest, public ::testing::WithParamInterface<DamageCase> {};

// The test takes one of three ways after the damage. A store that does not open must raise, log
// one error and leave the file's bytes alone. A read-only one must open, refuse a save and also
// keep its bytes. The others must open with exactly the expected problems and keep their earlier
// rows.
TEST_P(DamagedStore, IsReportedAndKeepsEveryReadableRow) {
    const DamageCase& c = GetParam();
    // A case with three lines and a note, closed, then damaged.
    Open();
    auto* kase = new TLdbCase();
    kase->SetTitle(QStringLiteral("kept"));
    for (int i = 0; i < 3; ++i) {
        auto* line = new TLdbLine();
        line->SetText(QStringLiteral("line %1").arg(i));
        line->SetCase(kase);
        kase->Lines()->Add(line);
    }
    // The lines are saved through the case's list, the note separately. These three lines and one
    // note are the counts that the dropped parent table case expects in its problems.
    Saved(kase);
    auto* note = new TLdbNote();
    note->SetCase(kase);
    Saved(note);
    db.reset();
    if (c.damage) c.damage(FilePath());
    // Taken after the damage, so later comparisons show what opening the store did to the file and
    // not what the damage did.
    const QByteArray bytesBefore = Bytes(FilePath());
    QMap<QString, QStringList> rowsBefore;
    // Rows() raises for a file that cannot be read, and read-only files are compared byte by byte
    // instead.
    if (c.opens && !c.readOnly) rowsBefore = Rows(FilePath());
    // Has to follow the damage, which itself writes to the file in one of the read-only cases.
    if (c.readOnly) QFile::setPermissions(FilePath(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    log.Clear();

    std::unique_ptr<PermissionsEnforced> asUser;
    if (c.readOnly) asUser = std::make_unique<PermissionsEnforced>();
    if (!c.opens) {
        try {
            db = std::make_unique<TLocalDatabase>();
            ADD_FAILURE() << "opened";
        } catch (const orm::ESQLiteError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("The local database %1 cannot be read: %2").arg(FilePath(), c.problems[0]));
        }
        // The first check allows a single store error, the second fixes its text; together they
        // rule out an additional one.
        EXPECT_EQ(log.LinesWith(QStringLiteral("[EXCEPT] DB Store Error: ")).size(), 1);
        EXPECT_EQ(log.LinesWith(QStringLiteral("[EXCEPT] DB Store Error: the database file cannot be read: ") + c.problems[0]).size(), 1);
        // Nothing was written to the file.
        EXPECT_EQ(Bytes(FilePath()), bytesBefore);
        return;
    }
    db = std::make_unique<TLocalDatabase>();
    const TStoreCheck& check = db->StoreCheck();
    EXPECT_EQ(check.Problems, c.problems);
    EXPECT_EQ(check.Writable, c.writable);
    QStringList logged;
    for (const QString& problem : c.problems) logged << QStringLiteral("DB Store Error: ") + problem;
    QStringList errorLines;
    // Reduces a captured line to its message: "... [EXCEPT] DB Store Error: x [ThreadId ..."
    // becomes "DB Store Error: x". Comparing the complete list then fixes the order and excludes
    // errors of other kinds.
    for (const QString& line : log.LinesWith(QStringLiteral("[EXCEPT] "))) errorLines << line.section(QStringLiteral("[EXCEPT] "), 1).section(QStringLiteral(" [ThreadId"), 0, 0);
    EXPECT_EQ(errorLines, logged);
    EXPECT_EQ(log.InfoMessages().filter(QRegularExpression(QStringLiteral("^DB Schema Error: "))), c.schemaErrors);

    // What the check says about writing holds: a new case with a line saves only
    // into a writable store.
    auto added = std::make_unique<TLdbCase>();
    auto line = std::make_unique<TLdbLine>();
    line->SetCase(added.get());
    added->Lines()->Add(line.get());
    bool saved = true;
    try {
        db->ObjectManager()->Save(added.get());
        added.release();  // the manager's now, with its line
        line.release();
    } catch (const orm::EOrmException&) {
        saved = false;  // a failed save leaves both with the caller
    }
    EXPECT_EQ(saved, c.writable);
    asUser.reset();
    db.reset();

    if (c.readOnly) {
        EXPECT_EQ(Bytes(FilePath()), bytesBefore);
        return;
    }
    // Every row that could be read before is still there, as it was.
    const QMap<QString, QStringList> rowsAfter = Rows(FilePath());
    // Goes through the tables that were readable before, so a table that opening created again,
    // such as a dropped LDB_CASE, is no difference.
    for (auto it = rowsBefore.constBegin(); it != rowsBefore.constEnd(); ++it) {
        // A table that has disappeared gives an empty list, which fails the comparison if it had
        // rows.
        QStringList after = rowsAfter.value(it.key());
        // A successful save put its new rows at the end: LDB_LINE goes from 3 rows to 4, and the
        // first 3 are compared. After a failed save nothing is cut off, so a half-saved case left
        // in LDB_CASE would fail the test.
        if (saved) after = after.mid(0, it.value().size());
        EXPECT_EQ(after, it.value()) << it.key().toStdString();
    }
}

// The generator turns the case name into the test's suffix, so a failure names the damage and not
// an index.
INSTANTIATE_TEST_SUITE_P(Table, DamagedStore, ::testing::ValuesIn(kDamageCases),
                         [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

// A sound file made with small pages is rewritten once with large ones and keeps
// every row; the next start leaves it alone.
TEST_F(LocalDatabaseTest, AFileWithSmallPagesIsRewrittenOnceWithLargeOnes) {
    Open();
    EXPECT_EQ(Sql(QStringLiteral("PRAGMA page_size")), QStringLiteral("65536"));
    auto* kase = new TLdbCase();
    kase->SetTitle(QStringLiteral("kept"));
    auto* line = new TLdbLine();
    // At 100000 characters the text is longer than a page of either size, so the rewrite has to
    // carry over a value that spans several pages.
    line->SetText(QString(100000, QLatin1Char('l')));
    line->SetCase(kase);
    kase->Lines()->Add(line);
    Saved(kase);
    const rtl::TGUID caseId = kase->ID;
    db.reset();
    ::Sql(FilePath(), QStringLiteral("PRAGMA page_size = 4096; VACUUM"));
    // Confirms that the file really has small pages now; otherwise the start below would have
    // nothing to enlarge.
    ASSERT_EQ(orm::TSQLiteConnection(FilePath()).PageSize(), 4096);
    const QMap<QString, QStringList> rowsBefore = Rows(FilePath());

    const QStringList lines = Open();
    EXPECT_EQ(lines.filter(QStringLiteral("enlarged")),
              QStringList{QStringLiteral("DB pages enlarged from 4096 to 65536 bytes")});
    EXPECT_EQ(Sql(QStringLiteral("PRAGMA page_size")), QStringLiteral("65536"));
    auto* loaded = db->ObjectManager()->Find<TLdbCase>(caseId);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->Title(), QStringLiteral("kept"));
    ASSERT_EQ(loaded->Lines()->Count(), 1);
    EXPECT_EQ(loaded->Lines()->First()->Text(), QString(100000, QLatin1Char('l')));
    db.reset();
    // Compares the complete maps, so tables, rows and their order must all have come through the
    // rewrite unchanged.
    EXPECT_EQ(Rows(FilePath()), rowsBefore);

    EXPECT_TRUE(Open().filter(QStringLiteral("enlarged")).isEmpty());
}

TEST_F(LocalDatabaseTest, AnEmptyFileIsBuiltLikeAMissingOne) {
    Open();
    db.reset();
    QFile f(FilePath());
    ASSERT_TRUE(f.resize(0));
    // The only difference from a first start is the third line, which says that the file is empty
    // and not that it is missing.
    EXPECT_EQ(Open(), (QStringList{QStringLiteral("tavoPath = ") + TavoPath(),
                                   QStringLiteral("DB uses filename ") + FilePath(), QStringLiteral("DB file is empty!"),
                                   QStringLiteral("Create Database")}));
    EXPECT_TRUE(db->StoreCheck().IsSound());
    EXPECT_FALSE(db->DatabaseManager()->ValidateDatabase().HasDifferences());
}

// ---- the object manager -----------------------------------------------------------------

TEST_F(LocalDatabaseTest, SaveWithIdentifierKeepsTheServersGuid) {
    Open();
    const rtl::TGUID serverId = rtl::TGUID::FromString(QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"));
    // A plain save refuses an object that already has an identifier and leaves it with the caller,
    // so the test keeps ownership until KelvaneSaveWithID has succeeded and releases it only then.
    auto program = std::make_unique<TIBF_Program>();
    program->ID = serverId;
    EXPECT_THROW(db->ObjectManager()->Save(program.get()), orm::ECannotSaveWithId);
    db->ObjectManager()->KelvaneSaveWithID(program.get());
    TIBF_Program* saved = program.release();
    EXPECT_EQ(Sql(QStringLiteral("SELECT IBF_Program_ID FROM IBF_PROGRAM")), serverId.ToString());
    // Once persistent, the object is refused by both ways of saving, and the count below shows
    // that neither attempt added a row.
    EXPECT_THROW(db->ObjectManager()->Save(saved), orm::EOrmException);
    EXPECT_THROW(db->ObjectManager()->KelvaneSaveWithID(saved), orm::EObjectAlreadyPersistent);
    EXPECT_EQ(Count(QStringLiteral("IBF_PROGRAM")), 1);
}

TEST_F(LocalDatabaseTest, ChangesAreDetectedAgainstTheRecordedState) {
    Open();
    TKelvaneObjectManager* om = db->ObjectManager();
    // Not known to the manager, so there is no recorded state to compare with, and it counts as
    // changed.
    TLdbCase byCode;
    EXPECT_TRUE(om->IsObjectChanged(&byCode));  // never saved
    auto* kase = Saved(new TLdbCase());
    EXPECT_FALSE(om->IsObjectChanged(kase));
    kase->SetTitle(QStringLiteral("changed"));
    EXPECT_TRUE(om->IsObjectChanged(kase));
    // Writes the change and makes the new title the recorded state, so the same object is
    // unchanged again.
    om->Flush();
    EXPECT_FALSE(om->IsObjectChanged(kase));
}

TEST_F(LocalDatabaseTest, AssociationsOfADetachedObjectAreReplacedByHeldInstances) {
    Open();
    TKelvaneObjectManager* om = db->ObjectManager();
    auto* kase = Saved(new TLdbCase());
    // A second instance with the identifier of the held case, as data from another source would
    // arrive. It stays on the stack because the manager takes over its values and not the object.
    TLdbCase copy;
    copy.ID = kase->ID;
    copy.SetTitle(QStringLiteral("from elsewhere"));
    TLdbLine line;
    line.SetCase(&copy);
    TLdbCase holder;
    holder.Lines()->Add(&line);
    // The line itself has no held counterpart and comes back as it is; only its reference is
    // exchanged, from the copy to the held case.
    EXPECT_EQ(om->GetManagedInstanceForAssociations(&line), &line);
    EXPECT_EQ(line.Case(), kase);
    EXPECT_EQ(kase->Title(), QStringLiteral("from elsewhere"));  // merged
    EXPECT_EQ(om->GetManagedInstance(&copy), kase);
    // The cast gives the template a type to deduce, which a bare nullptr would not.
    EXPECT_EQ(om->GetManagedInstance(static_cast<TLdbCase*>(nullptr)), nullptr);
    // A list element that is a detached copy of a held object is replaced as well.
    TLdbCase listOwner;
    TLdbLine* heldLine = Saved(new TLdbLine());
    TLdbLine lineCopy;
    lineCopy.ID = heldLine->ID;
    listOwner.Lines()->Add(&lineCopy);
    om->GetManagedInstanceForAssociations(&listOwner);
    EXPECT_EQ(listOwner.Lines()->First(), heldLine);
}

// ---- clearing ---------------------------------------------------------------------------

TEST_F(LocalDatabaseTest, ClearObjectManagerDropsEveryLoadedObject) {
    Open();
    auto* kase = Saved(new TLdbCase());
    const rtl::TGUID id = kase->ID;
    TKelvaneObjectManager* before = db->ObjectManager();
    // Never flushed, so the clearing discards it and the case loaded again below has its stored,
    // empty title.
    kase->SetTitle(QStringLiteral("not saved"));
    db->ClearObjectManager();  // frees the case
    // The addresses can be compared because the old manager is still alive, as the call on it
    // below relies on.
    EXPECT_NE(db->ObjectManager(), before);
    EXPECT_EQ(db->ObjectManager()->HeldCount(), 0);
    EXPECT_EQ(before->HeldCount(), 0);  // emptied, and still usable by a late caller
    auto* fresh = db->ObjectManager()->Find<TLdbCase>(id);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->Title(), QString());
}

TEST_F(LocalDatabaseTest, ClearSpecificBOListDeletesTheClassesRowsWithForeignKeysOff) {
    Open();
    auto* kase = new TLdbCase();
    for (int i = 0; i < 3; ++i) {
        auto* line = new TLdbLine();
        line->SetCase(kase);
        kase->Lines()->Add(line);
    }
    Saved(kase);
    // A second case without lines, so the deletion has to cover the whole class and not one
    // object.
    Saved(new TLdbCase());
    auto* note = new TLdbNote();
    note->SetCase(kase);
    Saved(note);
    const rtl::TGUID caseId = kase->ID;
    TakeLines();

    db->ClearSpecificBOList(Class("TLdbCase"));
    EXPECT_EQ(TakeLines(), QStringList{QStringLiteral("Deleting all TLdbCase")});
    EXPECT_EQ(Count(QStringLiteral("LDB_CASE")), 0);
    EXPECT_EQ(Count(QStringLiteral("LDB_LINE")), 0);  // remove cascade of the list
    // A row of another class that referred to a deleted one is left as it is.
    EXPECT_EQ(Sql(QStringLiteral("SELECT LdbNote_Case_ID FROM LDB_NOTE")), caseId.ToString());
    EXPECT_TRUE(db->SQLiteAdapter()->ForeignKeysEnabled());
    // Its lazy reference loads to nothing.
    EXPECT_EQ(db->ObjectManager()->FindAll<TLdbNote>().First()->Case(), nullptr);

    // A class without table: nothing logged or deleted, the manager still renewed.
    TKelvaneObjectManager* before = db->ObjectManager();
    db->ClearSpecificBOList(Class("TModelTestNotEntity"));
    // Null is accepted like a class without a table. The log check that follows covers both calls.
    db->ClearSpecificBOList(nullptr);
    EXPECT_TRUE(TakeLines().isEmpty());
    EXPECT_NE(db->ObjectManager(), before);
    EXPECT_EQ(Count(QStringLiteral("LDB_NOTE")), 1);
    EXPECT_TRUE(db->SQLiteAdapter()->ForeignKeysEnabled());
}

TEST_F(LocalDatabaseTest, LibraryClassesAreTheCatalogueAndProgramLibrary) {
    struct Case {
        const char* name;
        bool library;
    };
    const Case cases[] = {
        {"TIKF_Tag", true},           // by name
        {"TIBF_Program", true},       {"TIBF_ValueList", true},
        {"TIBF_AreaItem", true},      {"TKORecentlyUsedAreaItem", true},
        {"TLdbPicklist", true},       // MobileTreatAsPicklist
        {"TLdbPicklistChild", true},  // through its parent
        {"TLdbValueListRow", true},   // ValueListBO
        {"TLdbCase", false},          {"TIBF_File", false},
        {"TKOSettings", false},       {"TBOTableHash", false},
        {"TIPortalBase", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const meta::ClassInfo* cls = Class(c.name);
        // IsLibraryClass(nullptr) is false, so without this check an unregistered class would pass
        // as a non-library one.
        ASSERT_NE(cls, nullptr);
        EXPECT_EQ(TLocalDatabase::IsLibraryClass(cls), c.library);
    }
    EXPECT_FALSE(TLocalDatabase::IsLibraryClass(nullptr));
}

// What stays is more than the library classes: TKOSettings, TBOTableHash and TIPortalBase are not
// library classes in the test above, yet their rows are expected to survive here.
TEST_F(LocalDatabaseTest, ClearAllNonLibraryObjectsKeepsLibraryAndSettingsRows) {
    Open();
    Saved(new TIKF_Tag());
    Saved(new TLdbPicklist());
    Saved(new TLdbPicklistChild());
    Saved(new TLdbValueListRow());
    Saved(new TIPortalBase());
    auto* kase = new TLdbCase();
    kase->Lines()->Add(new TLdbLine());
    Saved(kase);
    Saved(new TLdbNote());
    // One row of each stand-alone entity: the settings, the table hashes and the
    // recently used items stay; sync state, user data and file states go.
    struct StandAlone {
        const char* cls;
        int64_t left;
    };
    const StandAlone standAlone[] = {{"TKOSettings", 1},  {"TBOTableHash", 1}, {"TKORecentlyUsedAreaItem", 1},
                                     {"TKOSyncState", 0}, {"TKOUserData", 0},  {"TKOFileState", 0}};
    // The instances are created from the class information, so the table above needs only names;
    // the manager owns them after the save.
    for (const StandAlone& c : standAlone) db->ObjectManager()->Save(Class(c.cls)->CreateInstance());
    TakeLines();

    db->ClearAllNonLibraryObjects();
    for (const StandAlone& c : standAlone)
        EXPECT_EQ(Count(db->DatabaseManager()->Mapping().Get(Class(c.cls)).Table()), c.left) << c.cls;
    const QStringList lines = TakeLines();
    ASSERT_FALSE(lines.isEmpty());
    // The anchor class first, then every cleared class in the mapping's order.
    EXPECT_EQ(lines.first(), QStringLiteral("Deleting all ") + FindAnchorEntityClass()->Name());
    EXPECT_TRUE(lines.contains(QStringLiteral("Deleting all TLdbCase")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Deleting all TKOSyncState")));
    // TIBF_Program has no row here, so its absence from the log is the only sign that the class
    // was passed over.
    for (const char* kept : {"TIKF_Tag", "TLdbPicklist", "TIPortalBase", "TKOSettings", "TBOTableHash", "TIBF_Program"})
        EXPECT_FALSE(lines.contains(QStringLiteral("Deleting all ") + QString::fromLatin1(kept))) << kept;
    for (const char* table : {"IKF_TAG", "LDB_PICKLIST", "LDB_PICKLIST_CHILD", "LDB_VALUE_LIST_ROW", "IPORTAL_BASE"})
        EXPECT_EQ(Count(QString::fromLatin1(table)), 1) << table;
    for (const char* table : {"LDB_CASE", "LDB_LINE", "LDB_NOTE"}) EXPECT_EQ(Count(QString::fromLatin1(table)), 0) << table;
    EXPECT_TRUE(db->SQLiteAdapter()->ForeignKeysEnabled());

    // Rows that the deletion cannot take away are reported after foreign keys are back on.
    Saved(new TLdbCase());
    // RAISE(IGNORE) skips the deletion of the row without an error, so the DELETE appears to
    // succeed while the case stays. The clearing can only notice this by looking at what is left.
    db->SQLiteAdapter()->Execute(
        QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON LDB_CASE BEGIN SELECT RAISE(IGNORE); END"));
    try {
        db->ClearAllNonLibraryObjects();
        ADD_FAILURE() << "no error";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Anchor not completely cleared"));
    }
    EXPECT_TRUE(db->SQLiteAdapter()->ForeignKeysEnabled());
}

TEST_F(LocalDatabaseTest, ClearLibraryRebuildsAnEmptySchema) {
    Open();
    Saved(new TIKF_Tag());
    Saved(new TLdbCase());
    TKelvaneObjectManager* before = db->ObjectManager();
    // Unlike the clearing of non-library objects, this removes the rows of both kinds. The checks
    // that follow show that the tables exist again, match the mapping and take a new object
    // through the new manager.
    db->ClearLibrary();
    EXPECT_NE(db->ObjectManager(), before);
    EXPECT_EQ(Count(QStringLiteral("IKF_TAG")), 0);
    EXPECT_EQ(Count(QStringLiteral("LDB_CASE")), 0);
    EXPECT_FALSE(db->DatabaseManager()->ValidateDatabase().HasDifferences());
    Saved(new TLdbCase());
    EXPECT_EQ(Count(QStringLiteral("LDB_CASE")), 1);
}

}  // namespace
