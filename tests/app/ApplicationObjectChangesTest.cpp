// Change tracking through the application object: an edit through a property setter
// marks the current file modified (not on a thread that synchronises), the hash
// update stamps item, area and file and their history and renews the content hash,
// the anchor save stores everything reachable in one transaction while the catalogue
// loader is paused (without a deadlock when the loader needs the main thread), and
// the property changes of an item are recorded once per property and stage.

#include "model/ContentHash.h"
#include "serialization/HistoryDocuments.h"
#include "tests/app/support/AppFixture.h"
#include "tests/app/support/FakeAreaItemLookup.h"
#include "tests/support/LogCapture.h"

#include <sqlite3.h>
#include <future>
#include <thread>

namespace {

using apptest::AppFixture;

// Counts the transactions committed on a connection while it lives.
class CommitCounter {
public:
    explicit CommitCounter(orm::TSQLiteConnection& connection) : m_db(connection.Handle()) {
        sqlite3_commit_hook(m_db, &CommitCounter::OnCommit, this);
    }
    ~CommitCounter() { sqlite3_commit_hook(m_db, nullptr, nullptr); }
    CommitCounter(const CommitCounter&) = delete;
    CommitCounter& operator=(const CommitCounter&) = delete;
    int count = 0;
    std::function<void()> onCommit;

private:
    static int OnCommit(void* self) {
        auto* counter = static_cast<CommitCounter*>(self);
        ++counter->count;
        if (counter->onCommit) counter->onCommit();
        return 0;
    }
    sqlite3* m_db;
};

const QString kStageTwo = QStringLiteral(R"({"stages":[{"stageID":1},{"stageID":2,"fileType":"SiteAssessmentData"}]})");

class ChangeTracking : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        SaveLightingMapping();
        SignIn();
        stored = AddFile(1, 2, TEnumFileState::New, kStageTwo);
        app->SetCurrentFile(stored.file);
    }
    TIBF_AreaItem* Item() const { return stored.items.front(); }
    TIBF_Area* Area() const { return stored.areas.front(); }
    TIBF_File* File() const { return stored.file; }

    StoredFile stored;
};

TEST_F(ChangeTracking, AnUnchangedItemIsLeftAsItWas) {
    const rtl::TDateTime stamped = Item()->LastModifiedDate();
    const auto history = Item()->History();
    clock.Advance(60000);
    app->UpdateHash(Item(), false, true);
    EXPECT_EQ(Item()->LastModifiedDate(), stamped);
    EXPECT_EQ(Item()->History(), history);
    EXPECT_EQ(Area()->History(), rtl::Nullable<QString>());
    EXPECT_EQ(File()->FileState(), TEnumFileState::New);
}

TEST_F(ChangeTracking, AnEditMarksTheFileAndTheHashUpdateStampsItemAreaAndFile) {
    const QString oldHash = Item()->AreaItemHashID();
    EXPECT_FALSE(IsFileModified(File()));
    clock.Advance(60000);

    Item()->SetName(QStringLiteral("Lamp in the hall"));  // what an editor does
    EXPECT_TRUE(IsFileModified(File()));
    app->UpdateHash(Item(), false, true);

    const rtl::TDateTime now = rtl::NowUtc();
    EXPECT_EQ(File()->FileState(), TEnumFileState::InProgress);
    EXPECT_EQ(Item()->LastModifiedDate(), now);
    EXPECT_EQ(Area()->LastModifiedDate(), now);
    EXPECT_EQ(File()->LastModifiedDate(), now);
    EXPECT_NE(Item()->AreaItemHashID(), oldHash);
    EXPECT_EQ(rtl::Nullable<QString>(Item()->AreaItemHashID()), GetAreaItemContentHash(*Item()));

    // The history of the current stage (2) of area and file names the user.
    const auto areaHistory = JSONModel_AreaHistoryItems::FromString(Area()->History().ValueOrDefault(QString()));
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

TEST_F(ChangeTracking, TheAnchorSaveStoresEverythingReachableInOneTransaction) {
    Item()->SetName(QStringLiteral("Lamp in the hall"));
    app->UpdateHash(Item(), false, true);
    // A new area with an item, added in memory only.
    auto* area = new TIBF_Area();
    area->SetName(QStringLiteral("Attic"));
    area->Set_File(File());
    File()->Areas()->Add(area);
    auto* item = new TIBF_AreaItem();
    item->SetName(QStringLiteral("Fan"));
    item->SetArea(area);
    area->AreaItems()->Add(item);
    app->UpdateHash(item, true, true);

    CommitCounter commits(Connection());
    app->SaveAnchor();
    EXPECT_EQ(commits.count, 1);

    EXPECT_EQ(Sql(QStringLiteral("SELECT NAME FROM IBF_AREA_ITEM WHERE IBF_AreaItem_ID = '%1'").arg(Item()->ID.ToString())),
              QStringLiteral("Lamp in the hall"));
    EXPECT_EQ(Sql(QStringLiteral("SELECT AREA_ITEM_HASH_ID FROM IBF_AREA_ITEM WHERE IBF_AreaItem_ID = '%1'")
                      .arg(Item()->ID.ToString())),
              Item()->AreaItemHashID());
    EXPECT_EQ(Sql(QStringLiteral("SELECT COUNT(*) FROM IBF_AREA_ITEM WHERE NAME = 'Fan' AND IBF_AreaItem_Area_ID = "
                                 "(SELECT IBF_Area_ID FROM IBF_AREA WHERE NAME = 'Attic')")),
              QStringLiteral("1"));
    EXPECT_EQ(Sql(QStringLiteral("SELECT FILE_STATE FROM IBF_FILE")), QStringLiteral("1"));
    EXPECT_EQ(Sql(QStringLiteral("SELECT IS_MODIFIED FROM KOFILE_STATE")), QStringLiteral("1"));
    EXPECT_NE(Sql(QStringLiteral("SELECT HISTORY FROM IBF_FILE")), QString());
}

TEST_F(ChangeTracking, AFileWithoutStagesGetsStageOneWithItsFileType) {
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
    app->UpdateHash(plain.areas[0], true, false);
    ASSERT_TRUE(plain.areas[0]->CompareID().HasValue());
    EXPECT_FALSE(plain.areas[0]->CompareID().Value().IsEmpty());
}

TEST_F(ChangeTracking, OnlyTheSynchronisingThreadLeavesTheFileUnmarked) {
    std::promise<void> edited, mainEdited;
    std::thread sync([&] {
        ChangeTrackingSuppression suppression(TChangeTrackingReason::Synchronizing);
        {
            auto lock = std::unique_lock(Connection().Mutex());
            Item()->SetName(QStringLiteral("Written by the synchronisation"));
        }
        edited.set_value();
        mainEdited.get_future().wait();  // still synchronising while the user edits
    });
    edited.get_future().wait();
    EXPECT_FALSE(IsFileModified(File()));
    {
        auto lock = std::unique_lock(Connection().Mutex());
        stored.items[1]->SetName(QStringLiteral("Edited by the user meanwhile"));
    }
    EXPECT_TRUE(IsFileModified(File()));
    mainEdited.set_value();
    sync.join();
}

TEST_F(ChangeTracking, PropertyChangesAreRecordedOncePerPropertyAndStage) {
    const QString first = Item()->Name();
    Item()->SetName(QStringLiteral("Second"));
    app->UpdateHash(Item(), true, true);  // stamps LastModifiedDate and the hash: not recorded
    app->UpdateAreaItemHistoryPropertyChanges(Item());
    app->SaveAnchor();
    Item()->SetName(QStringLiteral("Third"));
    app->UpdateAreaItemHistoryPropertyChanges(Item());

    const auto history = JSONModel_AreaItemHistoryItems::FromString(Item()->History().ValueOrDefault(QString()));
    const JSONModel_AreaItemHistoryStage* stage = history->GetEnsuredStage(2);
    ASSERT_EQ(stage->propertyChangeItems.Count(), 1);
    const JSONModel_PropertyChangeItem* change = stage->propertyChangeItems[0];
    EXPECT_EQ(change->propertyName, QStringLiteral("Name"));
    EXPECT_EQ(change->oldPropertyValue, first);
    EXPECT_EQ(change->newPropertyValue, QStringLiteral("Third"));
    EXPECT_EQ(change->userID, QStringLiteral("{0000000A-0000-0000-0000-000000000001}"));
}

// ---- the catalogue handshake -------------------------------------------------------------

class AnchorSaveWithLoader : public ChangeTracking {
protected:
    void SetUp() override {
        ChangeTracking::SetUp();
        auto fake = std::make_unique<apptest::FakeAreaItemLookup>();
        lookup = fake.get();
        app->SetAreaItemLookup(std::move(fake));
        lookup->Initialize();
    }
    apptest::FakeAreaItemLookup* lookup = nullptr;
};

TEST_F(AnchorSaveWithLoader, PausesTheLoaderAroundTheSaveWithoutADeadlock) {
    Item()->SetName(QStringLiteral("Saved while the catalogue loads"));
    CommitCounter commits(Connection());
    commits.onCommit = [this] { lookup->Note(lookup->IsPaused() ? QStringLiteral("commit while paused")
                                                                : QStringLiteral("commit while running")); };
    app->SaveAnchor();
    EXPECT_FALSE(lookup->gaveUp) << "the loader waited for the main thread in vain";
    EXPECT_EQ(lookup->Log(), (QStringList{"Initialize", "Pause", "progress on the main thread", "paused",
                                          "commit while paused", "Resume", "running"}));
    EXPECT_FALSE(lookup->IsPaused());
}

TEST_F(AnchorSaveWithLoader, ResumesTheLoaderWhenTheSaveFails) {
    lookup->needsMainThreadToPause = false;
    Connection().Execute(QStringLiteral(
        "CREATE TEMP TRIGGER refuse BEFORE UPDATE ON IBF_AREA_ITEM BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    Item()->SetName(QStringLiteral("Refused by the store"));
    EXPECT_ANY_THROW(app->SaveAnchor());
    const QStringList log = lookup->Log();
    ASSERT_GE(log.size(), 2);
    EXPECT_EQ(log.mid(log.size() - 2), (QStringList{"Resume", "running"}));
    EXPECT_FALSE(lookup->IsPaused());
    Connection().Execute(QStringLiteral("DROP TRIGGER refuse"));
}

TEST_F(AnchorSaveWithLoader, ALoaderThatHasFinishedIsNotAsked) {
    lookup->Finish();
    app->SaveAnchor();
    EXPECT_EQ(lookup->Log(), QStringList{"Initialize"});
}

}  // namespace
