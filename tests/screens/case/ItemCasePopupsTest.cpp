// The item list's pop-ups the project overview opens through its registered makers,
// driven as a user does over the overview of an installation file: the material list
// from the sidebar, the assessment date, the inspection state in its self-sustained
// mode and the item info of an area item, with what each writes into the file.

#include "app/ApplicationObject.h"
#include "app/PlaceholderView.h"
#include "app/PresentationController.h"
#include "app/StyledButtons.h"
#include "documents/HistoryDocuments.h"
#include "documents/MeasuresAndProposals.h"
#include "engine/proposal/MeasuresEngine.h"
#include "model/ProjectFile.h"
#include "platform/orm/ObjectManager.h"
#include "platform/orm/SQLite.h"
#include "platform/ui/DateTimeEdit.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/TextControl.h"
#include "screens/case/CaseDataScreen.h"
#include "screens/case/CasePopups.h"
#include "screens/frames/CaseSidebars.h"
#include "screens/items/DateTimePopups.h"
#include "screens/items/InspectionPopup.h"
#include "screens/items/ItemInfoPopup.h"
#include "screens/items/MaterialListPopup.h"
#include "tests/screens/case/support/CaseScreensFixture.h"
#include "tests/support/MeasureBuilders.h"

namespace {

// Each test opens the overview with OpenInstallationFile(), brings up one pop-up over it, finds
// its frame with Shown() and then checks what was written into the file. Two tests go through the
// overview's own buttons; the other two make the pop-up with MakeCasePopup(), fill in its request
// and present it over View() themselves.
class ItemCasePopups : public casetest::CaseScreensFixture {
public:
    void RegisterScreens(TScreenRegistry& registry, TKOApplication& application) override {
        CaseScreensFixture::RegisterScreens(registry, application);
        // These views get placeholder screens on top of what the base fixture registers, so their
        // enum values resolve without the real screens.
        for (TViewEnum v : {TViewEnum::ClientInfo, TViewEnum::BuildingInfo, TViewEnum::Attachments, TViewEnum::EditProposalNew,
                            TViewEnum::Drawings, TViewEnum::ListViewDisplay, TViewEnum::MeasuresAndNotes,
                            TViewEnum::OperatingSchedules})
            registry.Register(v, PlaceholderScreen(v));
    }
    void TearDown() override {
        // The makers are registered by kind and not held by the fixture, so they are replaced by
        // empty ones to keep them from reaching the next test. The loop counts up to
        // AssessmentDateTime; a kind placed after it in the enum would not be cleared.
        for (int k = 0; k <= int(TCasePopupKind::AssessmentDateTime); ++k) RegisterCasePopup(TCasePopupKind(k), {});
        CaseScreensFixture::TearDown();
    }
    TCaseData* View() const { return Frame<TCaseData>(TViewEnum::CaseData); }
    TControllerCaseData& Ctl() const { return View()->CaseDataController(); }
    // An installation file with one area and a measure exchanging its item there.
    void OpenInstallationFile() {
        StartSignedIn();
        made = files->File(QStringLiteral("Acme"))
                   .Kind(5)
                   .Stage(1)
                   .Area(QStringLiteral("Kitchen"), 1)
                   .Measures([](TMeasures& measures, Proposals&, const std::vector<TIBF_Area*>& areas) {
                       Measure* m = NewMeasure(measures, QStringLiteral("M-1"), QStringLiteral("Collection"));
                       // The target is addressed by the area's CompareID. The same ID is kept in
                       // the member area below, so that a test can name this target again.
                       NewTransformation(*m, QStringLiteral("T-1"), QStringLiteral("add"), QString(),
                                         {{areas[0]->CompareID().Value().ToString(), 1}});
                   })
                   .Save();
        area = made.areas[0]->CompareID().Value().ToString();
        // Supplies the choices of the inspection list as one text with a line break:
        // "Passed\nFailed" becomes two entries, which the list shows after a blank one.
        made.file->SetGlobalScriptProperties(
            QStringLiteral("{\"items\":[{\"name\":\"TAVO_LV_CheckboxList\",\"value\":\"Passed\\nFailed\"}]}"));
        // The properties were set after the builder's Save(), so they need a save of their own.
        app->SaveAnchor();
        app->SetCurrentFile(made.file);
        ASSERT_TRUE(app->PresentationController().PresentView(TViewEnum::CaseData));
        // Lets the overview's timer run once on the fake clock before a test touches the screen.
        clock.Advance(TControllerCaseData::kTimerMs);
    }
    // The frame of type T shown over the overview, or null.
    template <class T>
    T* Shown() const {
        std::vector<ui::Control*> pending{View()};
        while (!pending.empty()) {
            ui::Control* c = pending.back();
            pending.pop_back();
            if (auto* t = dynamic_cast<T*>(c)) return t;
            pending.insert(pending.end(), c->Controls().begin(), c->Controls().end());
        }
        return nullptr;
    }

    testsupport::StoredFile made;
    QString area;
};

TEST_F(ItemCasePopups, TheMaterialListOpensFromTheSidebarAndStoresTheStage) {
    OpenInstallationFile();
    ASSERT_TRUE(View()->SideBarCaseData1->btnMaterialList->Visible());
    Tap(View()->SideBarCaseData1->btnMaterialList);
    TSubViewMaterialList* list = Shown<TSubViewMaterialList>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->lblTitle->GetText(), QStringLiteral("Material List for Acme"));
    Tap(list->btnDone);
    EXPECT_TRUE(Settle());
    // The overview holds the open pop-up's controller here; it must be released after Done, or the
    // overview would still count the pop-up as open.
    EXPECT_EQ(Ctl().tempSubController, nullptr);
    EXPECT_EQ(Shown<TSubViewMaterialList>(), nullptr);
    // Done without an entry still records the stage, with an empty list of items.
    EXPECT_TRUE(made.file->History().ValueOrDefault(QString()).contains(QStringLiteral("\"lostMaterial\":{\"items\":[]}")));
}

// A file without an assessment date (0) shows empty pickers, not 30 December 1899, and
// Done then stores nothing; a date picked (today, the date picker's start) and a time
// are stored in UTC. Read back through a second manager on the store.
TEST_F(ItemCasePopups, TheAssessmentDateIsShownAndStoredThroughTheOverview) {
    SetZone("Etc/GMT-2");
    OpenInstallationFile();
    // A new manager on the same database file has no objects loaded, so it reads what was really
    // written and not the state in the application's memory. It returns -1 when there is no
    // configuration entry, which keeps that case apart from 0, an entry without a date. EXPECT is
    // used because the lambda returns a value.
    const auto storedDate = [this] {
        orm::TObjectManager store(std::make_shared<orm::TSQLiteConnection>(app->ObjectManager()->Connection().FileName()));
        const TIBF_File* stored = store.Find<TIBF_File>(made.file->ID);
        EXPECT_NE(stored, nullptr);
        const std::unique_ptr<JSONModel_FileConfigItems> configuration =
            JSONModel_FileConfigItems::FromString(stored ? stored->Configuration().ValueOrDefault(QString()) : QString());
        return configuration && configuration->GetLast() ? configuration->GetLast()->assessmentDateTime : -1.0;
    };
    // The starting point: an entry exists and has no date, so the 0 expected after the first Done
    // means "unchanged".
    ASSERT_EQ(storedDate(), 0.0);

    Tap(View()->btnCallClient);
    TSubViewFrmFileAssessmentDateTime* date = Shown<TSubViewFrmFileAssessmentDateTime>();
    ASSERT_NE(date, nullptr);
    EXPECT_TRUE(date->DateEdit1->IsEmpty());
    EXPECT_EQ(date->DateEdit1->Text(), QString());
    EXPECT_EQ(date->TimeEdit1->Text(), QString());
    Screenshot(QStringLiteral("OverviewAssessmentDateEmpty"));
    Tap(date->btnDone);
    EXPECT_TRUE(Settle());
    EXPECT_EQ(Ctl().tempSubController, nullptr);
    EXPECT_EQ(storedDate(), 0.0) << "a date left empty stores nothing";

    Tap(View()->btnCallClient);
    date = Shown<TSubViewFrmFileAssessmentDateTime>();
    ASSERT_NE(date, nullptr);
    Tap(date->DateEdit1);
    Key(Qt::Key_Escape);
    Key(Qt::Key_Up);  // the first step of an empty date: today
    EXPECT_EQ(date->DateEdit1->Date(), rtl::Date());
    Tap(date->TimeEdit1);
    Key(Qt::Key_Escape);
    Key(Qt::Key_Up, QString(), Qt::ShiftModifier);  // the first step: midnight
    Key(Qt::Key_Up, QString(), Qt::ShiftModifier);  // an hour later
    // The day comes from one picker and the time from the other; the sum must be today at 01:00.
    // Both sides are compared as ISO text, since date values are fractions of a day and may differ
    // in their last digits.
    const rtl::TDateTime picked = rtl::DateOf(date->DateEdit1->DateTime()) + rtl::TimeOf(date->TimeEdit1->DateTime());
    EXPECT_EQ(rtl::DateTimeToIso(picked), rtl::DateTimeToIso(rtl::Date() + rtl::EncodeTime(1, 0, 0, 0)));
    Tap(date->btnDone);
    EXPECT_TRUE(Settle());
    EXPECT_EQ(Ctl().tempSubController, nullptr);
    // Local time is two hours ahead, so 01:00 today is stored as 23:00 of the day before. A
    // conversion of the time alone, without the day, would fail here.
    EXPECT_EQ(rtl::DateTimeToIso(storedDate()), rtl::DateTimeToIso(rtl::IncHour(picked, -2)));

    // Shown again in local time.
    Tap(View()->btnCallClient);
    date = Shown<TSubViewFrmFileAssessmentDateTime>();
    ASSERT_NE(date, nullptr);
    // The stored day is yesterday in UTC, so today's date appears only if the value is converted
    // back to local time.
    EXPECT_EQ(date->DateEdit1->Text(), rtl::DateToStr(rtl::Date()));
    Tap(date->btnDone);
    EXPECT_TRUE(Settle());
}

// In the self-sustained mode the pop-up is given the IDs of a target and writes the chosen state
// into the file itself, without the item list behind it.
TEST_F(ItemCasePopups, TheSelfSustainedInspectionWritesTheMeasuresIntoTheFile) {
    OpenInstallationFile();
    std::unique_ptr<TCasePopup> popup = MakeCasePopup(TCasePopupKind::InspectionState);
    ASSERT_NE(popup, nullptr);
    popup->request.selfSustained = true;
    // Measure, transformation and area together name the one target that OpenInstallationFile()
    // created.
    popup->request.suMeaureID = QStringLiteral("M-1");
    popup->request.suTransID = QStringLiteral("T-1");
    popup->request.suAreaID = area;
    int closed = 0;
    popup->OnClose = [&closed](rtl::TObject*) { ++closed; };
    popup->Present(View());
    TSubViewFrmInspectionState* state = Shown<TSubViewFrmInspectionState>();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->lbStates->Texts(), QStringList({"", "Passed", "Failed"}));
    // Index 0 is the blank entry and 1 is "Passed", so 2 picks "Failed".
    Tap(state->lbStates->ItemByIndex(2));
    Tap(state->btnDone);
    EXPECT_EQ(closed, 1);
    // A new engine loads the measures from the file, so the state it reports has been written
    // there and is not left over in the pop-up.
    TMeasuresEngine engine;
    ASSERT_TRUE(engine.SetFile(made.file));
    EXPECT_EQ(engine.GetTransformation(QStringLiteral("M-1"), QStringLiteral("T-1"))->actionV1->targets[0]->inspectionState,
              QStringLiteral("Failed"));
    // Ends the pop-up while closed still exists: OnClose holds a reference to that counter, which
    // was declared later and would otherwise be destroyed first.
    popup.reset();
}

TEST_F(ItemCasePopups, TheItemInfoOfAnAreaItemOpensAndClosesOverTheOverview) {
    OpenInstallationFile();
    // The kitchen was built with a single item, so index 0 is the one the pop-up is asked for.
    TIBF_AreaItem* item = (*made.areas[0]->AreaItems())[0];
    // What the overview's step for an area item asks for.
    std::unique_ptr<TCasePopup> popup = MakeCasePopup(TCasePopupKind::ItemInfo);
    ASSERT_NE(popup, nullptr);
    // The item is named by its hash together with the areas to look in, not by a pointer to it.
    popup->request.file = made.file;
    popup->request.areaItemHash = item->AreaItemHashID();
    popup->request.areaIDs = {area};
    int closed = 0;
    popup->OnClose = [&closed](rtl::TObject*) { ++closed; };
    popup->Present(View());
    TSubViewFrmItemInfo* info = Shown<TSubViewFrmItemInfo>();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->lblTitle->GetText(), QStringLiteral("Item info for ") + item->Name());
    EXPECT_TRUE(Settle());
    Screenshot(QStringLiteral("CaseItemInfoPopup"));
    Tap(info->btnDone);
    // Done must report the closing exactly once.
    EXPECT_EQ(closed, 1);
    popup.reset();
    // After the pop-up is destroyed its frame must be gone from the overview's control tree as
    // well.
    EXPECT_EQ(Shown<TSubViewFrmItemInfo>(), nullptr);
    EXPECT_TRUE(Settle());
}

}  // namespace
