// Looks at the bakery's file of the fake server's day (synchronised into the store
// through the real synchronisation job, its overview visited once): each screen the overview opens, entered and
// left by its back arrow with nothing changed, leaves the store file byte for byte as it
// was and the file not marked for upload; an edit in the notes summary stamps the file
// (its modification date and its stage's history, read back through a second store
// manager) when the overview is left afterwards, and the upload carries the stamp.

#include "app/ApplicationObject.h"
#include "app/NavigationHeader.h"
#include "app/PresentationController.h"
#include "app/StyledButtons.h"
#include "casefile/FileStates.h"
#include "controls/listview/ListView.h"
#include "documents/HistoryDocuments.h"
#include "model/ProjectFile.h"
#include "platform/orm/ObjectManager.h"
#include "platform/orm/SQLite.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/Memo.h"
#include "screens/case/CaseDataScreen.h"
#include "screens/case/NotePopups.h"
#include "screens/case/NotesSummaryScreen.h"
#include "screens/documents/AttachmentsScreen.h"
#include "screens/documents/DocumentScreens.h"
#include "screens/records/BuildingInfoScreen.h"
#include "screens/records/ClientInfoScreen.h"
#include "screens/records/RecordScreens.h"
#include "sync/SyncJob.h"
#include "tests/program/day/support/ReceivedGraph.h"
#include "tests/screens/case/support/DayScreensFixture.h"
#include "tests/support/RowProbe.h"
#include "tests/support/StoreDump.h"
#include "tools/fakeserver/DayFixture.h"

#include <gtest/gtest.h>

using daytest::MemberText;
using fakeserver::DayFixture;

namespace {

// The screens looked at, each from its control on the overview.
enum class Look { Overview, BuildingInfo, ClientInfo, ProjectInfo, Documents, NotesSummary };

struct LookCase {
    const char* name;
    Look look;
};

std::ostream& operator<<(std::ostream& out, const LookCase& look) { return out << look.name; }

class DayLooks : public casetest::DayScreensFixture {
protected:
    void RegisterScreens(TScreenRegistry& registry, TKOApplication& application) override {
        DayScreensFixture::RegisterScreens(registry, application);
        RegisterRecordScreens(registry, application);
        RegisterDocumentScreens(registry, application);
    }

    // Signs in, brings the day as the welcome screen's first synchronisation does, opens
    // the bakery's overview once (its step scripts store what they keep of the file at
    // their first run), and starts again on the project list.
    void SynchroniseTheDay() {
        QString error;
        ASSERT_TRUE(SynchroniseFirstTime(&error)) << error.toStdString();
        Restart();
        Start();
        ASSERT_TRUE(Settle());
        ASSERT_EQ(Current(), TViewEnum::Home);
        ASSERT_NO_FATAL_FAILURE(OpenTheBakery());
        ASSERT_NO_FATAL_FAILURE(Back(Overview().NavigationHeader1, TViewEnum::Home));
        Restart();
        Start();
        ASSERT_TRUE(Settle());
        ASSERT_EQ(Current(), TViewEnum::Home);
    }

    // Enters the screen from the overview and leaves it by its back arrow.
    void LookAt(Look look) {
        TCaseData& overview = Overview();
        switch (look) {
        case Look::Overview: return;
        case Look::BuildingInfo: {
            ASSERT_NO_FATAL_FAILURE(Open(overview.btnBuildingInfo, TViewEnum::BuildingInfo));
            TBuildingInfo& info = *Frame<TBuildingInfo>(TViewEnum::BuildingInfo);
            ASSERT_EQ(info.BuildingController().utilityDTOs.size(), 1u);
            ASSERT_NO_FATAL_FAILURE(Back(info.NavigationHeader1, TViewEnum::CaseData));
            return;
        }
        case Look::ClientInfo:
        case Look::ProjectInfo: {
            ASSERT_NO_FATAL_FAILURE(Open(look == Look::ClientInfo ? overview.btnClientInfo : overview.btnProjectInfo,
                                         TViewEnum::ClientInfo));
            TClientInfo& info = *Frame<TClientInfo>(TViewEnum::ClientInfo);
            ASSERT_EQ(info.ClientController().ProjectMode(), look == Look::ProjectInfo);
            ASSERT_NO_FATAL_FAILURE(Back(info.NavigationHeader1, TViewEnum::CaseData));
            return;
        }
        case Look::Documents: {
            ASSERT_NO_FATAL_FAILURE(Open(overview.btnDocuments, TViewEnum::Attachments));
            TAttachments& list = *Frame<TAttachments>(TViewEnum::Attachments);
            ASSERT_TRUE(SettleList(list.KOListView1));
            ASSERT_GT(list.KOListView1->ItemCount(), 0);
            ASSERT_NO_FATAL_FAILURE(Back(list.NavigationHeader1, TViewEnum::CaseData));
            return;
        }
        case Look::NotesSummary: {
            ASSERT_NO_FATAL_FAILURE(Open(overview.btnReadNotes, TViewEnum::MeasuresAndNotes));
            TMeasuresAndNotes& summary = *Frame<TMeasuresAndNotes>(TViewEnum::MeasuresAndNotes);
            ASSERT_TRUE(SettleList(summary.KOListView1));
            ASSERT_GT(summary.KOListView1->ItemCount(), 0);
            ASSERT_NO_FATAL_FAILURE(Back(summary.NavigationHeader1, TViewEnum::CaseData));
            return;
        }
        }
    }
};

class DayLook : public DayLooks, public ::testing::WithParamInterface<LookCase> {};

TEST_P(DayLook, EnteredAndLeftWithNothingChangedWritesAndMarksNothing) {
    ASSERT_NO_FATAL_FAILURE(SynchroniseTheDay());
    TIBF_File* bakery = TheBakery();
    ASSERT_NE(bakery, nullptr);
    ASSERT_FALSE(IsFileModified(bakery));
    // The store as the start left it.
    const QByteArray bytesBefore = StoreBytes();
    const QStringList rowsBefore = StoredRows();
    ASSERT_FALSE(bytesBefore.isEmpty());

    clock.Advance(60000);
    ASSERT_NO_FATAL_FAILURE(OpenTheBakery());
    ASSERT_NO_FATAL_FAILURE(LookAt(GetParam().look));
    ASSERT_NO_FATAL_FAILURE(Back(Overview().NavigationHeader1, TViewEnum::Home));
    EXPECT_FALSE(IsFileModified(TheBakery()));
    Restart();

    const QString changed = testsupport::ChangedRows(rowsBefore, StoredRows());
    EXPECT_TRUE(changed.isEmpty()) << changed.toStdString();
    EXPECT_TRUE(StoreBytes() == bytesBefore) << "the store file's bytes changed";
    // The file opens again as it was.
    Start();
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(IsFileModified(TheBakery()));
}

const LookCase kLooks[] = {
    {"Overview", Look::Overview},
    {"BuildingInfo", Look::BuildingInfo},
    {"ClientInfo", Look::ClientInfo},
    {"ProjectInfo", Look::ProjectInfo},
    {"Documents", Look::Documents},
    {"NotesSummary", Look::NotesSummary},
};

INSTANTIATE_TEST_SUITE_P(TheBakery, DayLook, ::testing::ValuesIn(kLooks),
                         [](const ::testing::TestParamInfo<LookCase>& info) { return std::string(info.param.name); });

// The history entry of the stage in a file's history text.
const JSONModel_FileHistoryItem* StampedStage(const JSONModel_FileHistoryItems& history, int32_t stageID) {
    for (const JSONModel_FileHistoryItem* stage : history.stages)
        if (stage && stage->stageID == stageID) return stage;
    return nullptr;
}

TEST_F(DayLooks, ANoteEditedInTheNotesSummaryStampsTheFileAndTheUploadCarriesTheStamp) {
    ASSERT_NO_FATAL_FAILURE(SynchroniseTheDay());
    TIBF_File* bakery = TheBakery();
    ASSERT_NE(bakery, nullptr);
    const QString id = DayFixture::SiteAssessmentID();
    const int32_t stageID = JSONModel_FileConfigItems::FromString(bakery->Configuration().ValueOrDefault())->GetLastStageID();
    const rtl::TDateTime dateBefore = bakery->LastModifiedDate();

    clock.Advance(60000);
    const rtl::TDateTime start = rtl::NowUtc();
    clock.Advance(60000);
    ASSERT_NO_FATAL_FAILURE(OpenTheBakery());
    ASSERT_NO_FATAL_FAILURE(Open(Overview().btnReadNotes, TViewEnum::MeasuresAndNotes));
    TMeasuresAndNotes& summary = *Frame<TMeasuresAndNotes>(TViewEnum::MeasuresAndNotes);
    TControllerNotesSummary& notes = summary.NotesController();
    ASSERT_TRUE(SettleList(summary.KOListView1));
    // The first text note of the file's own notes documents, edited in its pop-up.
    int row = -1;
    const std::vector<screentest::RowProbe> rows = screentest::ProbeRows(*summary.KOListView1);
    for (const auto& entry : notes.notes) {
        if (entry->noteType != TControllerNotesSummaryDTOType::typeJSONNoteText || entry->isReadOnly) continue;
        for (int i = 0; i < int(rows.size()) && row < 0; ++i)
            if (rows[size_t(i)].Text == TControllerNotesSummary::RowText(*entry)) row = i;
        if (row >= 0) break;
    }
    ASSERT_GE(row, 0);
    ASSERT_TRUE(clickRowButton(summary.KOListView1, row, QStringLiteral("ButtonRight")));
    ASSERT_TRUE(SettleList(summary.KOListView1));
    auto* popup = dynamic_cast<TSubControllerTextNote*>(notes.tempSubController.get());
    ASSERT_NE(popup, nullptr);
    TypeInto(popup->NoteView()->Memo1, QStringLiteral("Ballasts hum in the storage room"));
    Tap(popup->NoteView()->btnDone);
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(Drain());
    ASSERT_EQ(notes.tempSubController, nullptr);
    ASSERT_NO_FATAL_FAILURE(Back(summary.NavigationHeader1, TViewEnum::CaseData));
    ASSERT_NO_FATAL_FAILURE(Back(Overview().NavigationHeader1, TViewEnum::Home));
    clock.Advance(60000);
    const rtl::TDateTime end = rtl::NowUtc();
    EXPECT_TRUE(IsFileModified(TheBakery()));

    // Read back through a second store manager.
    QString storedDate, storedLastChanged;
    {
        orm::TObjectManager store(std::make_shared<orm::TSQLiteConnection>(StorePath()));
        const TIBF_File* stored = store.Find<TIBF_File>(bakery->ID);
        ASSERT_NE(stored, nullptr);
        ASSERT_NE(stored, bakery);
        EXPECT_GT(stored->LastModifiedDate(), dateBefore);
        EXPECT_GE(stored->LastModifiedDate(), start);
        EXPECT_LE(stored->LastModifiedDate(), end);
        const std::unique_ptr<JSONModel_FileHistoryItems> history =
            JSONModel_FileHistoryItems::FromString(stored->History().ValueOrDefault());
        const JSONModel_FileHistoryItem* stage = StampedStage(*history, stageID);
        ASSERT_NE(stage, nullptr);
        EXPECT_GE(stage->lastChanged, start);
        EXPECT_LE(stage->lastChanged, end);
        EXPECT_EQ(stage->userID, QString::fromLatin1(testsupport::FakeServer::UserID));
        EXPECT_TRUE(stored->AreaItemNotes().ValueOrDefault().contains(QStringLiteral("Ballasts hum in the storage room")) ||
                    stored->FileNotes().ValueOrDefault().contains(QStringLiteral("Ballasts hum in the storage room")) ||
                    stored->AreaNotes().ValueOrDefault().contains(QStringLiteral("Ballasts hum in the storage room")));
        storedDate = rtl::DateTimeToIso(stored->LastModifiedDate());
        storedLastChanged = rtl::DateTimeToIso(stage->lastChanged);
    }

    // The upload carries the stamp.
    QString error;
    ASSERT_TRUE(Synchronise({kvessConnect, kvessPostFiles, kvessDisConnect}, &error)) << error.toStdString();
    const std::unique_ptr<json::Node> received = day->ReceivedFile(id);
    ASSERT_NE(received, nullptr);
    const json::Object* sent = DayFixture::FindEntity(*received, QStringLiteral("IBF_File"), id);
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(MemberText(sent, u"LastModifiedDate"), storedDate);
    EXPECT_EQ(daytest::StageLastChanged(sent, stageID), storedLastChanged);
}

}  // namespace
