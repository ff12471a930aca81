/*
 * Drives a synchronised day through the documents screens and checks when editing restamps a
 * project file and its current stage. SynchroniseTheDay has to run first, since it creates the day
 * that UploadedStamp reads from. OpenDocuments and LeaveToTheProjectList are the way in and back
 * out, while StoredStamp and UploadedStamp reduce the database row and the posted JSON to the same
 * FileStamp. ExpectDoneStampsOnceAndCancelNothing joins these steps into one scenario.
 */
#include "tests/screens/documents/support/DayDocumentsFixture.h"

#include "app/NavigationHeader.h"
#include "app/PresentationController.h"
#include "casefile/FileStates.h"
#include "documents/HistoryDocuments.h"
#include "model/ProjectFile.h"
#include "platform/orm/ObjectManager.h"
#include "screens/case/CaseDataScreen.h"
#include "screens/case/CaseScreens.h"
#include "screens/documents/AttachmentsScreen.h"
#include "screens/documents/DocumentScreens.h"
#include "sync/SyncJob.h"
#include "tests/program/day/support/ReceivedGraph.h"
#include "tools/fakeserver/DayFixture.h"

namespace documentstest {

namespace {

// The current stage's history entry: the last stage of the file's configuration.
const JSONModel_FileHistoryItem* CurrentStage(const QString& configuration, const JSONModel_FileHistoryItems& history) {
    const int32_t stageID = JSONModel_FileConfigItems::FromString(configuration)->GetLastStageID();
    // The result points into history, so the caller must keep history alive while using it. Null
    // entries are skipped, and the first match wins if a stage ID occurs twice.
    for (const JSONModel_FileHistoryItem* stage : history.stages)
        if (stage && stage->stageID == stageID) return stage;
    return nullptr;
}

}  // namespace

// Stamps are compared as text, and UploadedStamp takes LastModifiedDate from the JSON unconverted,
// so this format has to match the uploaded one exactly.
QString IsoOf(rtl::TDateTime time) { return rtl::DateTimeToIso(time); }

void DayDocumentsFixture::RegisterScreens(TScreenRegistry& registry, TKOApplication& application) {
    RegisterCaseScreens(registry, application);
    RegisterDocumentScreens(registry, application);
}

void DayDocumentsFixture::SynchroniseTheDay() {
    day = std::make_unique<fakeserver::DayFixture>(*server);
    QString error;
    ASSERT_TRUE(SynchroniseFirstTime(&error)) << error.toStdString();
    ASSERT_TRUE(Synchronise({kvessConnect, kvessGetPhotos, kvessDisConnect}, &error)) << error.toStdString();
    Start();
    ASSERT_TRUE(Settle());
    ASSERT_EQ(Current(), TViewEnum::Home);
}

// A failed ASSERT only returns from this method, so callers need ASSERT_NO_FATAL_FAILURE to stop
// as well.
void DayDocumentsFixture::OpenDocuments(const QString& fileID) {
    file = LocalFile(fileID);
    ASSERT_NE(file, nullptr);
    app->SetCurrentFile(file);
    ASSERT_TRUE(app->PresentationController().PresentView(TViewEnum::CaseData));
    ASSERT_TRUE(Settle());
    ASSERT_EQ(Current(), TViewEnum::CaseData);
    Tap(Frame<TCaseData>(TViewEnum::CaseData)->btnDocuments);
    ASSERT_TRUE(Settle());
    ASSERT_EQ(Current(), TViewEnum::Attachments);
}

void DayDocumentsFixture::LeaveToTheProjectList() {
    // Both headers are looked up before the first tap, so Screen() must still be the documents
    // screen when this is called.
    for (const auto& [header, to] : {std::pair{Screen()->NavigationHeader1, TViewEnum::CaseData},
                                     std::pair{Frame<TCaseData>(TViewEnum::CaseData)->NavigationHeader1, TViewEnum::Home}}) {
        Tap(header->btnLeft);
        ASSERT_TRUE(Settle());
        ASSERT_TRUE(Drain());
        ASSERT_TRUE(Settle());
        ASSERT_EQ(Current(), to);
    }
}

FileStamp DayDocumentsFixture::StoredStamp(const QString& fileID) const {
    FileStamp stamp;
    // A separate object manager on the same database file reads what was really written, not the
    // objects the app holds in memory.
    orm::TObjectManager store(std::make_shared<orm::TSQLiteConnection>(app->ObjectManager()->Connection().FileName()));
    const TIBF_File* stored = store.Find<TIBF_File>(rtl::TGUID::FromString(fileID));
    // ASSERT macros need a void function, hence EXPECT followed by an early return of an empty
    // stamp.
    EXPECT_NE(stored, nullptr);
    if (!stored) return stamp;
    stamp.lastModifiedDate = IsoOf(stored->LastModifiedDate());
    const std::unique_ptr<JSONModel_FileHistoryItems> history = JSONModel_FileHistoryItems::FromString(stored->History().ValueOrDefault());
    if (const JSONModel_FileHistoryItem* stage = CurrentStage(stored->Configuration().ValueOrDefault(), *history)) {
        stamp.stageLastChanged = IsoOf(stage->lastChanged);
        stamp.stageUserID = stage->userID;
    }
    // Unlike the other fields, this flag comes from the app's own object, not from the stored row.
    if (const TIBF_File* held = LocalFile(fileID)) stamp.modified = IsFileModified(held);
    return stamp;
}

// This is more than a read: it runs a session that posts files, so calling it changes the state
// under test.
FileStamp DayDocumentsFixture::UploadedStamp(const QString& fileID) {
    FileStamp stamp;
    QString error;
    EXPECT_TRUE(Synchronise({kvessConnect, kvessPostFiles, kvessDisConnect}, &error)) << error.toStdString();
    const std::unique_ptr<json::Node> received = day->ReceivedFile(fileID);
    const json::Object* sent = received ? fakeserver::DayFixture::FindEntity(*received, QStringLiteral("IBF_File"), fileID) : nullptr;
    EXPECT_NE(sent, nullptr) << "no upload of the file";
    if (!sent) return stamp;
    stamp.lastModifiedDate = daytest::MemberText(sent, u"LastModifiedDate");
    const std::unique_ptr<JSONModel_FileHistoryItems> history =
        JSONModel_FileHistoryItems::FromString(daytest::MemberText(sent, u"History"));
    if (const JSONModel_FileHistoryItem* stage = CurrentStage(daytest::MemberText(sent, u"Configuration"), *history)) {
        stamp.stageLastChanged = IsoOf(stage->lastChanged);
        stamp.stageUserID = stage->userID;
    }
    // Being found in the upload is what counts as modified here; no JSON member is read for it.
    stamp.modified = true;
    return stamp;
}

// The work callback makes the edit and returns the button that closes it, untapped, so that the
// expected time can be read just before the tap.
void DayDocumentsFixture::ExpectDoneStampsOnceAndCancelNothing(const QString& fileID,
                                                               const std::function<ui::Control*(bool done)>& work) {
    const FileStamp before = StoredStamp(fileID);
    ASSERT_FALSE(before.modified);
    ASSERT_FALSE(before.stageLastChanged.isEmpty());
    QString doneAt;
    // Cancel goes first because its pass must leave the file equal to before; after Done that
    // baseline would no longer hold.
    for (const bool done : {false, true}) {
        SCOPED_TRACE(done ? "Done" : "Cancel");
        clock.Advance(60000);
        ASSERT_NO_FATAL_FAILURE(OpenDocuments(fileID));
        ui::Control* close = work(done);
        ASSERT_NE(close, nullptr);
        if (done) doneAt = IsoOf(rtl::NowUtc());
        Tap(close);
        ASSERT_TRUE(Settle());
        ASSERT_FALSE(Controller().tempSubController);
        // Moving the clock again separates the Done tap from leaving. Counting from 0, and if work
        // leaves the clock alone, Done is tapped at 180000 and the screens are left at 240000, so
        // a second stamp on the way out would fail the comparison with doneAt.
        clock.Advance(60000);
        ASSERT_NO_FATAL_FAILURE(LeaveToTheProjectList());

        const FileStamp stored = StoredStamp(fileID);
        EXPECT_EQ(stored.lastModifiedDate, done ? doneAt : before.lastModifiedDate);
        EXPECT_EQ(stored.stageLastChanged, done ? doneAt : before.stageLastChanged);
        EXPECT_EQ(stored.stageUserID, done ? QString::fromLatin1(testsupport::FakeServer::UserID) : before.stageUserID);
        EXPECT_EQ(stored.modified, done);
    }
    // The upload must still carry the time of the Done tap, which shows that posting did not stamp
    // the file again.
    const FileStamp sent = UploadedStamp(fileID);
    EXPECT_EQ(sent.lastModifiedDate, doneAt);
    EXPECT_EQ(sent.stageLastChanged, doneAt);
}

}  // namespace documentstest
