// The work of installers and inspectors on the fake server's day, as its fixture
// serves it (synchronised into the store through the real synchronisation job):
// whatever is done on the item list or the project overview, also in a pop-up that
// saves on its own, stamps the file on leaving (its modification date and the current
// stage's history lie between the visit's start and end, read back through a second
// store manager, and the upload carries them); a visit that only looks stamps nothing.
// With it: installer times of an existing item's replacement land in that item's
// stage history, the library's plain-text measure note names nobody, and an area's
// measure group changed in Area Info (its setter silent) marks a file already in
// progress for upload, which carries the group.

#include "app/ApplicationObject.h"
#include "app/NavigationHeader.h"
#include "app/PresentationController.h"
#include "app/StyledButtons.h"
#include "casefile/FileStates.h"
#include "controls/listview/ListView.h"
#include "documents/HistoryDocuments.h"
#include "documents/LocalNotesStore.h"
#include "model/ProjectFile.h"
#include "platform/json/JsonParser.h"
#include "platform/orm/ObjectManager.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/Edit.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Grid.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/Memo.h"
#include "platform/ui/Shapes.h"
#include "screens/case/CaseDataScreen.h"
#include "screens/case/CaseScreens.h"
#include "screens/frames/CaseSidebars.h"
#include "screens/frames/MoreMenuEntry.h"
#include "screens/items/AreaInfoPopup.h"
#include "screens/items/ControlledItemsPopups.h"
#include "screens/items/InspectionPopup.h"
#include "screens/items/InstallerTimesPopup.h"
#include "screens/items/ItemListController.h"
#include "screens/items/ItemListView.h"
#include "screens/items/ItemScreens.h"
#include "screens/items/MaterialListPopup.h"
#include "sync/SyncJob.h"
#include "tests/program/day/support/ReceivedGraph.h"
#include "tests/support/RowProbe.h"
#include "tests/screens/case/support/DayScreensFixture.h"
#include "tools/fakeserver/DayFixture.h"

#include <gtest/gtest.h>

using daytest::MemberText;
using fakeserver::DayFixture;

namespace {

const QString kPlainNote = QStringLiteral("LED tubes throughout the public rooms");
const QString kInspectorsNote = QStringLiteral("All tubes lit, no flicker");

// What a visit does.
enum class Work {
    Look,               // the overview and the item list's area, nothing done
    InstalledTick,      // the LED tubes ticked installed, their installer times' Done
    InstallerTimes,     // the same with 1.5 hours typed for the signed-in installer
    MaterialList,       // from the overview: a material ticked, a lost one with its reason
    ControlledItem,     // the sensor controls the operatory's new LED tubes
    Rating,             // the inspector rates the reading room's tubes "Passed"
    RatingWithNote,     // the same with a note
    MeasureGroup,       // the reading room's "Allowed Measure Group" set to "Lighting" in Area Info
};

struct Visit {
    const char* name;
    bool inspection;  // the library's inspection file, else the dental office's installation file
    Work work;
};

std::ostream& operator<<(std::ostream& out, const Visit& visit) { return out << visit.name; }

// The history entry of the stage in a file's history text.
const JSONModel_FileHistoryItem* HistoryStage(const JSONModel_FileHistoryItems& history, int32_t stageID) {
    for (const JSONModel_FileHistoryItem* stage : history.stages)
        if (stage && stage->stageID == stageID) return stage;
    return nullptr;
}

// The first control of class T under `root` whose name is `name` (any name when empty).
template <class T>
T* FindIn(ui::Control* root, const QString& name = QString()) {
    if (!root) return nullptr;
    if (auto* found = dynamic_cast<T*>(root); found && (name.isEmpty() || root->Name() == name)) return found;
    for (int i = 0; i < root->ChildrenCount(); ++i)
        if (T* found = FindIn<T>(root->Children(i), name)) return found;
    return nullptr;
}

class DayStamps : public casetest::DayScreensFixture, public ::testing::WithParamInterface<Visit> {
protected:
    // Signs in, brings the day's definitions, programs, catalogue and files as the
    // welcome screen's first synchronisation does, and starts on the project list.
    void SynchroniseTheDay() {
        QString error;
        ASSERT_TRUE(SynchroniseFirstTime(&error)) << error.toStdString();
        Start();
        ASSERT_TRUE(LoadUnpackedCatalogue());
        ASSERT_TRUE(Settle());
        ASSERT_EQ(Current(), TViewEnum::Home);
    }


    // ---- the screens ------------------------------------------------------------------------

    TControllerListViewDisplay& Items() const { return ItemList().ListController(); }

    void OpenOverview(TIBF_File* file) {
        app->SetCurrentFile(file);
        ASSERT_TRUE(app->PresentationController().PresentView(TViewEnum::CaseData));
        ASSERT_TRUE(Settle());
        ASSERT_EQ(Current(), TViewEnum::CaseData);
    }
    // The item list from the overview's inventory button, its add-items tab on the area.
    void OpenArea(const QString& area) {
        ASSERT_NO_FATAL_FAILURE(Open(Overview().btnInventory, TViewEnum::ListViewDisplay));
        Tap(ItemList().btnAllItemsAdd);
        ASSERT_TRUE(Settle());
        TypeInto(ItemList().edtAddAdrea, area);
        ASSERT_TRUE(Settle());
        ui::ListBox& areas = *ItemList().lbAreas;
        if (areas.ParentedVisible()) {
            const int index = areas.IndexOfText(area);
            ASSERT_GE(index, 0);
            Tap(areas.ItemByIndex(index));
            ASSERT_TRUE(Settle());
        }
    }
    int AreaRow(const QString& text) const {
        const std::vector<screentest::RowProbe> rows = screentest::ProbeRows(*ItemList().lvAddItemsInArea);
        for (int i = 0; i < int(rows.size()); ++i)
            if (rows[size_t(i)].Text == text) return i;
        return -1;
    }
    void TapAreaRow(const QString& text, const QString& object) {
        const int row = AreaRow(text);
        ASSERT_GE(row, 0) << text.toStdString();
        ASSERT_TRUE(clickRowButton(ItemList().lvAddItemsInArea, row, object));
        ASSERT_TRUE(SettleList(ItemList().lvAddItemsInArea));
    }
    void TapMenu(const QString& title) {
        ui::Layout& entries = *ItemList().layMoreMenuItems;
        for (int i = 0; i < entries.ChildrenCount(); ++i)
            if (auto* entry = dynamic_cast<TfrmMoreMenuEntry*>(entries.Children(i));
                entry && entry->lblIcon->Visible() && entry->lblTitle->GetText() == title) {
                Tap(entry);
                ASSERT_TRUE(Settle());
                return;
            }
        FAIL() << "no menu entry " << title.toStdString();
    }
    void TapCell(ui::Grid* grid, int col, int row) {
        grid->ScrollToRow(row);
        const ui::RectF cell = grid->CellRect(col, row);
        const ui::PointF middle =
            grid->LocalToAbsolute(ui::PointF{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
        TapAt(QPointF(middle.x, middle.y));
        Drain();
    }

    // ---- the work ---------------------------------------------------------------------------

    // The LED tubes of the waiting room ticked installed; the installer times that open
    // stored with Done, with 1.5 hours for the signed-in installer when `hours`.
    void TickTheTubes(bool hours) {
        ASSERT_NO_FATAL_FAILURE(OpenArea(QStringLiteral("Waiting Room")));
        ASSERT_NO_FATAL_FAILURE(TapAreaRow(QStringLiteral("LED Tube 4ft 15W"), QStringLiteral("Checkbox")));
        auto* times = dynamic_cast<TSubControllerInstallerTimes*>(Items().tempSubControllerUsesARC.get());
        ASSERT_NE(times, nullptr);
        // The records are the existing lamps' (the file does not force installer mode);
        // the pop-up is titled with the tubes the row installs.
        EXPECT_EQ(times->Mode(), TSubControllerInstallerTimes::TMode::Item);
        EXPECT_EQ(times->Frame()->lblTitle->GetText(),
                  QStringLiteral("Installer Times for LED Tube 4ft 15W @ Northside Dental"));
        if (hours) {
            TapCell(times->Frame()->sgItems, 1, 0);
            ASSERT_TRUE(times->Frame()->rectEditor->Visible());
            TypeInto(times->Frame()->edtEditHours, QStringLiteral("1.5"));
            Tap(times->Frame()->btnEditOk);
            ASSERT_FALSE(times->Frame()->rectEditor->Visible());
        }
        Tap(times->Frame()->btnDone);
        ASSERT_TRUE(Settle());
        ASSERT_EQ(Items().tempSubControllerUsesARC, nullptr);
    }

    void FillTheMaterialList() {
        Tap(Overview().SideBarCaseData1->btnMaterialList);
        ASSERT_TRUE(Settle());
        auto* materials = FindIn<TSubViewMaterialList>(form.get());
        ASSERT_NE(materials, nullptr);
        ASSERT_EQ(materials->sgItems->RowCount(), 2);
        TapCell(materials->sgItems, TSubViewMaterialList::scCheck, 0);
        TapCell(materials->sgItems, TSubViewMaterialList::scQty, 1);
        ASSERT_TRUE(materials->rectDetail->Visible());
        TypeInto(materials->EdtDetailReason, QStringLiteral("crushed in the van"));
        TypeInto(materials->EdtDetailLostQuantity, QStringLiteral("1"));
        Tap(materials->btnCloseDetail);
        ASSERT_FALSE(materials->rectDetail->Visible());
        Tap(materials->btnDone);
        ASSERT_TRUE(Settle());
        ASSERT_TRUE(Drain());
    }

    void ControlTheLamps() {
        ASSERT_NO_FATAL_FAILURE(OpenArea(QStringLiteral("Operatory 1")));
        ASSERT_NO_FATAL_FAILURE(TapAreaRow(QStringLiteral("Occupancy Sensor Wall Switch"), QStringLiteral("ButtonRight")));
        ASSERT_NO_FATAL_FAILURE(TapMenu(QStringLiteral("Controlled Items...")));
        auto* controlled = dynamic_cast<TSubControllerControlledItemsBase*>(Items().tempSubControllerUsesARC.get());
        ASSERT_NE(controlled, nullptr);
        ui::Grid& grid = *controlled->Frame()->sgControlledItems;
        int row = -1;
        for (int r = 0; r < grid.RowCount(); ++r)
            if (const auto* entry = dynamic_cast<const TSubControllerControlledItemsRecommendedSearchEntry*>(controlled->RowObject(r));
                entry && entry->searchString == QLatin1String("[Operatory 1] - LED Tube 4ft 15W"))
                row = r;
        ASSERT_GE(row, 0);
        TapCell(&grid, 0, row);
        Tap(controlled->Frame()->btnDone);
        ASSERT_TRUE(Settle());
        ASSERT_EQ(Items().tempSubControllerUsesARC, nullptr);
    }

    void RateTheTubes(bool note) {
        ASSERT_NO_FATAL_FAILURE(OpenArea(QStringLiteral("Reading Room")));
        ASSERT_NO_FATAL_FAILURE(TapAreaRow(QStringLiteral("LED Tube 4ft 18W"), QStringLiteral("Checkbox")));
        auto* rating = dynamic_cast<TSubControllerInspectionState*>(Items().tempSubControllerUsesARC.get());
        ASSERT_NE(rating, nullptr);
        TSubViewFrmInspectionState& frame = *rating->Frame();
        // The plain note names nobody: not the inspector who opens it.
        EXPECT_EQ(frame.memNote->Lines(), QStringList({QStringLiteral("Earlier note:"), kPlainNote}));
        const int passed = int(frame.lbStates->Texts().indexOf(QStringLiteral("Passed")));
        ASSERT_GE(passed, 0);
        Tap(frame.lbStates->ItemByIndex(passed));
        if (note) {
            Tap(frame.btnAddNote);
            TypeInto(frame.memNote, kInspectorsNote);
            Tap(frame.btnAddNote);
            EXPECT_EQ(frame.memNote->Lines(),
                      QStringList({rtl::FormatDateTime(QStringLiteral("c"), rtl::Now()) + QStringLiteral(" by Alex Auditor:"),
                                   kInspectorsNote, QStringLiteral("Earlier note:"), kPlainNote}));
            Screenshot(QStringLiteral("DayInspectionEarlierNote"));
        }
        Tap(frame.btnDone);
        ASSERT_TRUE(Settle());
        ASSERT_EQ(Items().tempSubControllerUsesARC, nullptr);
    }

    // Area Info of the reading room: its measure group, the setter of which reports no
    // change, set to "Lighting", Done.
    void GroupTheReadingRoom() {
        ASSERT_NO_FATAL_FAILURE(OpenArea(QStringLiteral("Reading Room")));
        Tap(ItemList().btnAddAreaMore);
        ASSERT_TRUE(Settle());
        auto* info = dynamic_cast<TSubControllerLVAreaInfo*>(Items().tempSubControllerUsesARC.get());
        ASSERT_NE(info, nullptr);
        ui::ComboBox& groups = *info->Frame()->cbMeasureGroup;
        ASSERT_EQ(groups.SelectedText(), QStringLiteral("---"));
        const int lighting = groups.Items().IndexOf(QStringLiteral("Lighting"));
        ASSERT_GT(lighting, 0);
        Tap(&groups);
        for (int i = 0; i < lighting; ++i) Key(Qt::Key_Down);
        Key(Qt::Key_Return);
        ASSERT_EQ(groups.SelectedText(), QStringLiteral("Lighting"));
        Tap(info->Frame()->btnDone);
        ASSERT_TRUE(Settle());
        ASSERT_TRUE(Drain());
        ASSERT_TRUE(Settle());
        ASSERT_EQ(Items().tempSubControllerUsesARC, nullptr);
    }

    void Do(Work work) {
        switch (work) {
        case Work::Look:
            ASSERT_NO_FATAL_FAILURE(OpenArea(GetParam().inspection ? QStringLiteral("Reading Room")
                                                                   : QStringLiteral("Waiting Room")));
            break;
        case Work::InstalledTick: ASSERT_NO_FATAL_FAILURE(TickTheTubes(false)); break;
        case Work::InstallerTimes: ASSERT_NO_FATAL_FAILURE(TickTheTubes(true)); break;
        case Work::MaterialList: ASSERT_NO_FATAL_FAILURE(FillTheMaterialList()); return;
        case Work::ControlledItem: ASSERT_NO_FATAL_FAILURE(ControlTheLamps()); break;
        case Work::Rating: ASSERT_NO_FATAL_FAILURE(RateTheTubes(false)); break;
        case Work::RatingWithNote: ASSERT_NO_FATAL_FAILURE(RateTheTubes(true)); break;
        case Work::MeasureGroup: ASSERT_NO_FATAL_FAILURE(GroupTheReadingRoom()); break;
        }
        // Back from the item list to the overview.
        ASSERT_NO_FATAL_FAILURE(Back(ItemList().NavigationHeader1, TViewEnum::CaseData));
    }

    // A stored or uploaded ISO time read back.
    static rtl::TDateTime Iso(const QString& text) { return rtl::IsoToDateTime(text); }

};

TEST_P(DayStamps, WorkStampsTheFileOnLeavingAndALookStampsNothing) {
    const Visit visit = GetParam();
    ASSERT_NO_FATAL_FAILURE(SynchroniseTheDay());
    const QString id = visit.inspection ? DayFixture::InspectionID() : DayFixture::InstallationID();
    TIBF_File* file = LocalFile(id);
    ASSERT_NE(file, nullptr);
    if (visit.work == Work::MeasureGroup) {
        // A file worked on before: in progress with nothing left to upload, so that the
        // change moves no state (a new file turning in progress is marked by that alone)
        // and only the change's own mark can mark the file.
        file->SetFileState(TEnumFileState::InProgress);
        GetFileState(file)->SetIsModified(false);
        app->SaveAnchor();
    }
    ASSERT_FALSE(IsFileModified(file));
    const int32_t stageID = JSONModel_FileConfigItems::FromString(file->Configuration().ValueOrDefault())->GetLastStageID();
    ASSERT_EQ(stageID, visit.inspection ? 4 : 3);
    const rtl::TDateTime dateBefore = file->LastModifiedDate();
    const QString historyBefore = file->History().ValueOrDefault();
    const QString measuresBefore = file->FileMeasures().ValueOrDefault();
    const int uploadsBefore = int(day->ReceivedFiles().size());

    clock.Advance(60000);
    const rtl::TDateTime start = rtl::NowUtc();
    clock.Advance(60000);
    ASSERT_NO_FATAL_FAILURE(OpenOverview(file));
    ASSERT_NO_FATAL_FAILURE(Do(visit.work));
    ASSERT_NO_FATAL_FAILURE(Back(Overview().NavigationHeader1, TViewEnum::Home));
    clock.Advance(60000);
    const rtl::TDateTime end = rtl::NowUtc();

    // Read back through a second store manager.
    const bool changed = visit.work != Work::Look;
    const rtl::TGUID fileID = file->ID;
    QString storedDate, storedLastChanged, storedMeasures;
    {
        orm::TObjectManager store(std::make_shared<orm::TSQLiteConnection>(app->ObjectManager()->Connection().FileName()));
        const TIBF_File* stored = store.Find<TIBF_File>(fileID);
        ASSERT_NE(stored, nullptr);
        ASSERT_NE(stored, file);
        const std::unique_ptr<JSONModel_FileHistoryItems> history =
            JSONModel_FileHistoryItems::FromString(stored->History().ValueOrDefault());
        const JSONModel_FileHistoryItem* stage = HistoryStage(*history, stageID);
        ASSERT_NE(stage, nullptr);
        if (changed) {
            EXPECT_GE(stored->LastModifiedDate(), start);
            EXPECT_LE(stored->LastModifiedDate(), end);
            EXPECT_GE(stage->lastChanged, start);
            EXPECT_LE(stage->lastChanged, end);
            EXPECT_EQ(stage->userID, QString::fromLatin1(testsupport::FakeServer::UserID));
            EXPECT_EQ(stage->fullName, QString::fromLatin1(testsupport::FakeServer::FullName));
        } else {
            EXPECT_EQ(stored->LastModifiedDate(), dateBefore);
            EXPECT_EQ(stored->History().ValueOrDefault(), historyBefore);
            EXPECT_EQ(stored->FileMeasures().ValueOrDefault(), measuresBefore);
        }
        storedDate = rtl::DateTimeToIso(stored->LastModifiedDate());
        storedLastChanged = rtl::DateTimeToIso(stage->lastChanged);
        storedMeasures = stored->FileMeasures().ValueOrDefault();

        // Installer times of the T12 lamps' replacement are the lamps' own.
        if (visit.work == Work::InstalledTick || visit.work == Work::InstallerTimes) {
            const auto* lamps = store.Find<TIBF_AreaItem>(rtl::TGUID::FromString(DayFixture::Guid(QStringLiteral("in/item/waiting-t12"))));
            ASSERT_NE(lamps, nullptr);
            EXPECT_GE(lamps->LastModifiedDate(), start);
            EXPECT_LE(lamps->LastModifiedDate(), end);
            const auto lampHistory = JSONModel_AreaItemHistoryItems::FromString(lamps->History().ValueOrDefault());
            const JSONModel_AreaItemHistoryStage* lampStage = nullptr;
            for (const JSONModel_AreaItemHistoryStage* s : lampHistory->stages)
                if (s && s->stageID == stageID) lampStage = s;
            ASSERT_NE(lampStage, nullptr);
            QStringList records;
            for (const JSONModel_TimeRecord* record : lampStage->timeRecords)
                records << QStringLiteral("%1 %2").arg(record->userID).arg(record->duration);
            EXPECT_EQ(records, (QStringList{QStringLiteral("%1 %2").arg(QString::fromLatin1(testsupport::FakeServer::UserID))
                                                .arg(visit.work == Work::InstallerTimes ? 1.5 : 0),
                                            QStringLiteral("{7E1D4A20-5B3C-4D6E-8F90-1A2B3C4D5E6F} 0")}));
        }
    }
    EXPECT_EQ(IsFileModified(file), changed);

    // The upload sends what was stamped; a look sends nothing.
    QString error;
    ASSERT_TRUE(Synchronise({kvessConnect, kvessPostFiles, kvessDisConnect}, &error)) << error.toStdString();
    if (!changed) {
        EXPECT_EQ(int(day->ReceivedFiles().size()), uploadsBefore);
        return;
    }
    const std::unique_ptr<json::Node> received = day->ReceivedFile(id);
    ASSERT_NE(received, nullptr);
    const json::Object* sent = DayFixture::FindEntity(*received, QStringLiteral("IBF_File"), id);
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(MemberText(sent, u"LastModifiedDate"), storedDate);
    EXPECT_EQ(daytest::StageLastChanged(sent, stageID), storedLastChanged);

    // The group reaches the server with its area.
    if (visit.work == Work::MeasureGroup) {
        const json::Object* area =
            DayFixture::FindEntity(*received, QStringLiteral("IBF_Area"), DayFixture::Guid(QStringLiteral("ve/area/reading")));
        ASSERT_NE(area, nullptr);
        EXPECT_EQ(MemberText(area, u"AllowedClassMappingModule"), QStringLiteral("Lighting"));
    }

    // The measure's notes on the server: the plain note stays as it was unless a note
    // was added; then it names nobody and carries the file's date before the visit.
    if (visit.work == Work::Rating || visit.work == Work::RatingWithNote) {
        const std::unique_ptr<json::Node> measures =
            json::Parse(DayFixture::DecodeBase64Member(*sent, QStringLiteral("FileMeasures")));
        QStringList notes;
        for (const daytest::TargetOfAction& t : daytest::TargetsIn(
                 *measures, DayFixture::Guid(QStringLiteral("ve/area/reading/compare"))))
            notes << MemberText(t.action, u"note");
        ASSERT_EQ(notes.size(), 1);
        if (visit.work == Work::Rating) {
            EXPECT_EQ(notes[0], kPlainNote);
        } else {
            const std::unique_ptr<JSONNotes> list = JSONNotes::FromJSONString(notes[0]);
            ASSERT_EQ(list->Notes.Count(), 2) << notes[0].toStdString();
            const JSONNote* earlier = list->Notes[0];
            EXPECT_EQ(earlier->text, kPlainNote);
            EXPECT_EQ(earlier->userID, QString());
            EXPECT_EQ(earlier->userName, QString());
            EXPECT_EQ(rtl::DateTimeToIso(earlier->lastChangedDateTime), rtl::DateTimeToIso(dateBefore));
            const JSONNote* added = list->Notes[1];
            EXPECT_EQ(added->text, kInspectorsNote);
            EXPECT_EQ(added->userName, QString::fromLatin1(testsupport::FakeServer::FullName));
            EXPECT_GE(added->lastChangedDateTime, start);
            EXPECT_LE(added->lastChangedDateTime, end);
        }
    }
}

const Visit kVisits[] = {
    {"InstallationLook", false, Work::Look},
    {"InstalledTick", false, Work::InstalledTick},
    {"InstallerTimes", false, Work::InstallerTimes},
    {"MaterialList", false, Work::MaterialList},
    {"ControlledItem", false, Work::ControlledItem},
    {"InspectionLook", true, Work::Look},
    {"Rating", true, Work::Rating},
    {"RatingWithNote", true, Work::RatingWithNote},
    {"MeasureGroup", true, Work::MeasureGroup},
};

INSTANTIATE_TEST_SUITE_P(TheDay, DayStamps, ::testing::ValuesIn(kVisits),
                         [](const ::testing::TestParamInfo<Visit>& info) { return std::string(info.param.name); });

}  // namespace
