// Change tracking through the application object: an edit through a property setter
// marks the current file modified (not on a thread that synchronises), as does every
// hash update that ends a user's change (a removal, a recovered area, a text written
// without a change report) on a file already in progress, and nothing else; the hash
// update stamps item, area and file and their history and renews the content hash,
// the anchor save stores everything reachable in one transaction while the catalogue
// loader is paused (without a deadlock when the loader needs the main thread), and
// the property changes of an item are recorded once per property and stage.

#include "model/ContentHash.h"
#include "model/FileInfo.h"
#include "casefile/StageHelpers.h"
#include "documents/HistoryDocuments.h"
#include "platform/meta/Registry.h"
#include "platform/meta/Value.h"
#include "tests/app/support/AppFixture.h"
#include "tests/app/support/FakeAreaItemLookup.h"
#include "tests/support/FakeItemHooks.h"
#include "tests/support/StoreDump.h"
#include "tests/support/LogCapture.h"
#include "tests/support/BoundedWait.h"

#include <QFile>
#include <sqlite3.h>
#include <future>
#include <thread>

namespace {

using apptest::AppFixture;
using testsupport::StoredFile;

// Counts the transactions committed on a connection while it lives.
class CommitCounter {
public:
    // The connection has to outlive the counter, which keeps its raw handle and uses it again in
    // the destructor.
    explicit CommitCounter(orm::TSQLiteConnection& connection) : m_db(connection.Handle()) {
        // SQLite keeps one commit hook per connection, so this replaces a hook set earlier, and
        // two counters on the same connection would not both count. The address of this object is
        // handed over as the hook's argument.
        sqlite3_commit_hook(m_db, &CommitCounter::OnCommit, this);
    }
    // The hook is taken off before the object goes, or the next commit on the connection would
    // call into a destroyed counter.
    ~CommitCounter() { sqlite3_commit_hook(m_db, nullptr, nullptr); }
    // SQLite holds the address of this very object, so a copy would never be called, and its
    // destructor would take the hook away from the first.
    CommitCounter(const CommitCounter&) = delete;
    CommitCounter& operator=(const CommitCounter&) = delete;
    int count = 0;
    // Runs on the committing thread while the commit is still under way, so it sees the state
    // around the commit itself. It must not use the same connection.
    std::function<void()> onCommit;

private:
    // A static member, because the C interface takes a plain function pointer; the counter comes
    // back through the argument given at registration.
    static int OnCommit(void* self) {
        auto* counter = static_cast<CommitCounter*>(self);
        ++counter->count;
        if (counter->onCommit) counter->onCommit();
        // Zero lets the commit go on; any other value would make SQLite turn it into a rollback.
        return 0;
    }
    sqlite3* m_db;
};

// The file, its state row, areas and items as the store `database` holds them, through
// a manager that has loaded nothing; GUIDs numbered in the order they first occur.
QStringList StoredFileRows(const QString& database, const rtl::TGUID& fileID) {
    // A second connection sees what has been committed, and a fresh manager has to build its
    // objects from those rows. A change that was made in memory and not saved therefore does not
    // show up in the result.
    orm::TObjectManager second(std::make_shared<orm::TSQLiteConnection>(database));
    QStringList rows;
    // A NULL column and an empty text give different rows, so a text that went from one to the
    // other is noticed.
    const auto text = [](const rtl::Nullable<QString>& value) {
        return value.HasValue() ? value.Value() : QStringLiteral("NULL");
    };
    const TIBF_File* file = second.Find<TIBF_File>(fileID);
    if (!file) return {QStringLiteral("no file")};
    // The first arg call fills the number in place 1; the four texts then go in together in one
    // pass, so a percent sign and digit inside a stored JSON text is not taken for a placeholder.
    rows << QStringLiteral("file: state=%1 modified=%2 history=%3 configuration=%4 measures=%5")
                .arg(int(file->FileState()))
                .arg(rtl::DateTimeToIso(file->LastModifiedDate()), text(file->History()),
                     text(file->Configuration()), text(file->FileMeasures()));
    // A state row refers to its file by identifier, not through a list on the file, so all state
    // rows are searched. One without a FileOid counts as the empty GUID. Two rows for the same
    // file would give two lines.
    for (const TKOFileState* state : second.FindAll<TKOFileState>())
        if (state->FileOid().ValueOrDefault(rtl::TGUID::Empty()) == fileID)
            rows << QStringLiteral("file state: modified=%1").arg(state->IsModified().ValueOrDefault(false));
    for (const TIBF_Area* area : *file->Areas()) {
        const rtl::Nullable<rtl::TGUID> compareID = area->CompareID();
        rows << QStringLiteral("area %1: modified=%2 compareID=%3 history=%4 configuration=%5")
                    .arg(area->Name(), rtl::DateTimeToIso(area->LastModifiedDate()),
                         compareID.HasValue() ? compareID.Value().ToString() : QStringLiteral("NULL"),
                         text(area->History()), text(area->Configuration()));
        for (const TIBF_AreaItem* item : *area->AreaItems())
            rows << QStringLiteral("  item %1: modified=%2 hash=%3 history=%4")
                        .arg(item->Name(), rtl::DateTimeToIso(item->LastModifiedDate()), item->AreaItemHashID(),
                             text(item->History()));
    }
    // Numbered over the whole list at once, so an identifier that occurs in several rows gets the
    // same number in each and the links between rows can still be compared.
    testsupport::NumberGuids(rows);
    return rows;
}

// Two stages, of which the second is the current one: the tests that use this configuration look
// for new history entries under stage 2.
const QString kStageTwo = QStringLiteral(R"({"stages":[{"stageID":1},{"stageID":2,"fileType":"SiteAssessmentData"}]})");

// The base for tests on one stored file that is the current file. A derived fixture that needs
// another shape of file fills `stored` itself, and the accessors below then work on that.
class ChangeTracking : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        // Items of the class Lighting take a content hash through this mapping; an item of a class
        // without one keeps the hash it holds.
        SaveLightingMapping();
        SignIn();
        // One area with two items. The state New lets a test see the step to InProgress that a
        // change brings about.
        stored = AddFile(1, 2, TEnumFileState::New, kStageTwo);
        // Change tracking marks the current file, so without this line the setter edits in the
        // tests would mark nothing.
        app->SetCurrentFile(stored.file);
    }
    // The first of the two items; tests that need another one beside it use stored.items[1].
    TIBF_AreaItem* Item() const { return stored.items.front(); }
    TIBF_Area* Area() const { return stored.areas.front(); }
    TIBF_File* File() const { return stored.file; }

    StoredFile stored;
};

TEST_F(ChangeTracking, AnUnchangedItemIsLeftAsItWas) {
    // Both values are taken before the clock moves, so a stamp made by mistake would differ from
    // them by a minute.
    const rtl::TDateTime stamped = Item()->LastModifiedDate();
    const auto history = Item()->History();
    clock.Advance(60000);
    // With false as the second argument the update has to find a change by itself before it
    // stamps; with true it stamps regardless. The third argument asks it to mark the file, which
    // has no effect here because nothing changed.
    app->UpdateHash(Item(), false, true);
    EXPECT_EQ(Item()->LastModifiedDate(), stamped);
    EXPECT_EQ(Item()->History(), history);
    EXPECT_EQ(Area()->History(), rtl::Nullable<QString>());
    EXPECT_EQ(File()->FileState(), TEnumFileState::New);
}

TEST_F(ChangeTracking, AnEditMarksTheFileAndTheHashUpdateStampsItemAreaAndFile) {
    const QString oldHash = Item()->AreaItemHashID();
    // The start has to be unmarked, or the check after the edit would prove nothing.
    EXPECT_FALSE(IsFileModified(File()));
    clock.Advance(60000);

    Item()->SetName(QStringLiteral("Lamp in the hall"));  // what an editor does
    // Checked before the hash update, to show that the setter alone marks the file.
    EXPECT_TRUE(IsFileModified(File()));
    app->UpdateHash(Item(), false, true);

    // The clock moves only when a test advances it, so the stamps can be compared for equality
    // instead of within a range.
    const rtl::TDateTime now = rtl::NowUtc();
    EXPECT_EQ(File()->FileState(), TEnumFileState::InProgress);
    EXPECT_EQ(Item()->LastModifiedDate(), now);
    EXPECT_EQ(Area()->LastModifiedDate(), now);
    EXPECT_EQ(File()->LastModifiedDate(), now);
    // The name is part of the hashed content, so renaming gives another hash. The next check
    // recomputes the hash from the item and so shows that the stored one belongs to the new
    // content.
    EXPECT_NE(Item()->AreaItemHashID(), oldHash);
    EXPECT_EQ(rtl::Nullable<QString>(Item()->AreaItemHashID()), GetAreaItemContentHash(*Item()));

    // The history of the current stage (2) of area and file names the user.
    const auto areaHistory = JSONModel_AreaHistoryItems::FromString(Area()->History().ValueOrDefault(QString()));
    // The configuration names two stages, but a change adds an entry for the current stage alone.
    ASSERT_EQ(areaHistory->stages.Count(), 1);
    EXPECT_EQ(areaHistory->stages[0]->stageID, 2);
    EXPECT_EQ(areaHistory->stages[0]->userID, QStringLiteral("{0000000A-0000-0000-0000-000000000001}"));
    EXPECT_EQ(areaHistory->stages[0]->fullName, QStringLiteral("Ann Auditor"));
    EXPECT_EQ(areaHistory->stages[0]->lastChanged, now);
    const auto fileHistory = JSONModel_FileHistoryItems::FromString(File()->History().ValueOrDefault(QString()));
    ASSERT_EQ(fileHistory->stages.Count(), 1);
    EXPECT_EQ(fileHistory->stages[0]->stageID, 2);
    EXPECT_EQ(fileHistory->stages[0]->fullName, QStringLiteral("Ann Auditor"));
    EXPECT_EQ(fileHistory->stages[0]->lastChanged, now);
}

// The hash a detached item would take at a save, asked for without changing the item:
// its content hash, or the hash it holds when its class has no mapping.
TEST_F(ChangeTracking, AnItemsContentHashIsWhatItsSaveWouldStoreWithoutChangingIt) {
    // The fixture saves a mapping for Lighting and none for Unmapped, so the two rounds cover the
    // computed hash and the held one.
    for (const char* classIdentifier : {"Lighting", "Unmapped"}) {
        SCOPED_TRACE(classIdentifier);
        // Makes equal items on demand. The hash update changes the item it is given, so the
        // comparison needs a twin that stays untouched.
        const auto detached = [&] {
            auto item = std::make_unique<TIBF_AreaItem>();
            item->SetClassIdentifier(QString::fromLatin1(classIdentifier));
            item->SetName(QStringLiteral("LED tube 4 ft"));
            item->SetAreaItemHashID(QStringLiteral("HELD"));
            return item;
        };
        const std::unique_ptr<TIBF_AreaItem> asked = detached();
        const std::unique_ptr<TIBF_AreaItem> saved = detached();
        // The item belongs to no area or file. The update is forced, so that the hash is renewed
        // without an edit, and asks for no mark.
        app->UpdateHash(saved.get(), true, false);
        // For Unmapped both sides are HELD; for Lighting both are the hash of the content set
        // above.
        EXPECT_EQ(app->ContentHashOf(*asked), saved->AreaItemHashID());
        // Asking must not write the answer into the item, so the hash set by the lambda is still
        // there.
        EXPECT_EQ(asked->AreaItemHashID(), QStringLiteral("HELD"));
    }
}

TEST_F(ChangeTracking, TheAnchorSaveStoresEverythingReachableInOneTransaction) {
    Item()->SetName(QStringLiteral("Lamp in the hall"));
    app->UpdateHash(Item(), false, true);
    // A new area with an item, added in memory only.
    auto* area = new TIBF_Area();
    // The new area is known to no manager yet; it reaches the store because it hangs in the file's
    // list, which the anchor save follows.
    area->SetName(QStringLiteral("Attic"));
    // Both directions of the relation are set by hand, the reference to the file here and the
    // entry in its list on the next line; the item below is joined to its area the same way.
    area->Set_File(File());
    File()->Areas()->Add(area);
    auto* item = new TIBF_AreaItem();
    item->SetName(QStringLiteral("Fan"));
    item->SetArea(area);
    area->AreaItems()->Add(item);
    // Forced, so the new item gets its stamp and hash without the update having to find a change.
    app->UpdateHash(item, true, true);

    // Counting starts after the set-up, so the transactions that stored the file are not included.
    CommitCounter commits(Connection());
    app->SaveAnchor();
    // One commit for the renamed item, the new area and the new item together: a failure half way
    // could not leave some of them stored.
    EXPECT_EQ(commits.count, 1);

    EXPECT_EQ(Sql(QStringLiteral("SELECT NAME FROM IBF_AREA_ITEM WHERE IBF_AreaItem_ID = '%1'").arg(Item()->ID.ToString())),
              QStringLiteral("Lamp in the hall"));
    EXPECT_EQ(Sql(QStringLiteral("SELECT AREA_ITEM_HASH_ID FROM IBF_AREA_ITEM WHERE IBF_AreaItem_ID = '%1'")
                      .arg(Item()->ID.ToString())),
              Item()->AreaItemHashID());
    // The inner query finds the new area by name, so a count of 1 shows that both rows exist and
    // that the item's row refers to the area's row.
    EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM IBF_AREA_ITEM WHERE NAME = 'Fan' AND IBF_AreaItem_Area_ID = "
                                 "(SELECT IBF_Area_ID FROM IBF_AREA WHERE NAME = 'Attic')")),
              QStringLiteral("1"));
    // The edit took the file from New to InProgress, which is stored as 1. This query and the next
    // need no condition because the set-up stores a single file.
    EXPECT_EQ(Sql(QStringLiteral("SELECT FILE_STATE FROM IBF_FILE")), QStringLiteral("1"));
    EXPECT_EQ(Sql(QStringLiteral("SELECT IS_MODIFIED FROM KOFILE_STATE")), QStringLiteral("1"));
    EXPECT_NE(Sql(QStringLiteral("SELECT HISTORY FROM IBF_FILE")), QString());
}

// A history or configuration that cannot be read keeps its text and gets no entry;
// the stamps and the save still happen, so the screens that stamp on leaving can
// always be left.
TEST_F(ChangeTracking, AnUnreadableHistoryKeepsItsTextAndTheStampStillHappens) {
    // JSON that breaks off inside the list, so it cannot be read as a document.
    const QString unreadable = QStringLiteral("{\"stages\":[");
    const struct {
        const char* name;
        // Each case damages one text on the file or its area; the table and column beside it say
        // where the test has to look for that text.
        std::function<void(TIBF_File*, TIBF_Area*)> damage;
        const char* table;
        const char* column;
    } cases[] = {
        {"file history", [&](TIBF_File* f, TIBF_Area*) { f->SetHistory(unreadable); }, "IBF_FILE", "HISTORY"},
        {"file configuration", [&](TIBF_File* f, TIBF_Area*) { f->SetConfiguration(unreadable); }, "IBF_FILE",
         "CONFIGURATION"},
        {"area history", [&](TIBF_File*, TIBF_Area* a) { a->SetHistory(unreadable); }, "IBF_AREA", "HISTORY"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new file for each case, so the damage of an earlier case does not reach a later one.
        StoredFile damaged = AddFile(1, 1, TEnumFileState::New, kStageTwo);
        app->SetCurrentFile(damaged.file);
        c.damage(damaged.file, damaged.areas[0]);
        // Saved before the update, so that the unreadable text is what the store holds and the
        // stamp read below is the one from before.
        app->SaveAnchor();
        // The damaged text is in the file's or the area's table, and their key columns have
        // different names.
        const QString keyColumn = QLatin1String(c.table) == QLatin1String("IBF_FILE") ? QStringLiteral("IBF_File_ID")
                                                                                    : QStringLiteral("IBF_Area_ID");
        const rtl::TGUID id = QLatin1String(c.table) == QLatin1String("IBF_FILE") ? damaged.file->ID : damaged.areas[0]->ID;
        // The stamp looked at is the item's, while the damage is in its area or file: the item has
        // to be stamped although a text above it cannot be read.
        const QString stampsBefore =
            Sql(QStringLiteral("SELECT LAST_MODIFIED_DATE FROM IBF_AREA_ITEM WHERE IBF_AreaItem_ID = '%1'")
                    .arg(damaged.items[0]->ID.ToString()));

        testsupport::LogCapture log;
        // Forced and marking, so the update goes through item, area and file and meets the damaged
        // text on the way.
        EXPECT_NO_THROW(app->UpdateHash(damaged.items[0], true, true));
        EXPECT_NO_THROW(app->SaveAnchor());

        // The text is still stored exactly as it was damaged; writing a fresh history in its place
        // would have lost what it held.
        EXPECT_EQ(Sql(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = '%4'")
                          .arg(QLatin1String(c.column), QLatin1String(c.table), keyColumn, id.ToString())),
                  unreadable);
        EXPECT_NE(Sql(QStringLiteral("SELECT LAST_MODIFIED_DATE FROM IBF_AREA_ITEM WHERE IBF_AreaItem_ID = '%1'")
                          .arg(damaged.items[0]->ID.ToString())),
                  stampsBefore);
        // The file was added as New, so 1 shows that the step to InProgress was also made and
        // saved.
        EXPECT_EQ(Sql(QStringLiteral("SELECT FILE_STATE FROM IBF_FILE WHERE IBF_File_ID = '%1'")
                          .arg(damaged.file->ID.ToString())),
                  QStringLiteral("1"));
        // The log is the one place that tells of the text that was left alone.
        EXPECT_FALSE(log.LinesWith(QStringLiteral("is left as stored, it cannot be read")).isEmpty());
    }
}

TEST_F(ChangeTracking, AFileWithoutStagesGetsStageOneWithItsFileType) {
    // Added without a configuration, so the update of the file has to make the first stage itself.
    StoredFile plain = AddFile(1, 1, TEnumFileState::InProgress);
    app->SetCurrentFile(plain.file);
    app->UpdateHash(plain.file, true, false);
    const auto configuration =
        JSONModel_FileConfigItems::FromString(plain.file->Configuration().ValueOrDefault(QString()));
    ASSERT_EQ(configuration->stages.Count(), 1);
    EXPECT_EQ(configuration->stages[0]->stageID, 1);
    EXPECT_EQ(configuration->stages[0]->fileType, TEnumFileType::SiteAssessmentData);
    // An area without CompareID gets one on its first hash update.
    EXPECT_FALSE(plain.areas[0]->CompareID().HasValue());
    // The file's own update above left the area without a CompareID; it is the area's update that
    // gives it one.
    app->UpdateHash(plain.areas[0], true, false);
    ASSERT_TRUE(plain.areas[0]->CompareID().HasValue());
    // Having a value is not enough, since the empty GUID would be the same for all areas.
    EXPECT_FALSE(plain.areas[0]->CompareID().Value().IsEmpty());
}

TEST_F(ChangeTracking, OnlyTheSynchronisingThreadLeavesTheFileUnmarked) {
    // The two promises fix the order: the synchronising thread writes, the main thread checks and
    // edits, and only then may the other thread end its suppression.
    std::promise<void> edited, mainEdited;
    testsupport::TestThread sync("the synchronising thread", [&] {
        // Takes effect on the thread that creates it and lasts until the lambda ends, so it is
        // still active while the main thread edits.
        ChangeTrackingSuppression suppression(TChangeTrackingReason::Synchronizing);
        {
            // The lock is let go at the end of this inner block, before the thread waits. Held any
            // longer, it would keep the main thread from its edit while this thread waits for that
            // very edit.
            auto lock = std::unique_lock(Connection().Mutex());
            Item()->SetName(QStringLiteral("Written by the synchronisation"));
        }
        edited.set_value();
        // Still synchronising while the user edits.
        EXPECT_TRUE(testsupport::ReadyWithin(mainEdited.get_future(), "the user's edit"));
    });
    ASSERT_TRUE(testsupport::ReadyWithin(edited.get_future(), "the synchronisation's write"));
    // The other thread's write is complete here and its suppression still in force, so an unmarked
    // file is the result of the suppression.
    EXPECT_FALSE(IsFileModified(File()));
    {
        auto lock = std::unique_lock(Connection().Mutex());
        // Another item than the one the other thread wrote, changed while that thread is still
        // synchronising: a suppression that covered the whole process would leave the file
        // unmarked.
        stored.items[1]->SetName(QStringLiteral("Edited by the user meanwhile"));
    }
    EXPECT_TRUE(IsFileModified(File()));
    // Set after the check above, so the suppression cannot have ended before the mark was read.
    mainEdited.set_value();
    // Joined before the promises go out of scope, since the thread's lambda holds them by
    // reference.
    sync.Join();
}

TEST_F(ChangeTracking, PropertyChangesAreRecordedOncePerPropertyAndStage) {
    const QString first = Item()->Name();
    Item()->SetName(QStringLiteral("Second"));
    app->UpdateHash(Item(), true, true);  // stamps LastModifiedDate and the hash: not recorded
    app->UpdateAreaItemHistoryPropertyChanges(Item());
    // Saved between the two edits, so the second recording starts from an item whose stored name
    // is already Second.
    app->SaveAnchor();
    Item()->SetName(QStringLiteral("Third"));
    app->UpdateAreaItemHistoryPropertyChanges(Item());

    const auto history = JSONModel_AreaItemHistoryItems::FromString(Item()->History().ValueOrDefault(QString()));
    // GetEnsuredStage adds the stage when it is not there, so it is the count below, not this
    // call, that shows the change was recorded under stage 2.
    const JSONModel_AreaItemHistoryStage* stage = history->GetEnsuredStage(2);
    // Two renames in the same stage make one entry: it keeps the old value of the first edit and
    // takes the new value of the last, so Second appears in neither.
    ASSERT_EQ(stage->propertyChangeItems.Count(), 1);
    const JSONModel_PropertyChangeItem* change = stage->propertyChangeItems[0];
    EXPECT_EQ(change->propertyName, QStringLiteral("Name"));
    EXPECT_EQ(change->oldPropertyValue, first);
    EXPECT_EQ(change->newPropertyValue, QStringLiteral("Third"));
    EXPECT_EQ(change->userID, QStringLiteral("{0000000A-0000-0000-0000-000000000001}"));
}

// ---- removal and recovery --------------------------------------------------------------

class Removal : public ChangeTracking {
protected:
    void SetUp() override {
        // Calls the base of ChangeTracking and not ChangeTracking itself, which would add its own
        // file too; the tests count rows over whole tables and rely on the one file added here.
        AppFixture::SetUp();
        SaveLightingMapping(true);
        SignIn();
        // Two areas of two items: items 0 and 1 are in area 0, items 2 and 3 in area 1.
        stored = AddFile(2, 2, TEnumFileState::New, kStageTwo);
        app->SetCurrentFile(stored.file);
    }
    // Counts the areas of all files, read from the store and not from the objects in memory.
    QString AreaRows() const { return Sql(QStringLiteral("SELECT COUNT(*) FROM IBF_AREA")); }
    template <class Doc>
    static std::unique_ptr<Doc> HistoryOf(const rtl::Nullable<QString>& text) {
        // NULL is read like an empty text. The document is a copy of the text at this moment, so
        // after a further change it has to be read again.
        return Doc::FromString(text.ValueOrDefault(QString()));
    }
};

TEST_F(Removal, AnUploadedAreaIsMarkedDeletedAndANewOneIsDeleted) {
    // Nothing in its history says it was newly created in this stage, so it counts as uploaded.
    TIBF_Area* uploaded = stored.areas[0];
    app->RemoveArea(File(), uploaded);
    // Both rows are still there: the server knows this area, and the mark in its history is what
    // tells of the removal.
    EXPECT_EQ(AreaRows(), QStringLiteral("2"));
    auto history = HistoryOf<JSONModel_AreaHistoryItems>(uploaded->History());
    EXPECT_EQ(history->itemState, JSONModel_AreaItemObjectState::iosDeleted);
    const JSONModel_AreaHistoryItem* stage = history->GetEnsuredStage(2);
    EXPECT_EQ(stage->state, JSONModel_AreaHistoryItemState::hisDeletedArea);
    EXPECT_TRUE(stage->isDeleted);
    EXPECT_EQ(stage->fullName, QStringLiteral("Ann Auditor"));
    // The removal counts as work on the file, so it leaves the state New as an edit would.
    EXPECT_EQ(File()->FileState(), TEnumFileState::InProgress);

    // Recovered, it comes back without its former items.
    app->RecoverDeletedArea(File(), uploaded);
    // Read anew, because the document from above still shows the history as it was after the
    // removal.
    history = HistoryOf<JSONModel_AreaHistoryItems>(uploaded->History());
    EXPECT_EQ(history->itemState, JSONModel_AreaItemObjectState::iosActive);
    // The recovery changes the entry of the same stage, which now says recovered in place of
    // deleted.
    EXPECT_EQ(history->GetEnsuredStage(2)->state, JSONModel_AreaHistoryItemState::hisRecoveredArea);
    EXPECT_FALSE(history->GetEnsuredStage(2)->isDeleted);
    // The items were marked deleted together with the area, and recovering the area leaves those
    // marks standing.
    for (TIBF_AreaItem* item : *uploaded->AreaItems())
        EXPECT_EQ(HistoryOf<JSONModel_AreaItemHistoryItems>(item->History())->itemState,
                  JSONModel_AreaItemObjectState::iosDeleted);

    TIBF_Area* created = stored.areas[1];
    // This state is what makes the difference: an area created in this stage was never sent, so
    // its removal can take the row away.
    created->SetHistory(QStringLiteral(R"({"stages":[],"itemState":"iosNewlyCreated"})"));
    app->SaveAnchor();
    app->RemoveArea(File(), created);
    // Read straight after the removal without an anchor save, so RemoveArea writes its result
    // itself.
    EXPECT_EQ(AreaRows(), QStringLiteral("1"));
    EXPECT_EQ(File()->Areas()->Count(), 1);
}

TEST_F(Removal, RemovingAnAreaTakesItsLinksOutOfTheDrawings) {
    TIBF_Area* area = stored.areas[0];
    app->UpdateHash(area, true, false);  // gives it a CompareID
    // A link to another area, which has to survive; without it the test would also pass if all the
    // links were dropped.
    const QString kept = QStringLiteral("{00000000-0000-0000-0000-0000000000EE}");
    // One drawing with two links, the first to the area that is removed and the second to the one
    // kept.
    File()->SetFileDrawings(QStringLiteral(R"({"drawings":[{"name":"Floor 1","areaLinks":[{"areaCompareID":"%1"},)"
                                           R"({"areaCompareID":"%2"}]}]})")
                                .arg(CompareIDText(area), kept));
    app->RemoveArea(File(), area);
    const QString drawings = File()->FileDrawings().ValueOrDefault(QString());
    // The link has to go, because it would point to an area that is marked deleted; the drawing
    // and its other link stay.
    EXPECT_FALSE(drawings.contains(CompareIDText(area))) << drawings.toStdString();
    EXPECT_TRUE(drawings.contains(kept));
    EXPECT_TRUE(drawings.contains(QStringLiteral("Floor 1")));
}

TEST_F(Removal, RemovingAnItemRemovesTheControlLinksNamingIt) {
    TIBF_AreaItem* controlled = stored.items[0];
    // The control sits in the other area, so the links have to be found across the whole file and
    // not just beside the removed item.
    auto* sensor = new TIBF_AreaItem();
    sensor->SetName(QStringLiteral("Occupancy sensor"));
    sensor->SetClassIdentifier(QStringLiteral("Sensor"));
    sensor->SetArea(stored.areas[1]);
    stored.areas[1]->AreaItems()->Add(sensor);
    auto* link = new TIBF_ControlAreaItem();
    link->SetControl(sensor);
    // The link names the controlled item by its identifier and not by a reference, so the removal
    // has to look for the links that carry this identifier.
    link->SetAreaItemLinkID(controlled->ID);
    sensor->ControlledItems()->Add(link);
    app->SaveAnchor();
    // Makes sure the link was stored at all, so that the zero below is the work of the removal.
    ASSERT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM IBF_CONTROL_AREA_ITEM")), QStringLiteral("1"));

    app->RemoveAreaItem(File(), controlled);
    EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM IBF_CONTROL_AREA_ITEM")), QStringLiteral("0"));
    // The list in memory has to lose the link as well as the table, or a later save could meet an
    // object whose row is gone.
    EXPECT_EQ(sensor->ControlledItems()->Count(), 0);
    const auto history = HistoryOf<JSONModel_AreaItemHistoryItems>(controlled->History());
    EXPECT_EQ(history->itemState, JSONModel_AreaItemObjectState::iosDeleted);
    EXPECT_EQ(history->GetEnsuredStage(2)->state, JSONModel_AreaItemHistoryItemState::hisDeleted);
    EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM IBF_AREA_ITEM WHERE IBF_AreaItem_ID = '%1'")
                      .arg(controlled->ID.ToString())),
              QStringLiteral("1"));  // uploaded before: kept, marked deleted
}

// Several items removed together, each as one is removed: the links naming any of
// them go, an uploaded item stays marked deleted, one new in this stage goes.
TEST_F(Removal, RemovingSeveralItemsTreatsEachAsOne) {
    // Without a history, so it counts as uploaded before.
    TIBF_AreaItem* uploaded = stored.items[0];
    auto* added = new TIBF_AreaItem();
    added->SetName(QStringLiteral("New lamp"));
    // Marks the item as made in this stage, so its removal deletes the row instead of marking it.
    added->SetHistory(QStringLiteral(R"({"stages":[],"itemState":"iosNewlyCreated"})"));
    added->SetArea(stored.areas[1]);
    stored.areas[1]->AreaItems()->Add(added);
    auto* sensor = new TIBF_AreaItem();
    sensor->SetName(QStringLiteral("Occupancy sensor"));
    sensor->SetClassIdentifier(QStringLiteral("Sensor"));
    sensor->SetArea(stored.areas[1]);
    stored.areas[1]->AreaItems()->Add(sensor);
    app->SaveAnchor();  // the new items get their identifiers
    // Three links, one of them from the sensor to itself. That one names an item which is not
    // removed and has to remain: 3 links less 2 leaves the 1 expected below.
    for (const TIBF_AreaItem* controlled : std::vector<const TIBF_AreaItem*>{uploaded, added, sensor}) {
        auto* link = new TIBF_ControlAreaItem();
        link->SetControl(sensor);
        link->SetAreaItemLinkID(controlled->ID);
        sensor->ControlledItems()->Add(link);
    }
    // A second save, since the links could be made only after the first had given the items their
    // identifiers.
    app->SaveAnchor();
    // Copied before the removal, so the last check does not have to read an item that was removed.
    const QString addedID = added->ID.ToString();
    ASSERT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM IBF_CONTROL_AREA_ITEM")), QStringLiteral("3"));

    // The null entry between the two items has to be passed over without stopping the removal of
    // the one after it.
    app->RemoveAreaItems(File(), {uploaded, nullptr, added});
    EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM IBF_CONTROL_AREA_ITEM")), QStringLiteral("1"));
    EXPECT_EQ(sensor->ControlledItems()->Count(), 1);
    EXPECT_EQ(HistoryOf<JSONModel_AreaItemHistoryItems>(uploaded->History())->itemState,
              JSONModel_AreaItemObjectState::iosDeleted);
    EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM IBF_AREA_ITEM WHERE IBF_AreaItem_ID = '%1'")
                      .arg(uploaded->ID.ToString())),
              QStringLiteral("1"));
    // The row is gone altogether, unlike that of the uploaded item checked just before.
    EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM IBF_AREA_ITEM WHERE IBF_AreaItem_ID = '%1'").arg(addedID)),
              QStringLiteral("0"));
}

// A failure on the way (here the before-deleting hook of the second item) leaves the
// first removal in memory as it was done, its area's and the file's history included,
// and nothing saved.
TEST_F(Removal, AFailureOnTheWayKeepsTheEarlierRemovalsInMemoryUnsaved) {
    // Lets the first deletion through and refuses the next, which stops the removal between two
    // items.
    class FailingOnSecond : public FakeItemHooks {
    public:
        TModifiedProperties HandleOnBeforeItemDeleting(TIBF_File* file, TIBF_Area* area, TBOBaseObject* item,
                                                       TBOBaseObject* existing, const TransformationV1* transformation,
                                                       const QString& measureID) override {
            // Relies on the base class noting its calls: the list is empty at the first item and
            // filled at the second.
            if (!calls.empty()) throw rtl::Exception(QStringLiteral("refused"));
            return FakeItemHooks::HandleOnBeforeItemDeleting(file, area, item, existing, transformation, measureID);
        }
    } hooks;
    app->SetItemHooks(&hooks);
    // Moves the clock so the stamps of the first removal can be told from those of the set-up.
    clock.Advance(60000);
    // Items 0 and 2 lie in areas 0 and 1, so the failure comes when the work on the first area is
    // done and that on the second has begun.
    EXPECT_THROW(app->RemoveAreaItems(File(), {stored.items[0], stored.items[2]}), rtl::Exception);
    // The hooks are a local object, so the application must let go of the pointer before the test
    // ends.
    app->SetItemHooks(nullptr);

    const rtl::TDateTime now = rtl::NowUtc();
    EXPECT_EQ(HistoryOf<JSONModel_AreaItemHistoryItems>(stored.items[0]->History())->itemState,
              JSONModel_AreaItemObjectState::iosDeleted);
    // Read without ensuring a stage (that would add one).
    const auto firstArea = HistoryOf<JSONModel_AreaHistoryItems>(stored.areas[0]->History());
    // A history can come back as no document at all, so the pointer is checked before the count;
    // with an ASSERT, the lines below do not read a stage that is not there.
    ASSERT_TRUE(firstArea && firstArea->stages.Count() == 1) << stored.areas[0]->History().ValueOrDefault().toStdString();
    EXPECT_EQ(firstArea->stages[0]->stageID, 2);
    EXPECT_EQ(firstArea->stages[0]->lastChanged, now);
    const auto file = HistoryOf<JSONModel_FileHistoryItems>(File()->History());
    ASSERT_TRUE(file && file->stages.Count() == 1) << File()->History().ValueOrDefault().toStdString();
    EXPECT_EQ(file->stages[0]->stageID, 2);
    EXPECT_EQ(file->stages[0]->lastChanged, now);
    EXPECT_EQ(File()->FileState(), TEnumFileState::InProgress);
    // The refused item and its area are untouched: the hook is called before anything is written
    // about the deletion.
    EXPECT_EQ(stored.items[2]->History(), rtl::Nullable<QString>());
    EXPECT_EQ(stored.areas[1]->History(), rtl::Nullable<QString>());
    // The first area has a history in memory by now, and the store still has none, which shows
    // that the failure kept the save from happening.
    EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM IBF_AREA WHERE HISTORY IS NOT NULL")), QStringLiteral("0"));
}

// What marks a file already in progress (uploaded before) for upload: every change a
// user makes, also one written without a setter's change report; nothing else does.
struct MarkCase {
    // Becomes part of the test's name, for which GoogleTest allows letters, digits and
    // underscores; the readable description is in the next field.
    const char* name;
    const char* what;
    // Makes the change on the application and file of the running test. The cases are built before
    // any fixture exists, so the lambdas take both as parameters and capture nothing.
    std::function<void(TKOApplication& app, const StoredFile& file)> change;
    bool marked;
};

class MarkForUpload : public ChangeTracking, public ::testing::WithParamInterface<MarkCase> {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        SaveLightingMapping(true);
        SignIn();
        // In progress from the start, so a mark cannot be a by-product of the step from New to
        // InProgress.
        stored = AddFile(2, 2, TEnumFileState::InProgress, kStageTwo);
        app->SetCurrentFile(stored.file);
        // As the file is after a download and the start: its items' hashes as stored.
        app->RehashFiles();
        // Cleared after the rehash and before the save, so that the mark is off in memory and in
        // the store, whatever the set-up did to it.
        GetFileState(stored.file)->SetIsModified(false);
        app->SaveAnchor();
    }
    // The file state's mark as the store holds it, through a manager of its own.
    QString StoredMark() const {
        // The file has one state row, so the first line with this beginning is the one wanted.
        for (const QString& row : StoredFileRows(Connection().FileName(), stored.file->ID))
            if (row.startsWith(QStringLiteral("file state:"))) return row;
        return QStringLiteral("no file state");
    }
};

TEST_P(MarkForUpload, EveryUserChangeMarksTheFileAndNothingElseDoes) {
    const MarkCase& c = GetParam();
    // Stops the case when the start is already marked, since its result would then say nothing
    // about the change.
    ASSERT_EQ(StoredMark(), QStringLiteral("file state: modified=0"));
    clock.Advance(60000);
    c.change(*app, stored);
    // Several of the changes are made in memory only; the save brings the mark to the store, where
    // the second check reads it.
    app->SaveAnchor();
    // The mark is checked in memory and in the store, as the two could differ if the state were
    // not saved with the file.
    EXPECT_EQ(IsFileModified(File()), c.marked) << c.what;
    EXPECT_EQ(StoredMark(), QStringLiteral("file state: modified=%1").arg(int(c.marked))) << c.what;
    // The state stays what it was in the marking cases too: the mark for upload and the state are
    // separate values.
    EXPECT_EQ(File()->FileState(), TEnumFileState::InProgress) << c.what;
}

// Each case holds its test name, a description, the change, and whether the file has to be marked
// after it.
const MarkCase kMarkCases[] = {
    {"ItemRemoved", "an item removed", [](TKOApplication& app, const StoredFile& f) { app.RemoveAreaItem(f.file, f.items[0]); }, true},
    {"AreaRemoved", "an area removed", [](TKOApplication& app, const StoredFile& f) { app.RemoveArea(f.file, f.areas[0]); }, true},
    {"EmptyAreaRecovered", "an empty area recovered",
     [](TKOApplication& app, const StoredFile& f) {
         // Removed on an earlier visit and uploaded since: stored deleted, unmarked.
         TIBF_Area* area = f.areas[0];
         // Goes over a copy of the list, since removing an item changes the list that would
         // otherwise be iterated.
         for (TIBF_AreaItem* item : std::vector<TIBF_AreaItem*>(area->AreaItems()->begin(), area->AreaItems()->end()))
             area->AreaItems()->Remove(item);
         area->SetHistory(QStringLiteral(R"({"stages":[],"itemState":"iosDeleted"})"));
         app.SaveAnchor();
         // The preparation above may have marked the file itself, so the mark is cleared and saved
         // again; what the test finds afterwards comes from the recovery.
         GetFileState(f.file)->SetIsModified(false);
         app.SaveAnchor();
         app.RecoverDeletedArea(f.file, area);
     },
     true},
    {"HistoryWrittenThenStamped", "an item's history written, then its hash update",
     [](TKOApplication& app, const StoredFile& f) {
         // Writing the history reports no change, so the setter does not mark the file; the hash
         // update after it has to.
         f.items[0]->SetHistory(QStringLiteral(R"({"stages":[{"stageID":2,"state":"hisInstalled"}]})"));
         // Not forced, so the update must notice by itself that the item differs.
         app.UpdateHash(f.items[0], false, true);
     },
     true},
    {"DocumentsWrittenThenStamped", "a file's documents written straight into the field, then its hash update",
     [](TKOApplication& app, const StoredFile& f) {
         // Goes to the field through the class information and so passes by the setter with its
         // change report.
         const meta::FieldInfo* field = meta::ClassOf(f.file)->FindField(u"FSignableDocuments");
         // The value is wrapped as the nullable text the field holds, not as a plain string.
         field->SetValue(f.file, meta::TValue(rtl::Nullable<QString>(QStringLiteral(R"({"documents":[]})"))));
         app.UpdateHash(f.file, false, true);
     },
     true},
    {"StampNotMarking", "a hash update that does not mark", [](TKOApplication& app, const StoredFile& f) { app.UpdateHash(f.file, true, false); },
     false},
    {"UnchangedFileStamp", "a hash update of an unchanged file", [](TKOApplication& app, const StoredFile& f) { app.UpdateHash(f.file, false, true); },
     false},
    {"Rehash", "a rehash that finds every hash as stored", [](TKOApplication& app, const StoredFile&) { app.RehashFiles(); },
     false},
    {"SynchronisingThread", "a hash update that marks, on a synchronising thread",
     [](TKOApplication& app, const StoredFile& f) {
         // The suppression works per thread, so the case needs a thread of its own; the main
         // thread's tracking is not affected.
         std::thread sync([&] {
             ChangeTrackingSuppression suppression(TChangeTrackingReason::Synchronizing);
             // The thread changes managed objects and therefore holds the store's lock, which also
             // keeps it apart from the main thread.
             auto lock = std::unique_lock(app.ObjectManager()->Connection().Mutex());
             f.items[0]->SetHistory(QStringLiteral(R"({"stages":[{"stageID":2,"state":"hisInstalled"}]})"));
             // Forced and asked to mark: even so, the suppression has to win.
             app.UpdateHash(f.items[0], true, true);
         });
         // Waits for the thread before the case returns, because the lambda refers to its
         // parameters and the test goes on to save and check.
         sync.join();
     },
     false},
};

// Uses the short name of each case in place of a running number, so a failure can be told from the
// test's name.
INSTANTIATE_TEST_SUITE_P(Changes, MarkForUpload, ::testing::ValuesIn(kMarkCases),
                         [](const ::testing::TestParamInfo<MarkCase>& info) { return std::string(info.param.name); });

TEST_F(Removal, RehashingLogsAChangedHashOncePerGroupAndDropsDuplicateUtilities) {
    // Both items of the first area become equal and differ from what was stored.
    for (int i = 0; i < 2; ++i) {
        // Items 0 and 1 make up the first area. With the same name and the same old hash they form
        // one group and end with the same new hash.
        stored.items[i]->SetName(QStringLiteral("Same lamp"));
        stored.items[i]->SetAreaItemHashID(QStringLiteral("OLDHASH"));
    }
    // Gas and GAS are the same fuel type when letter case is ignored, so one of them goes and 2 of
    // the 3 utilities remain.
    for (const char* fuel : {"Gas", "GAS", "Electricity"}) {
        auto* utility = new TIBF_Utility();
        utility->SetFuelType(QString::fromLatin1(fuel));
        utility->Set_File(File());
        File()->Utilities()->Add(utility);
    }
    app->SaveAnchor();
    testsupport::LogCapture log;
    app->RehashFiles();
    // Searching with the old hash leaves out the messages about other items. Two items changed,
    // but one line is expected, as they share old hash, new hash and name.
    const QStringList changed = log.InfoMessages().filter(QStringLiteral("Rehash - Hash Changed from OLDHASH to "));
    ASSERT_EQ(changed.size(), 1) << log.InfoMessages().join(u'\n').toStdString();
    EXPECT_TRUE(changed[0].endsWith(QStringLiteral(" for Same lamp")));
    EXPECT_EQ(stored.items[0]->AreaItemHashID(), stored.items[1]->AreaItemHashID());
    EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM IBF_UTILITY")), QStringLiteral("2"));
    // The duplicate has to leave the file's list in memory too, or the next anchor save could
    // still reach it.
    EXPECT_EQ(File()->Utilities()->Count(), 2);
    EXPECT_EQ(log.InfoMessages().filter(QStringLiteral("Rehash Files - ")),
              (QStringList{"Rehash Files - Start", "Rehash Files - Done"}));
}

// A file type stored as a number reads as that type; a file whose configuration
// cannot be read is logged and left as stored while the others are rehashed.
TEST_F(Removal, RehashingReadsNumericFileTypesAndSkipsAFileWithAnUnreadableStage) {
    // 5 lies in the range of file types and is read as one of them; the 99 below lies outside 0 to
    // 12 and makes the configuration unreadable.
    const StoredFile numeric = AddFile(1, 1, TEnumFileState::New, QStringLiteral(R"({"stages":[{"stageID":2,"fileType":5}]})"));
    const QString badConfiguration = QStringLiteral(R"({"stages":[{"stageID":2,"fileType":99}]})");
    const StoredFile bad = AddFile(1, 1, TEnumFileState::New, badConfiguration);
    // A made-up old hash shows afterwards whether a file was rehashed: it is replaced in the one
    // and still there in the other.
    for (const StoredFile* file : {&numeric, &bad}) file->items.front()->SetAreaItemHashID(QStringLiteral("OLDHASH"));
    app->SaveAnchor();
    // Making the file current reads its configuration, which must work with a numeric file type as
    // well.
    EXPECT_NO_THROW(app->SetCurrentFile(numeric.file));
    EXPECT_EQ(GetFileStageID(numeric.file), 2);

    testsupport::LogCapture log;
    EXPECT_NO_THROW(app->RehashFiles());
    EXPECT_NE(numeric.items.front()->AreaItemHashID(), QStringLiteral("OLDHASH"));
    EXPECT_EQ(bad.items.front()->AreaItemHashID(), QStringLiteral("OLDHASH"));
    const QString badID = bad.file->ID.ToString();
    // The configuration is stored as it was, not repaired or emptied.
    EXPECT_EQ(Sql(QStringLiteral("SELECT CONFIGURATION FROM IBF_FILE WHERE IBF_File_ID = '%1'").arg(badID)),
              badConfiguration);
    const QStringList skipped = log.LinesWith(QStringLiteral("Rehash Files: file "));
    ASSERT_EQ(skipped.size(), 1);
    EXPECT_TRUE(skipped[0].contains(QStringLiteral("[EXCEPT] Rehash Files: file %1 is skipped, its configuration cannot be "
                                                   "read: JSONModel_FileConfigItem.fileType: 99 is no value of "
                                                   "TEnumFileType (a name, or a number from 0 to 12)")
                                        .arg(badID)))
        << skipped[0].toStdString();
    // The closing line is logged although a file was skipped, so the rehash went through to its
    // end.
    EXPECT_EQ(log.InfoMessages().filter(QStringLiteral("Rehash Files - ")),
              (QStringList{"Rehash Files - Start", "Rehash Files - Done"}));
}

// A file with a history, a configuration or the item notes that the rehash would read
// and cannot is skipped whole, its duplicate utilities kept, and logged in one line
// naming the text; the file beside it is rehashed and the rehash ends normally.
TEST_F(Removal, RehashingSkipsAFileWithAnUnreadableTextWholeAndRehashesTheOthers) {
    struct Case {
        // Shown through SCOPED_TRACE, as all cases run in one test and the line number alone would
        // not tell them apart.
        const char* name;
        std::function<void(const StoredFile&)> damage;
        std::function<QString(const StoredFile&)> named;  // what the log line names
    };
    const QString cut = QStringLiteral(R"({"stages":[)");
    // Nested far deeper than a real document, so reading it has to end in an ordinary error and
    // not exhaust the stack.
    const QString nested = QString(100000, u'[');
    const QString notJson = QStringLiteral("[[[[x");
    // The damage goes from text that is no JSON to JSON of the wrong kind, an object or a number
    // where a list belongs. It sits at different depths of the file; items[3], for instance, is
    // the second item of area 1.
    const Case cases[] = {
        {"area history", [&](const StoredFile& f) { f.areas[1]->SetHistory(cut); },
         [](const StoredFile& f) { return QStringLiteral("history of area %1 [%2]").arg(f.areas[1]->ID.ToString(), f.areas[1]->Name()); }},
        {"item history", [&](const StoredFile& f) { f.items[3]->SetHistory(notJson); },
         [](const StoredFile& f) { return QStringLiteral("history of item %1 [%2]").arg(f.items[3]->ID.ToString(), f.items[3]->Name()); }},
        {"area configuration", [&](const StoredFile& f) { f.areas[0]->SetConfiguration(nested); },
         [](const StoredFile& f) { return QStringLiteral("configuration of area %1 [%2]").arg(f.areas[0]->ID.ToString(), f.areas[0]->Name()); }},
        {"file history", [&](const StoredFile& f) { f.file->SetHistory(QStringLiteral(R"({"stages":{}})")); },
         [](const StoredFile&) { return QStringLiteral("history"); }},
        {"item notes", [&](const StoredFile& f) { f.file->SetAreaItemNotes(QStringLiteral(R"({"textNotes":5})")); },
         [](const StoredFile&) { return QStringLiteral("AreaItemNotes"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture's own file stays readable and serves as the one beside it; the damaged file
        // is made anew in each round.
        const StoredFile bad = AddFile(2, 2, TEnumFileState::New, kStageTwo);
        // A pair that the rehash would reduce to one. Both have to stay, which shows that the file
        // was left before any part of it was changed.
        for (const char* fuel : {"Gas", "GAS"}) {
            auto* utility = new TIBF_Utility();
            utility->SetFuelType(QString::fromLatin1(fuel));
            utility->Set_File(bad.file);
            bad.file->Utilities()->Add(utility);
        }
        // The cast gives both pointers one type, which the list in braces needs. The old hashes
        // are set again each round, since the rehash of the round before replaced those of the
        // readable file.
        for (const StoredFile* file : {static_cast<const StoredFile*>(&stored), &bad})
            for (TIBF_AreaItem* item : file->items) item->SetAreaItemHashID(QStringLiteral("OLDHASH"));
        c.damage(bad);
        app->SaveAnchor();
        // Taken from the store after the damage was saved, so it is the state the rehash must
        // leave behind.
        const QStringList before = StoredFileRows(Connection().FileName(), bad.file->ID);
        // A stamp written during the rehash would differ by a minute and show up in the comparison
        // of the rows.
        clock.Advance(60000);

        testsupport::LogCapture log;
        EXPECT_NO_THROW(app->RehashFiles());
        EXPECT_NE(stored.items.front()->AreaItemHashID(), QStringLiteral("OLDHASH"));
        EXPECT_EQ(bad.items.front()->AreaItemHashID(), QStringLiteral("OLDHASH"));
        EXPECT_EQ(StoredFileRows(Connection().FileName(), bad.file->ID), before);
        EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM IBF_UTILITY WHERE IBF_Utility_File_ID = '%1'")
                          .arg(bad.file->ID.ToString())),
                  QStringLiteral("2"));
        const QStringList skipped = log.LinesWith(QStringLiteral("Rehash Files: file "));
        ASSERT_EQ(skipped.size(), 1);
        EXPECT_TRUE(skipped[0].contains(QStringLiteral("[EXCEPT] Rehash Files: file %1 is skipped, its %2 cannot be read: ")
                                            .arg(bad.file->ID.ToString(), c.named(bad))))
            << skipped[0].toStdString();
        EXPECT_EQ(log.InfoMessages().filter(QStringLiteral("Rehash Files - ")),
                  (QStringList{"Rehash Files - Start", "Rehash Files - Done"}));
        // The damaged file goes before the next round, or that rehash would log a skipped line for
        // it as well and the count of one would fail.
        app->RemoveFile(bad.file);
    }
}

// ---- removal across areas, row by row -----------------------------------------------------

// What removing items from many areas at once leaves in the store, read back through a
// second object manager, against the result recorded before
// (support/RemovalGolden.txt; KELVANE_WRITE_REMOVAL_GOLDEN=1 writes it anew). Under a
// fixed clock in a zone whose UTC differs from local time, on a file of five areas of
// two items each: a copy in every area, two copies in one area, an item new in this
// stage among uploaded ones, areas that already have history entries of an earlier
// stage, an area whose history cannot be read, and a file without stages.
struct RemovalShape {
    // Serves as test name and as heading of the recorded block, so renaming a shape separates it
    // from its recorded result.
    const char* what;
    bool withStages;         // the file's configuration names stages 1 and 2
    // The order is part of the case: 2, 0, 3, 8 goes from area 1 to area 0, back to area 1 and on
    // to area 4.
    std::vector<int> items;  // the items removed, in this order (area a holds 2a and 2a+1)
    int newlyCreated;        // the item new in this stage, -1 for none
    int unreadableArea;      // the area whose history cannot be read, -1 for none
};
// GoogleTest finds this function by name and prints the shape's text with it instead of the bytes
// of the struct.
void PrintTo(const RemovalShape& shape, std::ostream* os) { *os << shape.what; }

class RemovalResult : public AppFixture,
                      protected testsupport::TimeZoneOverride,
                      public ::testing::WithParamInterface<RemovalShape> {
protected:
    void SetUp() override {
        // Set before the application starts, so that whatever it sets up already works in this
        // zone.
        SetZone("America/New_York");
        AppFixture::SetUp();
        SaveLightingMapping();
        SignIn();
    }

    QStringList StoredRows(const rtl::TGUID& fileID) const { return StoredFileRows(Connection().FileName(), fileID); }
};

TEST_P(RemovalResult, StoresWhatItStoredBefore) {
    const RemovalShape& c = GetParam();
    // Five areas of two items, so item i is in area i / 2: item 3, for example, is the second one
    // of area 1.
    StoredFile stored = AddFile(5, 2, TEnumFileState::New, c.withStages ? kStageTwo : QString());
    app->SetCurrentFile(stored.file);
    // Areas 3 and 4 were changed in stage 1; the file has a measure and a history entry.
    for (int a : {3, 4})
        stored.areas[size_t(a)]->SetHistory(QStringLiteral(
            R"({"stages":[{"id":"{B0000000-0000-0000-0000-00000000000%1}","stageID":1,"state":"hisNoChangeArea",)"
            R"("lastChanged":"2020-01-02T03:04:05.000Z","userID":"u0","fullName":"Earlier"}],"itemState":"iosActive"})")
                                                .arg(a));
    stored.file->SetHistory(QStringLiteral(
        R"({"stages":[{"id":"{A0000000-0000-0000-0000-000000000001}","stageID":1,"lastChanged":"2020-01-02T03:04:05.000Z","userID":"u0","fullName":"Earlier"}]})"));
    stored.file->SetFileMeasures(QStringLiteral(R"({"items":[{"id":"m1","title":"Retrofit"}]})"));
    if (c.newlyCreated >= 0)
        stored.items[size_t(c.newlyCreated)]->SetHistory(QStringLiteral(R"({"stages":[],"itemState":"iosNewlyCreated"})"));
    // Comes after the histories set above and replaces the one of its area, whichever that is.
    if (c.unreadableArea >= 0) stored.areas[size_t(c.unreadableArea)]->SetHistory(QStringLiteral("{not a document"));
    app->SaveAnchor();
    // An hour lies between set-up and removal, so the rows tell which stamps the removal wrote.
    clock.Advance(3600000);

    std::vector<TIBF_AreaItem*> items;
    for (int i : c.items) items.push_back(stored.items[size_t(i)]);
    // One call for all the items, saved by the call itself: the rows are read below with no anchor
    // save between.
    app->RemoveAreaItems(stored.file, items);

    const QStringList rows = StoredRows(stored.file->ID);
    // Relative to the working directory, so the tests have to run from the folder that holds
    // `support`.
    const QString path = QStringLiteral("support/RemovalGolden.txt");
    const QString header = QStringLiteral("== ") + QString::fromUtf8(c.what);
    QFile in(path);
    QStringList all;
    // When the file cannot be opened the list stays empty, so the first recording can start
    // without one. Empty lines are dropped, among them the one after the last line break.
    if (in.open(QIODevice::ReadOnly)) all = QString::fromUtf8(in.readAll()).split(u'\n', Qt::SkipEmptyParts);
    in.close();
    const qsizetype start = all.indexOf(header);
    // The end is one past the last row of the block, at the next heading or the end of the file.
    // With headings at 10 and 25, start is 10, end is 25, and the rows are the 14 from 11 to 24.
    qsizetype end = start < 0 ? -1 : start + 1;
    while (end >= 0 && end < all.size() && !all[end].startsWith(QStringLiteral("== "))) ++end;
    if (qEnvironmentVariableIsSet("KELVANE_WRITE_REMOVAL_GOLDEN")) {
        // Takes out the block of this shape alone, heading included, and the new one is added at
        // the end. The blocks of the other shapes stay, and their order does not matter because
        // each is found by its heading.
        if (start >= 0) all.remove(start, end - start);
        all << header << rows;
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write((all.join(u'\n') + u'\n').toUtf8());
        // Reported as skipped, since a run that records has compared nothing.
        GTEST_SKIP() << "written " << path.toStdString();
    }
    ASSERT_GE(start, 0) << "no recorded result for " << c.what << ":\n" << rows.join(u'\n').toStdString();
    const QStringList expected = all.mid(start + 1, end - start - 1);
    // The lengths have to agree before the loop, which reads both lists with the same index.
    ASSERT_EQ(rows.size(), expected.size()) << rows.join(u'\n').toStdString();
    for (qsizetype i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i], expected[i]) << "row " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, RemovalResult,
    ::testing::Values(RemovalShape{"a_copy_in_every_area", true, {0, 2, 4, 6, 8}, -1, -1},
                      RemovalShape{"two_copies_in_one_area", true, {2, 0, 3, 8}, -1, -1},
                      RemovalShape{"a_new_item_among_uploaded_ones", true, {0, 3, 4, 9}, 3, -1},
                      RemovalShape{"an_area_history_that_cannot_be_read", true, {0, 2, 4, 5}, -1, 1},
                      RemovalShape{"a_file_without_stages", false, {0, 1, 2, 6, 7}, -1, -1}),
    [](const ::testing::TestParamInfo<RemovalShape>& info) { return std::string(info.param.what); });

// ---- the catalogue handshake -------------------------------------------------------------

class AnchorSaveWithLoader : public ChangeTracking {
protected:
    void SetUp() override {
        ChangeTracking::SetUp();
        auto fake = std::make_unique<apptest::FakeAreaItemLookup>();
        // The plain pointer is taken before ownership moves to the application, and is valid as
        // long as the application keeps this lookup.
        lookup = fake.get();
        app->SetAreaItemLookup(std::move(fake));
        // Starts the loader and is the first entry in its log, which is why the expected logs
        // below begin with it.
        lookup->Initialize();
    }
    apptest::FakeAreaItemLookup* lookup = nullptr;
};

TEST_F(AnchorSaveWithLoader, PausesTheLoaderAroundTheSaveWithoutADeadlock) {
    // Gives the save something to write, so that there is a commit to look at.
    Item()->SetName(QStringLiteral("Saved while the catalogue loads"));
    CommitCounter commits(Connection());
    // The note is made during the commit, so its place in the log and its wording both tell
    // whether the loader was paused at that time.
    commits.onCommit = [this] { lookup->Note(lookup->IsPaused() ? QStringLiteral("commit while paused")
                                                                : QStringLiteral("commit while running")); };
    app->SaveAnchor();
    EXPECT_FALSE(lookup->gaveUp) << "the loader waited for the main thread in vain";
    // The loader reports progress on the main thread before it pauses, while the main thread is
    // the one that waits for the pause. The save therefore has to serve such calls during the
    // wait, or neither side would go on.
    EXPECT_EQ(lookup->Log(), (QStringList{"Initialize", "Pause", "progress on the main thread", "paused",
                                          "commit while paused", "Resume", "running"}));
    EXPECT_FALSE(lookup->IsPaused());
}

TEST_F(AnchorSaveWithLoader, ResumesTheLoaderWhenTheSaveFails) {
    // Leaves the main thread out of the pause, as this test is about the failing save and not the
    // handshake.
    lookup->needsMainThreadToPause = false;
    // A temporary trigger belongs to this connection and is not written to the database file. It
    // makes an update of an item's row fail in the middle of the save.
    Connection().Execute(QStringLiteral(
        "CREATE TEMP TRIGGER refuse BEFORE UPDATE ON IBF_AREA_ITEM BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    Item()->SetName(QStringLiteral("Refused by the store"));
    EXPECT_ANY_THROW(app->SaveAnchor());
    const QStringList log = lookup->Log();
    // Makes sure there are two entries to take from the end; how the log begins does not matter
    // here.
    ASSERT_GE(log.size(), 2);
    // The failed save must resume the loader on its way out, or the catalogue would stay paused
    // for good.
    EXPECT_EQ(log.mid(log.size() - 2), (QStringList{"Resume", "running"}));
    EXPECT_FALSE(lookup->IsPaused());
    Connection().Execute(QStringLiteral("DROP TRIGGER refuse"));
}

TEST_F(AnchorSaveWithLoader, ALoaderThatHasFinishedIsNotAsked) {
    lookup->Finish();
    app->SaveAnchor();
    // Neither Pause nor Resume is in the log: with nothing left to load, the save needs no
    // handshake.
    EXPECT_EQ(lookup->Log(), QStringList{"Initialize"});
}


// ---- the rehash, row by row --------------------------------------------------------------

// What a start-up's rehash leaves in the store, every row of every table, against the
// result recorded before (support/RehashGolden.txt; KELVANE_WRITE_REHASH_GOLDEN=1 writes
// it anew). Under a fixed clock in a zone whose UTC differs from local time: a file of
// stage 2 whose groups are unchanged, changed across two areas, changed into items that
// now differ, and left out (a deleted area, a deleted item), with measures and notes
// naming the old hashes; and a file without stages, areas or comparison ids, holding
// utilities whose fuel types differ only in letter case.
class RehashResult : public AppFixture, protected testsupport::TimeZoneOverride {
protected:
    void SetUp() override {
        SetZone("America/New_York");
        AppFixture::SetUp();
    }

    // An item's class, content and stored hash; a stored hash "current" is the item's
    // own content hash.
    static void Shape(TIBF_AreaItem* item, const QString& name, double watts, const QString& storedHash) {
        // Name and value come before the hash, because "current" computes it from the content the
        // item has at that point.
        item->SetName(name);
        item->SetF1(watts);
        item->SetAreaItemHashID(storedHash == u"current" ? GetAreaItemContentHash(*item).ValueOrDefault(QString())
                                                           : storedHash);
    }

    void BuildFiles() {
        SaveLightingMapping();
        SignIn();

        // Three areas of four items: items 0 to 3, 4 to 7 and 8 to 11. Items with the same stored
        // hash form a group, also across areas.
        StoredFile a = AddFile(3, 4, TEnumFileState::InProgress, kStageTwo);
        a.areas[0]->SetCompareID(rtl::TGUID::FromString(QStringLiteral("{C0000000-0000-0000-0000-000000000001}")));
        // Items 0 and 4 already hold the hash of their content, so this group has nothing to
        // change.
        Shape(a.items[0], QStringLiteral("Lamp"), 32, QStringLiteral("current"));
        Shape(a.items[4], QStringLiteral("Lamp"), 32, QStringLiteral("current"));
        // Items 1 and 5 share an outdated hash and still have equal content, so one old hash leads
        // to one new one.
        Shape(a.items[1], QStringLiteral("Tube"), 28, QStringLiteral("OLDHASH-TUBE"));
        Shape(a.items[5], QStringLiteral("Tube"), 28, QStringLiteral("OLDHASH-TUBE"));
        // Items 2 and 6 share a stored hash but differ in content by now, so one old hash leads to
        // two new ones.
        Shape(a.items[2], QStringLiteral("Fan"), 40, QStringLiteral("OLDHASH-MIX"));
        Shape(a.items[6], QStringLiteral("Heater"), 1500, QStringLiteral("OLDHASH-MIX"));
        Shape(a.items[3], QStringLiteral("Old lamp"), 60, QStringLiteral("OLDHASH-DELETED"));
        // The same content as items 0 and 4 under another stored hash, so two groups that were
        // apart come to the same content hash.
        Shape(a.items[7], QStringLiteral("Lamp"), 32, QStringLiteral("OLDHASH-LAMP2"));
        JSONModel_AreaItemHistoryItems deletedItem;
        deletedItem.itemState = JSONModel_AreaItemObjectState::iosDeleted;
        // The old lamp is marked deleted while its area is not, so it has to be left out on its
        // own account.
        a.items[3]->SetHistory(JSONModel_AreaItemHistoryItems::ToString(&deletedItem));
        JSONModel_AreaHistoryItems deletedArea;
        deletedArea.itemState = JSONModel_AreaItemObjectState::iosDeleted;
        // Here the area carries the mark; its four items, shaped in the next line, have no mark of
        // their own.
        a.areas[2]->SetHistory(JSONModel_AreaHistoryItems::ToString(&deletedArea));
        for (int i = 8; i < 12; ++i) Shape(a.items[size_t(i)], QStringLiteral("Gone"), 10, QStringLiteral("OLDHASH-GONE"));
        a.file->SetHistory(QStringLiteral(
            R"({"stages":[{"id":"{A0000000-0000-0000-0000-000000000001}","stageID":1,"lastChanged":"2020-01-02T03:04:05.000Z","userID":"u0","fullName":"Earlier"}]})"));
        // The filters name the group that moves as one, the group that splits, and the one in the
        // deleted area. The last is the first hash in small letters, so the recorded rows also
        // show how letter case is treated.
        a.file->SetFileMeasures(QStringLiteral(
            R"({"items":[{"id":"m1","title":"Retrofit","transformations":[)"
            R"({"id":"t1","operation":"exchange","filter":{"filterMode":"hash","filterHash":"OLDHASH-TUBE","classIdentifier":"Lighting"}},)"
            R"({"id":"t2","operation":"remove","filter":{"filterMode":"hash","filterHash":"OLDHASH-MIX","classIdentifier":"Lighting"}},)"
            R"({"id":"t3","operation":"remove","filter":{"filterMode":"hash","filterHash":"OLDHASH-GONE","classIdentifier":"Lighting"}},)"
            R"({"id":"t4","operation":"remove","filter":{"filterMode":"hash","filterHash":"oldhash-tube","classIdentifier":"Lighting"}}]}]})"));
        // Notes on the same kinds of group as the measures, and one on the hash of item 7, whose
        // content already exists under another hash.
        a.file->SetAreaItemNotes(QStringLiteral(
            R"({"textNotes":[{"id":"n1","hash":"OLDHASH-TUBE","text":"flickers"},{"id":"n2","hash":"OLDHASH-GONE","text":"gone"}],)"
            R"("photoNotes":[{"id":"p1","hash":"OLDHASH-MIX","photo":"p1.jpg"},{"id":"p2","hash":"OLDHASH-LAMP2","photo":"p2.jpg"}]})"));

        // No configuration and no CompareID on its areas, so the recorded rows show what the
        // start-up makes of such a file.
        StoredFile b = AddFile(2, 2, TEnumFileState::New);
        for (TIBF_AreaItem* item : b.items) Shape(item, QStringLiteral("Bulb"), 60, QStringLiteral("OLDHASH-B"));
        // Three of the five differ only in letter case, so three distinct fuel types are left:
        // gas, electricity and oil.
        for (const char* fuel : {"Gas", "Electricity", "GAS", "gas", "Oil"}) {
            auto* utility = new TIBF_Utility();
            utility->SetFuelType(QString::fromLatin1(fuel));
            utility->Set_File(b.file);
            b.file->Utilities()->Add(utility);
        }
        app->SaveAnchor();
    }

    // The store as a later start finds it: the objects are forgotten, the start-up reads
    // the settings and the anchor's graph and rehashes every file.
    QStringList RestartAndDump() {
        // The current file is given up first, because the clearing below lets go of the objects it
        // belongs to. From there on no pointer from BuildFiles may be used.
        app->SetCurrentFile(nullptr);
        app->StartupObject().ClearForAccountChange();
        Manager().Clear();
        // Stamps written by the start-up lie an hour after those of the set-up and can be told
        // apart in the rows.
        clock.Advance(3600000);
        // Does what the test is about: it loads the graph from the store again and rehashes it,
        // with no object left over from BuildFiles.
        app->StartupObject().StartWorkingAction();
        // Takes all tables, so a change in a row that no other test looks at is noticed too.
        QStringList rows = testsupport::DumpStore(Connection().Handle());
        // The settings name the documents folder, a new temporary one each run.
        for (QString& row : rows) row.replace(documents.Path(), QStringLiteral("<documents>"));
        return rows;
    }
};

TEST_F(RehashResult, TheStartUpLeavesTheRowsRecordedBefore) {
    BuildFiles();
    const QStringList rows = RestartAndDump();
    const QString path = QStringLiteral("support/RehashGolden.txt");
    if (qEnvironmentVariableIsSet("KELVANE_WRITE_REHASH_GOLDEN")) {
        // The whole file is one result here, without headings, so recording replaces it
        // completely.
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write((rows.join(u'\n') + u'\n').toUtf8());
        GTEST_SKIP() << "written " << path.toStdString();
    }
    QFile in(path);
    // Outside the recording mode the recorded file has to be there; the test stops here with its
    // path when it is not.
    ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << path.toStdString();
    const QStringList expected = QString::fromUtf8(in.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // Row numbers mean the same in both lists only when the lengths agree, so a difference stops
    // the test and prints the rows found.
    ASSERT_EQ(rows.size(), expected.size()) << rows.join(u'\n').toStdString();
    for (qsizetype i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i], expected[i]) << "row " << i;
}

}  // namespace
