// A flush is one transaction: a failure at any point of it (an insert, an update,
// the deferred foreign-key check at the commit) leaves the database file exactly
// as it was and the manager as before, so that the same flush can be run again;
// a process killed in the middle of a large flush leaves a file that opens, passes
// the integrity check and holds the state before the flush.

#include "tests/platform/orm/support/OrmTestFixture.h"

#include "platform/orm/Exceptions.h"

#include <QCryptographicHash>
#include <QFile>
#include <csignal>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class DurabilityTest : public OrmFixture {
protected:
    QByteArray FileHash() {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }
    // A stored file with `areas` areas, loaded by a fresh manager with its areas.
    TOrmFile* StoredFile(int areas) {
        auto* file = new TOrmFile();
        file->SetTitle(QStringLiteral("before"));
        file->SetInfo(new TOrmInfo());
        for (int i = 0; i < areas; ++i) {
            auto* area = new TOrmArea();
            area->SetName(QStringLiteral("old %1").arg(i));
            file->Areas()->Add(area);
        }
        manager->Save(file);
        const rtl::TGUID id = file->ID;
        manager = NewManager();
        TOrmFile* loaded = manager->Find<TOrmFile>(id);
        EXPECT_EQ(loaded->Areas()->Count(), areas);
        return loaded;
    }
};

TEST_F(DurabilityTest, AFlushFailingAnywhereLeavesFileAndManagerAsBefore) {
    struct Case {
        const char* what;
        const char* trigger;  // makes one statement of the flush fail
    };
    const Case cases[] = {
        {"an insert half-way",
         "CREATE TRIGGER fail BEFORE INSERT ON ORM_AREA WHEN NEW.NAME = 'new 25' "
         "BEGIN SELECT RAISE(ABORT, 'injected failure'); END"},
        {"an update after the inserts",
         "CREATE TRIGGER fail BEFORE UPDATE ON ORM_FILE BEGIN SELECT RAISE(ABORT, 'injected failure'); END"},
        {"the foreign-key check at the commit", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TOrmFile* file = StoredFile(3);
        const rtl::TGUID fileId = file->ID;
        TOrmOrganization* gone = nullptr;
        if (c.trigger) {
            connection->Execute(QString::fromLatin1(c.trigger));
        } else {
            // A reference to a row that no longer exists fails only when the
            // transaction commits.
            gone = new TOrmOrganization();
            manager->Save(gone);
            manager->Remove(gone);
            file->Info()->SetOwner(gone);
        }
        file->SetTitle(QStringLiteral("after"));
        file->Areas()->GetItem(0)->SetName(QStringLiteral("renamed"));
        std::vector<TOrmArea*> added;
        for (int i = 0; i < 50; ++i) {
            auto* area = new TOrmArea();
            area->SetName(QStringLiteral("new %1").arg(i));
            file->Areas()->Add(area);
            added.push_back(area);
        }
        const int held = manager->HeldCount();
        const QByteArray before = FileHash();

        EXPECT_THROW(manager->Flush(), orm::ESQLiteError);

        EXPECT_EQ(FileHash(), before);
        EXPECT_FALSE(connection->InTransaction());
        EXPECT_EQ(manager->HeldCount(), held);
        for (TOrmArea* area : added) {
            EXPECT_TRUE(area->ID.IsEmpty());  // the identifiers given by the failed flush are taken back
            EXPECT_FALSE(manager->IsAttached(area));
        }
        EXPECT_TRUE(manager->HasChanges(file));

        // With the cause gone the same flush writes everything.
        if (c.trigger) connection->Execute(QStringLiteral("DROP TRIGGER fail"));
        else file->Info()->SetOwner(nullptr);
        manager->Flush();
        manager = NewManager();
        TOrmFile* reloaded = manager->Find<TOrmFile>(fileId);
        EXPECT_EQ(reloaded->Title(), QStringLiteral("after"));
        ASSERT_EQ(reloaded->Areas()->Count(), 53);
        EXPECT_EQ(reloaded->Areas()->GetItem(0)->Name(), QStringLiteral("renamed"));
        EXPECT_EQ(reloaded->Areas()->Last()->Name(), QStringLiteral("new 49"));
        orm::ForeignKeysOffGuard off(*connection);
        connection->Execute(QStringLiteral("DELETE FROM ORM_AREA; DELETE FROM ORM_FILE; DELETE FROM ORM_INFO"));
    }
}

// The child process's flush blocks inside SQLite after this many inserts.
constexpr int kAreasInFlush = 20000;
constexpr int kKillAfter = 15000;
int g_inserted = 0;
int g_notify = -1;

void KillPoint(sqlite3_context* context, int, sqlite3_value**) {
    if (++g_inserted == kKillAfter) {
        const char byte = 1;
        if (write(g_notify, &byte, 1) != 1) _exit(3);
        for (;;) pause();  // killed here, in the middle of the transaction
    }
    sqlite3_result_null(context);
}

TEST_F(DurabilityTest, AProcessKilledDuringALargeFlushLeavesTheStateBeforeIt) {
    TOrmFile* file = StoredFile(10);
    const rtl::TGUID fileId = file->ID;
    manager.reset();

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A connection of the child's own: connections are not carried across fork.
        close(fds[0]);
        g_notify = fds[1];
        try {
            auto own = std::make_shared<orm::TSQLiteConnection>(path);
            sqlite3_create_function(own->Handle(), "kill_point", 0, SQLITE_UTF8, nullptr, &KillPoint, nullptr, nullptr);
            own->Execute(QStringLiteral("CREATE TEMP TRIGGER kill_point AFTER INSERT ON main.ORM_AREA "
                                        "BEGIN SELECT kill_point(); END"));
            orm::TObjectManager om(own);
            auto* f = om.Find<TOrmFile>(fileId);
            f->SetTitle(QStringLiteral("after"));
            const QString notes(1000, QLatin1Char('n'));
            for (int i = 0; i < kAreasInFlush; ++i) {
                auto* area = new TOrmArea();
                area->SetName(notes + QString::number(i));  // enough data to spill pages into the file
                f->Areas()->Add(area);
            }
            om.Flush();
        } catch (...) {
            _exit(2);
        }
        _exit(1);  // not reached: the kill point blocks
    }
    close(fds[1]);
    char byte = 0;
    ASSERT_EQ(read(fds[0], &byte, 1), 1) << "the child did not reach the kill point";
    close(fds[0]);
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_TRUE(QFile::exists(path + QStringLiteral("-journal")));  // the interrupted transaction's journal

    connection = std::make_shared<orm::TSQLiteConnection>(path);
    EXPECT_EQ(Sql(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    EXPECT_EQ(Count(QStringLiteral("ORM_AREA")), 10);
    manager = NewManager();
    TOrmFile* reloaded = manager->Find<TOrmFile>(fileId);
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(reloaded->Title(), QStringLiteral("before"));
    EXPECT_EQ(reloaded->Areas()->Count(), 10);
}

}  // namespace
