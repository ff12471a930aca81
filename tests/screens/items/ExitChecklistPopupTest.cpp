// The exit checklist, opened from the item list's "Checklist" buttons: the item
// classes the program's templates expect but the file lacks, the objects that fail
// the program's validators (with the item info and recommended info opened over it
// and the lists rebuilt when they close), and how each measure template qualifies.

#include "app/ApplicationObject.h"
#include "app/StyledButtons.h"
#include "controls/listview/ListView.h"
#include "documents/MeasuresAndProposals.h"
#include "documents/ProposalDocuments.h"
#include "engine/proposal/MeasuresEngine.h"
#include "model/FileInfo.h"
#include "model/ProjectFile.h"
#include "platform/rtl/Guid.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Grid.h"
#include "platform/ui/TabControl.h"
#include "platform/ui/TextControl.h"
#include "screens/frames/SearchInfoHeader.h"
#include "screens/items/ItemListController.h"
#include "screens/items/ItemListView.h"
#include "screens/items/MeasureInfoPopup.h"
#include "screens/items/RecommendedInfoPopup.h"
#include "tests/screens/items/support/ChecklistFixture.h"
#include "tests/screens/items/support/ItemListFiles.h"

#include <algorithm>
#include <vector>

using screentest::RowProbe;
namespace il = itemlisttest;

namespace {

// Drives the exit checklist with taps and typing and checks its three lists row by row: missing
// item classes, entries that fail validation, and measures with their qualification. The fixture
// stores a program and a file, opens the item list on that file, opens the checklist from there
// and reads the shown rows back through probes. Setup runs in a fixed order: mappings, program,
// file and measures, a store, then the screen, because the checklist gathers its data as it opens.
// Pop-ups and the checklist are released with a delay, so tests let the screen settle before
// checking that they are gone.
const QString kItemInfoButton = QStringLiteral("ButtonMiddleRight");

// Adds the sample data and the row readers that the tests share. The readers go through
// Checklist(), so they may be called only while a checklist is open.
class ExitChecklist : public il::ChecklistFixture {
protected:
    // The templates of the qualification cases: qualified, applicable only, and none
    // (its class is not in the file), titled so that sorting reverses them.
    static std::vector<il::TemplateSpec> QualificationTemplates() {
        // Each entry gives id, title, code and type, then the class and condition wanted before
        // the change, then the class and condition wanted after it. An empty condition asks for
        // the class alone. Against the 5 W and 20 W lamps of LampFile, T-NONE finds no fan,
        // T-APPLICABLE finds lamps but none above 1000 W, and T-LED is met by any lamp.
        return {{QStringLiteral("T-NONE"), QStringLiteral("A fan swap"), QStringLiteral("FAN-1"),
                 QStringLiteral("Fans"), QStringLiteral("Fan"), QString(), QStringLiteral("Fan"), QString()},
                {QStringLiteral("T-APPLICABLE"), QStringLiteral("B big lamps"), QStringLiteral("BIG-1"),
                 QStringLiteral("Lighting"), QStringLiteral("Lamp"), il::WattsAbove(1000), QStringLiteral("Lamp"),
                 QString()},
                {QStringLiteral("T-LED"), QStringLiteral("C LED retrofit"), QStringLiteral("LED-1"),
                 QStringLiteral("Lighting"), QStringLiteral("Lamp"), QString(), QStringLiteral("Lamp"), QString()}};
    }

    // Kitchen (a 5 W lamp x2, a 20 W lamp) and Office with an area count of 2 (the
    // same 5 W lamp x3); a client whose households are not given (0).
    testsupport::StoredFile LampFile(TIBF_Program* program) {
        // Area takes the number of items second and the area's own count third, which is 1 when
        // left out. The items are numbered across the areas, so items[0] and items[1] lie in the
        // kitchen and items[2] in the office.
        testsupport::StoredFile file = files->File(QStringLiteral("Acme"))
                                           .Kind(0)
                                           .Program(program)
                                           .Stage(1)
                                           .Area(QStringLiteral("Kitchen"), 2)
                                           .Area(QStringLiteral("Office"), 1, 2)
                                           .Save();
        // Items 0 and 2 carry the same hash, H-T8, and that makes them one group in the checklist
        // although they lie in different areas. Rows and counts expected in several tests rest on
        // these hashes, quantities and wattages, so a change here has to be followed through
        // there.
        il::SetItem(file.items[0], QStringLiteral("T8 lamp"), QStringLiteral("H-T8"), 2);
        MakeLamp(file.items[0], 5);
        il::SetItem(file.items[1], QStringLiteral("LED lamp"), QStringLiteral("H-LED"), 1);
        MakeLamp(file.items[1], 20);
        il::SetItem(file.items[2], QStringLiteral("T8 lamp"), QStringLiteral("H-T8"), 3);
        MakeLamp(file.items[2], 5);
        // The zero in F1 makes the client record fail validation. It gives a "Client Info" row
        // until a test sets a positive value.
        file.file->ClientInfo()->SetClassIdentifier(QStringLiteral("ClientInfo"));
        file.file->ClientInfo()->SetF1(0.0);
        // The items were changed after Save, so they have to be stored again before a screen opens
        // the file. Callers that go on to edit measures or the building store once more
        // themselves.
        il::Store(*app);
        return file;
    }

    // A measure of the file that replaces the T8 lamps in the kitchen by a 3 W lamp
    // (fails "Watts > 10") and one that adds a 40 W lamp (passes).
    void AddRecommendations(testsupport::StoredFile& file) {
        // M-1 and X-WEAK are the keys under which tests later look up the transformation in the
        // engine and compare the pop-up's request, so these ids must stay in step with those
        // tests.
        il::EditMeasures(file.file, [&](TMeasures& measures, Proposals&) {
            Measure* m = NewMeasure(measures, QStringLiteral("M-1"), QStringLiteral("Collection"));
            // The 4 paired with the kitchen's id is the count that this recommendation's row
            // shows. The office is not a target and adds nothing to it.
            TransformationV1* weak = il::Exchange(*m, QStringLiteral("X-WEAK"), QStringLiteral("H-T8"),
                                                  QStringLiteral("unused"), {{il::AreaID(file.areas[0]), 4}});
            // The item text is set directly on the action, and the 3 W in it is what validation
            // reads. The note is there to be followed: it has to reach the recommended info and
            // come back from it.
            weak->actionV1->jsonObject = il::LampText(QStringLiteral("3 W lamp"), QStringLiteral("N-WEAK"), 3);
            weak->actionV1->note = QStringLiteral("the old note");
            TransformationV1* strong =
                il::Add(*m, QStringLiteral("X-STRONG"), QStringLiteral("unused"), {{il::AreaID(file.areas[0]), 1}});
            // This lamp belongs to the same measure as the weak one. A row for one and none for
            // the other shows that recommendations are checked one transformation at a time, not
            // measure by measure.
            strong->actionV1->jsonObject = il::LampText(QStringLiteral("40 W lamp"), QStringLiteral("N-STRONG"), 40);
            // A new item that does not read is passed over.
            TransformationV1* broken =
                il::Add(*m, QStringLiteral("X-BROKEN"), QStringLiteral("unused"), {{il::AreaID(file.areas[0]), 1}});
            broken->actionV1->jsonObject = QStringLiteral("not an item");
        });
        il::Store(*app);
    }

    // Which pop-ups "Item Info..." opens: the recording stand-ins, the item list's own
    // (as installed), or none.
    enum class Popups { StandIns, ItemList, None };
    // The lamp file (with the recommendations when asked) open in the item list, its
    // checklist opened on the missing-detail tab; null when the checklist did not open.
    TSubControllerExitCheckList* OpenDetailTab(testsupport::StoredFile& file, bool recommendations, Popups popups) {
        StartWithMappings();
        // The program gets no templates here, because validation works without them.
        // Recommendations must be in the file before Open, since the checklist collects the
        // transformations when it opens and does not pick up later additions from the file.
        file = LampFile(ChecklistProgram({}));
        if (recommendations) AddRecommendations(file);
        Open(file.file);
        // The makers belong to the item list's controller, so they are replaced after Open has set
        // up the screen and before the checklist is opened. Popups::ItemList falls through both
        // conditions and keeps the makers that Open left in place.
        if (popups == Popups::StandIns) InstallStandIns();
        if (popups == Popups::None) Controller().checklistPopupMakers = {};
        TSubControllerExitCheckList* checklist = OpenChecklist();
        if (checklist) ShowTab(checklist->Frame()->TIMissingDetailData);
        // A fatal assertion needs a function that returns void, so a failure is handed on as null
        // here. Callers check the result with ASSERT_NE before they use it.
        return checklist;
    }

    // Switches tabs as a user would, by tapping the middle of the tab's header. The header
    // rectangle is relative to the tab control and is turned into absolute coordinates for the
    // tap. ASSERT_EQ leaves only this helper when it fails; the calling test runs on, and its
    // later checks may then fail as well.
    void ShowTab(ui::TabItem* tab) {
        ui::TabControl* tabs = tab->TabControl();
        const ui::RectF header = tabs->TabRect(tabs->IndexOf(tab));
        const ui::PointF at =
            tabs->LocalToAbsolute(ui::PointF((header.left + header.right) / 2, (header.top + header.bottom) / 2));
        TapAt(QPointF(at.x, at.y));
        ASSERT_EQ(tabs->ActiveTab(), tab);
    }

    static QStringList Texts(const std::vector<RowProbe>& rows) {
        QStringList texts;
        for (const RowProbe& row : rows) texts << row.Text;
        return texts;
    }
    std::vector<RowProbe> DetailRows() const {
        return screentest::ProbeRows(*Checklist()->Frame()->lvMissingDetailData);
    }
    std::vector<RowProbe> MeasureRows() const {
        return screentest::ProbeRows(*Checklist()->Frame()->lvQualificationDetails);
    }
    QString InfoText() const { return Checklist()->Frame()->SearchInfoHeader1->lblText->GetText(); }

    // A measure row as the qualification tab shows it: its title, both detail lines and
    // the colour of its qualification glyph.
    struct MeasureRow {
        // Plain C strings keep the expectation tables short. They are converted with fromLatin1,
        // so the expected texts must stay within Latin-1.
        const char* title;
        const char* det1;
        const char* det2;
        // The expected colours follow the result before the change: 0xFF000000 when no item of the
        // wanted class is there, 0xFF009900 when there are such items but none meets the
        // condition, and 0x80009900, the same green at half opacity, when the measure qualifies.
        ui::TAlphaColor glyph;
    };
    // The measure rows shown, checked against `expected` in order.
    std::vector<RowProbe> ExpectMeasureRows(const std::vector<MeasureRow>& expected) const {
        std::vector<RowProbe> rows = MeasureRows();
        // The function returns a value, so it can use only non-fatal checks. A wrong row count is
        // reported and the loop still compares the rows both lists have, which shows where they
        // part. The trace adds the expected title to each failure.
        EXPECT_EQ(rows.size(), expected.size());
        for (size_t i = 0; i < std::min(rows.size(), expected.size()); ++i) {
            SCOPED_TRACE(expected[i].title);
            EXPECT_EQ(rows[i].Text, QString::fromLatin1(expected[i].title));
            EXPECT_EQ(rows[i].Det1, QString::fromLatin1(expected[i].det1));
            EXPECT_EQ(rows[i].Det2, QString::fromLatin1(expected[i].det2));
            EXPECT_EQ(rows[i].Button(QStringLiteral("ButtonLeft")).ForegroundGlyphColor, expected[i].glyph);
        }
        return rows;
    }

    // Closes the checklist with Done; the item list frees it 100 ms later.
    void CloseChecklist() {
        // The tap starts the closing and Settle waits until the delayed release has run, so the
        // null check has to come last. Checklist and frame pointers that a test still holds are
        // invalid after this call.
        Tap(Checklist()->Frame()->btnDone);
        EXPECT_TRUE(Settle());
        EXPECT_EQ(Controller().tempSubControllerUsesARC, nullptr);
    }
};

// The buttons are offered exactly for a file with a program, on both tabs.
TEST_F(ExitChecklist, TheButtonsFollowTheFilesProgram) {
    StartWithMappings();
    TIBF_Program* program = ChecklistProgram({});
    struct Case {
        const char* company;
        TIBF_Program* program;
        bool shown;
    };
    // The two files differ in company name and program only, so a difference in the buttons must
    // come from the program. Each pass leaves the screen before the next file is opened.
    for (const Case& c : {Case{"With program", program, true}, Case{"Without program", nullptr, false}}) {
        SCOPED_TRACE(c.company);
        testsupport::StoredFile file = files->File(QString::fromLatin1(c.company))
                                           .Kind(0)
                                           .Program(c.program)
                                           .Stage(1)
                                           .Area(QStringLiteral("Kitchen"), 1)
                                           .Save();
        Open(file.file);
        for (TKelvaneButton* button : {Screen().btnAllItemsChecklist, Screen().btnAddItemChecklist}) {
            EXPECT_EQ(button->Visible(), c.shown) << button->Name().toStdString();
            EXPECT_EQ(button->Enabled(), c.shown) << button->Name().toStdString();
        }
        Leave();
    }
}

TEST_F(ExitChecklist, ListsTheClassesTheTemplatesExpectButTheFileLacks) {
    StartWithMappings();
    // The three templates ask for the classes B, A and c and set no conditions, so nothing but the
    // class names decides what is missing.
    TIBF_Program* program = ChecklistProgram(
        {{QStringLiteral("T-1"), QStringLiteral("One"), QStringLiteral("C1"), QStringLiteral("K"), QStringLiteral("B"),
          QString(), QString(), QString()},
         {QStringLiteral("T-2"), QStringLiteral("Two"), QStringLiteral("C2"), QStringLiteral("K"), QStringLiteral("A"),
          QString(), QString(), QString()},
         {QStringLiteral("T-3"), QStringLiteral("Three"), QStringLiteral("C3"), QStringLiteral("K"),
          QStringLiteral("c"), QString(), QString(), QString()}});
    testsupport::StoredFile file =
        files->File(QStringLiteral("Acme")).Kind(0).Program(program).Stage(1).Area(QStringLiteral("Kitchen"), 1).Save();
    // The file's one item has the class "a", which covers the template's "A": class names are
    // compared without regard to letter case. That leaves B and c as missing, each in the
    // template's own spelling.
    file.items[0]->SetClassIdentifier(QStringLiteral("a"));
    il::Store(*app);
    Open(file.file);

    TSubControllerExitCheckList* checklist = OpenChecklist();
    ASSERT_NE(checklist, nullptr);
    TSubViewFrmExitChecklist& frame = *checklist->Frame();
    EXPECT_EQ(frame.lblTitle->GetText(), QStringLiteral("Check List"));
    EXPECT_EQ(frame.tcExitChecklist->ActiveTab(), frame.TIMissingBuildingObjects);
    EXPECT_EQ(checklist->MissingBuildingObjects(), (QStringList{QStringLiteral("B"), QStringLiteral("c")}));
    ASSERT_EQ(frame.sgMissingBuildingObjects->RowCount(), 2);
    // Cells takes the column first and the row second, so these two lines read rows 0 and 1 of the
    // single column.
    EXPECT_EQ(frame.sgMissingBuildingObjects->Cells(0, 0), QStringLiteral("B"));
    EXPECT_EQ(frame.sgMissingBuildingObjects->Cells(0, 1), QStringLiteral("c"));
    EXPECT_EQ(frame.TIMissingBuildingObjects->GetText(), QStringLiteral("Missing Objects (2)"));
    EXPECT_EQ(frame.scMissingBuildingObjects->Width(), frame.sgMissingBuildingObjects->Width() - 30);
    EXPECT_EQ(frame.lblMissingBuildingObjectsDescription->GetText(),
              QStringLiteral("The following Items were defined in the Program but are missing in the file."));
    Screenshot(QStringLiteral("ExitChecklist_MissingObjects"));
    CloseChecklist();
    Leave();
}

TEST_F(ExitChecklist, ListsWhatFailsValidationInItsOrder) {
    StartWithMappings();
    TIBF_Program* program = ChecklistProgram({});
    testsupport::StoredFile file = LampFile(program);
    AddRecommendations(file);
    // F1 at zero fails the building record in the same way as the client record. The pointer is
    // kept so that the test can check that the row leads back to this very object.
    auto* building = new TIBF_BuildingInfo();
    building->SetClassIdentifier(QStringLiteral("BuildingInfo"));
    building->SetF1(0.0);
    file.file->SetBuildingInfo(building);
    il::Store(*app);
    Open(file.file);

    TSubControllerExitCheckList* checklist = OpenChecklist();
    ASSERT_NE(checklist, nullptr);
    ShowTab(checklist->Frame()->TIMissingDetailData);
    const std::vector<RowProbe> rows = DetailRows();
    // The T8 group once with the count of both areas (2 + 3 x 2); the 20 W lamp and the
    // 40 W recommendation pass.
    struct Case {
        const char* name;
        int count;
        ui::TAlphaColor color;
    };
    // Existing items come first, then recommendations, then the building and the client. The
    // background alternates between white and light grey by position, so a row added in the middle
    // also shifts the expected colours below it.
    const Case expected[] = {{"T8 lamp", 8, 0xFFFFFFFF},
                             {"3 W lamp", 4, 0xFFEEEEEE},
                             {"Building Info", 1, 0xFFFFFFFF},
                             {"Client Info", 1, 0xFFEEEEEE}};
    ASSERT_EQ(rows.size(), std::size(expected));
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(rows[i].Text, QString::fromLatin1(expected[i].name));
        EXPECT_EQ(rows[i].Det2, QString());
        EXPECT_EQ(rows[i].BackgroundColor(), expected[i].color);
        EXPECT_EQ(rows[i].Background->SelectedColor, 0xFF009900u);
        EXPECT_EQ(rows[i].Button(QStringLiteral("ButtonMiddleLeft")).Text, QStringLiteral("Items"));
        // The group's count is drawn as the glyph of the "Items" button, while the button's text
        // stays the same on each row.
        EXPECT_EQ(rows[i].Button(QStringLiteral("ButtonMiddleLeft")).ForegroundGlyph,
                  QString::number(expected[i].count));
        EXPECT_EQ(rows[i].Button(kItemInfoButton).Text, QStringLiteral("Item Info..."));
        EXPECT_EQ(rows[i].Button(kItemInfoButton).BackgroundGlyph, QStringLiteral("C"));
        EXPECT_EQ(rows[i].Button(kItemInfoButton).ForegroundGlyph, QStringLiteral("#"));
    }
    // Entries stand in the same order as the rows. A group of existing items carries its area
    // items, a recommendation carries the ids of its measure and transformation along with its
    // note, and the building and client entries carry the record itself in otherObject.
    const auto& entries = checklist->MissingDetailDataObjects();
    EXPECT_EQ(entries[0]->itemType, TControllerControllerExitChecklistDTOItemType::itExisting);
    EXPECT_EQ(entries[0]->areaItems, (std::vector<TIBF_AreaItem*>{file.items[0], file.items[2]}));
    EXPECT_EQ(entries[1]->itemType, TControllerControllerExitChecklistDTOItemType::itRecommended);
    EXPECT_EQ(entries[1]->measureID, QStringLiteral("M-1"));
    EXPECT_EQ(entries[1]->transformationID, QStringLiteral("X-WEAK"));
    EXPECT_EQ(entries[1]->note, QStringLiteral("the old note"));
    EXPECT_EQ(entries[2]->otherObject, building);
    EXPECT_EQ(entries[3]->otherObject, file.file->ClientInfo());
    EXPECT_EQ(checklist->Frame()->TIMissingDetailData->GetText(), QStringLiteral("Missing Detail Data (4)"));
    Screenshot(QStringLiteral("ExitChecklist_MissingDetailData"));
    CloseChecklist();
    Leave();
}

// "Item Info..." opens the item info over the checklist for the group's areas or for
// the record; completing the client's data and closing removes its row.
TEST_F(ExitChecklist, ItemInfoOpensOverTheChecklistAndItsCloseRebuildsTheRows) {
    testsupport::StoredFile file;
    TSubControllerExitCheckList* checklist = OpenDetailTab(file, false, Popups::StandIns);
    ASSERT_NE(checklist, nullptr);
    ASSERT_EQ(Texts(DetailRows()), (QStringList{QStringLiteral("T8 lamp"), QStringLiteral("Client Info")}));

    // Only "Item Info..." opens anything.
    ASSERT_TRUE(clickRowButton(checklist->Frame()->lvMissingDetailData, 0, QStringLiteral("ButtonMiddleLeft")));
    // The list is given time to settle before the check, so that a pop-up opened with a delay
    // would still be noticed.
    EXPECT_TRUE(SettleList(checklist->Frame()->lvMissingDetailData));
    EXPECT_TRUE(itemInfoRequests.empty());

    ASSERT_TRUE(clickRowButton(checklist->Frame()->lvMissingDetailData, 0, kItemInfoButton));
    EXPECT_TRUE(SettleList(checklist->Frame()->lvMissingDetailData));
    ASSERT_EQ(itemInfoRequests.size(), 1u);
    // The T8 group spans both areas, so both ids are passed, and the shared hash tells which items
    // in them are meant. For a group otherObject stays null. The client's request further down is
    // the reverse: no areas, no hash, and the record in otherObject.
    EXPECT_EQ(itemInfoRequests[0].areaIDs, (QStringList{il::AreaID(file.areas[0]), il::AreaID(file.areas[1])}));
    EXPECT_EQ(itemInfoRequests[0].areaItemHash, QStringLiteral("H-T8"));
    EXPECT_FALSE(itemInfoRequests[0].isAllowRecommendation);
    EXPECT_EQ(itemInfoRequests[0].otherObject, nullptr);
    ASSERT_EQ(checklist->TempSubController(), lastStandIn);
    EXPECT_EQ(lastStandIn->Background()->Parent(), checklist->View());
    // Closed without a change: the rows are built again, the same.
    Tap(lastStandIn->DoneButton());
    // The rows are compared before Settle, so the rebuild has to be finished by the time the tap
    // on Done returns. The release of the pop-up's controller is checked only after waiting.
    EXPECT_EQ(Texts(DetailRows()), (QStringList{QStringLiteral("T8 lamp"), QStringLiteral("Client Info")}));
    EXPECT_TRUE(Settle());
    EXPECT_EQ(checklist->TempSubController(), nullptr);

    ASSERT_TRUE(clickRowButton(checklist->Frame()->lvMissingDetailData, 1, kItemInfoButton));
    EXPECT_TRUE(SettleList(checklist->Frame()->lvMissingDetailData));
    ASSERT_EQ(itemInfoRequests.size(), 2u);
    EXPECT_TRUE(itemInfoRequests[1].areaIDs.isEmpty());
    EXPECT_TRUE(itemInfoRequests[1].areaItemHash.isEmpty());
    EXPECT_EQ(itemInfoRequests[1].otherObject, file.file->ClientInfo());
    // This hook plays the part of the user's edit in the item info. It has to take effect before
    // the rows are rebuilt, or the client's row would still be there after Done. 3.0 in place of 0
    // makes the record valid, and SaveAnchor stores it so that the file opened again below has it
    // too.
    itemInfoEdit = [&] {
        file.file->ClientInfo()->SetF1(3.0);
        app->SaveAnchor();
    };
    Tap(lastStandIn->DoneButton());
    EXPECT_EQ(Texts(DetailRows()), QStringList{QStringLiteral("T8 lamp")});
    EXPECT_EQ(checklist->Frame()->TIMissingDetailData->GetText(), QStringLiteral("Missing Detail Data (1)"));
    EXPECT_TRUE(Settle());
    CloseChecklist();
    Leave();

    // What the item info stored is there when the file is opened again.
    Open(file.file);
    // CloseChecklist has released the first checklist, so the pointer is fetched anew. The detail
    // rows are then read without switching to their tab, which works because the list is filled
    // when the checklist opens and not when the tab is shown.
    checklist = OpenChecklist();
    ASSERT_NE(checklist, nullptr);
    EXPECT_EQ(Texts(DetailRows()), QStringList{QStringLiteral("T8 lamp")});
    CloseChecklist();
    Leave();
}

// Without the item info screens nothing opens (and nothing breaks).
TEST_F(ExitChecklist, WithoutMakersItemInfoOpensNothing) {
    testsupport::StoredFile file;
    TSubControllerExitCheckList* checklist = OpenDetailTab(file, true, Popups::None);
    ASSERT_NE(checklist, nullptr);
    // Row 0 is a group of existing items, row 1 a recommendation and row 2 the client record, so
    // each kind of request in this file is tried against the empty makers.
    for (int row : {0, 1, 2}) {
        ASSERT_TRUE(clickRowButton(checklist->Frame()->lvMissingDetailData, row, kItemInfoButton));
        EXPECT_TRUE(SettleList(checklist->Frame()->lvMissingDetailData));
        EXPECT_EQ(checklist->TempSubController(), nullptr);
    }
    CloseChecklist();
    Leave();
}

// The recommended info gets the transformation's item and notes; what it gives back
// goes into the engine's transformation and the file, and every row is built again.
TEST_F(ExitChecklist, RecommendedInfoWritesTheEditedItemBackAndRebuildsAllRows) {
    testsupport::StoredFile file;
    TSubControllerExitCheckList* checklist = OpenDetailTab(file, true, Popups::StandIns);
    ASSERT_NE(checklist, nullptr);
    ASSERT_EQ(Texts(DetailRows()),
              (QStringList{QStringLiteral("T8 lamp"), QStringLiteral("3 W lamp"), QStringLiteral("Client Info")}));

    ASSERT_TRUE(clickRowButton(checklist->Frame()->lvMissingDetailData, 1, kItemInfoButton));
    EXPECT_TRUE(SettleList(checklist->Frame()->lvMissingDetailData));
    ASSERT_EQ(recommendedInfoRequests.size(), 1u);
    // The ids tell which transformation the result belongs to when the pop-up closes, while the
    // item text and the note are the parts that the pop-up may change.
    const TExitChecklistRecommendedInfoRequest& request = recommendedInfoRequests[0];
    EXPECT_EQ(request.measureID, QStringLiteral("M-1"));
    EXPECT_EQ(request.tranformationID, QStringLiteral("X-WEAK"));
    EXPECT_FALSE(request.isFlattened);
    EXPECT_TRUE(request.doNotEvaluateExpressions);
    EXPECT_EQ(request.note, QStringLiteral("the old note"));
    EXPECT_EQ(request.jsonString, il::LampText(QStringLiteral("3 W lamp"), QStringLiteral("N-WEAK"), 3));

    // The recommendation made valid, and the client's data completed meanwhile: all
    // four kinds of rows are checked again.
    const QString stronger = il::LampText(QStringLiteral("30 W lamp"), QStringLiteral("N-WEAK"), 30);
    // The hook changes the request in place, and the checklist takes the item text and note from
    // it. 30 W is above the limit of 10 and F1 is now above 0, so of the three rows only the T8
    // group is left. The lambda captures locals by reference, so they must outlive the tap on
    // Done.
    recommendedInfoEdit = [&](TExitChecklistRecommendedInfoRequest& result) {
        result.jsonString = stronger;
        result.note = QStringLiteral("the new note");
        file.file->ClientInfo()->SetF1(2.0);
    };
    Tap(lastStandIn->DoneButton());
    EXPECT_EQ(Texts(DetailRows()), QStringList{QStringLiteral("T8 lamp")});
    // The transformation is looked up afresh by measure id and transformation id, so the check
    // covers what the engine really holds and not a copy kept by the pop-up.
    const TransformationV1* written = Controller().measureEngine->GetTransformation(QStringLiteral("M-1"),
                                                                                    QStringLiteral("X-WEAK"));
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(written->actionV1->jsonObject, stronger);
    EXPECT_EQ(written->actionV1->note, QStringLiteral("the new note"));
    // Written into the file's measures (UpdateFile), saved when the screen is left.
    EXPECT_TRUE(file.file->FileMeasures().ValueOrDefault().contains(QStringLiteral("the new note")));
    EXPECT_TRUE(Settle());
    CloseChecklist();
    Leave();
    // After the screen is left, the stored text is parsed and written out again. The new note must
    // therefore survive as part of a readable measures document, not merely as characters
    // somewhere in the field.
    std::unique_ptr<TMeasures> stored = ReadMeasuresDocument(file.file->FileMeasures());
    EXPECT_TRUE(WriteMeasuresDocument(stored.get()).contains(QStringLiteral("the new note")));
}

// Without stand-ins the item list's own recommended info opens over the checklist;
// its Done goes back into the transformation and the rows are checked again.
TEST_F(ExitChecklist, TheItemListsRecommendedInfoOpensOverTheChecklist) {
    testsupport::StoredFile file;
    TSubControllerExitCheckList* checklist = OpenDetailTab(file, true, Popups::ItemList);
    ASSERT_NE(checklist, nullptr);
    ASSERT_TRUE(clickRowButton(checklist->Frame()->lvMissingDetailData, 1, kItemInfoButton));
    EXPECT_TRUE(SettleList(checklist->Frame()->lvMissingDetailData));

    // Walks the child controls depth first and returns the first recommended info frame, or null.
    // It is needed because the item list's own pop-up does not set lastStandIn. A std::function is
    // used so that the lambda can call itself by name.
    std::function<TSubViewFrmRecommendedInfo*(ui::Control*)> find = [&](ui::Control* control) {
        if (auto* frame = dynamic_cast<TSubViewFrmRecommendedInfo*>(control)) return frame;
        for (int i = 0; i < control->ChildrenCount(); ++i)
            if (TSubViewFrmRecommendedInfo* found = find(control->Children(i))) return found;
        // The cast gives this return the same type as the others. With a bare nullptr the lambda's
        // return type could not be deduced.
        return static_cast<TSubViewFrmRecommendedInfo*>(nullptr);
    };
    // The search starts at the checklist's own frame, so a hit also proves that the pop-up was
    // placed inside the checklist and not elsewhere on the screen.
    TSubViewFrmRecommendedInfo* shown = find(checklist->Frame());
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->lblTitle->GetText().contains(QStringLiteral("3 W lamp")));
    Tap(shown->btnDone);
    EXPECT_TRUE(Settle());
    const TransformationV1* written =
        Controller().measureEngine->GetTransformation(QStringLiteral("M-1"), QStringLiteral("X-WEAK"));
    ASSERT_NE(written, nullptr);
    EXPECT_TRUE(written->actionV1->note.contains(QStringLiteral("the old note"))) << written->actionV1->note.toStdString();
    // After Done and Settle the frame must have left the control tree. The pointer in shown is not
    // to be used any more at this point, so the tree is searched again.
    EXPECT_EQ(find(checklist->Frame()), nullptr);
    CloseChecklist();
    Leave();
}

// A transformation gone meanwhile takes nothing; the rows are rebuilt all the same.
TEST_F(ExitChecklist, RecommendedInfoOfATransformationGoneWritesNothing) {
    testsupport::StoredFile file;
    TSubControllerExitCheckList* checklist = OpenDetailTab(file, true, Popups::StandIns);
    ASSERT_NE(checklist, nullptr);
    ASSERT_TRUE(clickRowButton(checklist->Frame()->lvMissingDetailData, 1, kItemInfoButton));
    EXPECT_TRUE(SettleList(checklist->Frame()->lvMissingDetailData));
    // Taken while the pop-up is open and before the transformation is deleted. The comparison
    // after Done thus covers two things: neither the edited item nor the deletion itself may have
    // reached the file's measures by then.
    const QString measuresBefore = file.file->FileMeasures().ValueOrDefault();
    recommendedInfoEdit = [&](TExitChecklistRecommendedInfoRequest& result) {
        // DeleteTransformation is given the transformation id first and the measure id second, the
        // reverse of GetTransformation. Both are strings, so the compiler would not notice a swap.
        // The deletion runs inside the hook, after the request was made and before its result is
        // taken over.
        Controller().measureEngine->DeleteTransformation(QStringLiteral("X-WEAK"), QStringLiteral("M-1"));
        result.jsonString = il::LampText(QStringLiteral("30 W lamp"), QStringLiteral("N-WEAK"), 30);
        result.note = QStringLiteral("the new note");
    };
    Tap(lastStandIn->DoneButton());
    EXPECT_EQ(file.file->FileMeasures().ValueOrDefault(), measuresBefore);
    // The rows come from the transformations collected when the checklist opened: the
    // one gone is passed over.
    EXPECT_EQ(Texts(DetailRows()), (QStringList{QStringLiteral("T8 lamp"), QStringLiteral("Client Info")}));
    EXPECT_TRUE(Settle());
    CloseChecklist();
    Leave();
}

// det1, det2 and the "N" glyph's colour per qualification case; the rows sorted by
// title. The file's own measure with a template's id is what applies it.
TEST_F(ExitChecklist, QualificationRowsTellHowEachMeasureQualifies) {
    StartWithMappings();
    std::vector<il::TemplateSpec> templates = QualificationTemplates();
    // Post-condition cases on measures the file holds: the new lamp meets the
    // condition (D), does not (E).
    templates.push_back({QStringLiteral("T-POST"), QStringLiteral("D post qualified"), QStringLiteral("POST-1"),
                         QStringLiteral("Retrofit"), QStringLiteral("Lamp"), QString(), QStringLiteral("Lamp"),
                         il::WattsAbove(10)});
    templates.push_back({QStringLiteral("T-POSTFAIL"), QStringLiteral("E post fails"), QStringLiteral("POST-2"),
                         QStringLiteral("Retrofit"), QStringLiteral("Lamp"), QString(), QStringLiteral("Lamp"),
                         il::WattsAbove(100)});
    // No fan in the file, but new lamps after the change (F).
    templates.push_back({QStringLiteral("T-NOTPRE"), QStringLiteral("F not pre qualified"), QStringLiteral("NOTPRE-1"),
                         QStringLiteral("Retrofit"), QStringLiteral("Fan"), QString(), QStringLiteral("Lamp"),
                         QString()});
    TIBF_Program* program = ChecklistProgram(templates);
    testsupport::StoredFile file = LampFile(program);
    il::EditMeasures(file.file, [&](TMeasures& measures, Proposals&) {
        for (const char* id : {"T-POST", "T-POSTFAIL", "T-NOTPRE"}) {
            Measure* m = NewMeasure(measures, QString::fromLatin1(id), QStringLiteral("Collection"));
            TransformationV1* t =
                il::Exchange(*m, QStringLiteral("X-") + QString::fromLatin1(id), QStringLiteral("H-T8"),
                             QStringLiteral("unused"), {{il::AreaID(file.areas[0]), 2}});
            // 50 W lies between the two limits: it is above 10 for T-POST and below 100 for
            // T-POSTFAIL. T-NOTPRE gets the same lamp, but the fan it wants before the change is
            // missing, so its second line reports the failed precondition instead.
            t->actionV1->jsonObject = il::LampText(QStringLiteral("New lamp"), QStringLiteral("N-") + m->id, 50);
            // Only targets used in a proposal change the inventory.
            for (AreaTarget* target : t->actionV1->targets) target->usedInProposal = true;
        }
    });
    il::Store(*app);
    Open(file.file);
    TSubControllerExitCheckList* checklist = OpenChecklist();
    ASSERT_NE(checklist, nullptr);
    ShowTab(checklist->Frame()->TIQualificationDetails);
    EXPECT_EQ(InfoText(), QStringLiteral("Displaying 6 items available for the selected program."));
    EXPECT_EQ(checklist->Frame()->edtSearch->TextPrompt(), QStringLiteral("Search Measures"));

    // The first detail line joins the code with the result before the change, the second joins the
    // type with the result after it. The class in brackets is the one the template asks for on
    // that side. The first three templates have no measure in the file, so for them no recommended
    // item is found.
    const std::vector<MeasureRow> expected = {
        {"A fan swap", "FAN-1 / there are no matching (Fan) items in the File.",
         "Fans / there are no matching (Fan) recommended items in the File.", 0xFF000000},
        {"B big lamps", "BIG-1 / applicable items are present in File but precondition does not match.",
         "Lighting / there are no matching (Lamp) recommended items in the File.", 0xFF009900},
        {"C LED retrofit", "LED-1 / Qualified items are present in the file.",
         "Lighting / there are no matching (Lamp) recommended items in the File.", 0x80009900},
        {"D post qualified", "POST-1 / Qualified items are present in the file.",
         "Retrofit / Measure is post qualified.", 0x80009900},
        {"E post fails", "POST-2 / Qualified items are present in the file.",
         "Retrofit / applicable recommended items are present in File but postcondition does not match.", 0x80009900},
        {"F not pre qualified", "NOTPRE-1 / there are no matching (Fan) items in the File.",
         "Retrofit / Measure is not pre qualified.", 0xFF000000},
    };
    const std::vector<RowProbe> rows = ExpectMeasureRows(expected);
    // ExpectMeasureRows reports a wrong count without stopping the test. The loop below indexes
    // expected by the number of rows, so the sizes must be checked again, this time fatally.
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(expected[i].title);
        // Measure rows are white throughout, unlike the rows of the detail tab, which alternate
        // with grey.
        EXPECT_EQ(rows[i].BackgroundColor(), 0xFFFFFFFFu);
        const screentest::ButtonProbe n = rows[i].Button(QStringLiteral("ButtonLeft"));
        EXPECT_TRUE(n.Visible);
        EXPECT_EQ(n.Text, QString());
        EXPECT_EQ(n.BackgroundGlyph, QString());
        EXPECT_EQ(n.ForegroundGlyph, QStringLiteral("N"));
        EXPECT_EQ(n.BackgroundGlyphColor, 0xFFEEEEEEu);
        const screentest::ButtonProbe details = rows[i].Button(QStringLiteral("ButtonRight"));
        EXPECT_EQ(details.Text, QStringLiteral("Details"));
        EXPECT_EQ(details.BackgroundGlyph, QStringLiteral("C"));
        EXPECT_EQ(details.ForegroundGlyph, QStringLiteral("q"));
    }
    Screenshot(QStringLiteral("ExitChecklist_QualificationDetails"));
    CloseChecklist();
    Leave();
}

// Many measures over several classes, letter cases and conditions, with measures
// whose class no item has and items of no measure: every row tells exactly how its
// measure qualifies, the first matching item failing and a later one holding included.
TEST_F(ExitChecklist, QualificationRowsOverManyClassesAndConditions) {
    StartWithMappings();
    const auto spec = [](const char* id, const char* preScope, const QString& preTree, const char* postScope,
                         const QString& postTree) {
        // One short id yields all four names: "01" becomes T-01, Measure 01, C-01 and Type 01. The
        // ids have two digits each, so sorting by title keeps the order of the table below.
        const QString name = QString::fromLatin1(id);
        return il::TemplateSpec{QStringLiteral("T-") + name, QStringLiteral("Measure ") + name,
                                QStringLiteral("C-") + name, QStringLiteral("Type ") + name,
                                QString::fromLatin1(preScope), preTree, QString::fromLatin1(postScope), postTree};
    };
    // The conditions are set against lamps of 5, 20 and 50 W. Measure 02 wants more than 10 W: the
    // 5 W lamp fails and the 20 W one holds. Measure 13 wants more than 40 W and is met only by
    // the 50 W lamp. Measure 05 finds a fan, but no watts were set on it, so even "above 0" does
    // not hold. Measure 08 names no class and accepts any item above 30 W.
    const std::vector<il::TemplateSpec> templates = {
        spec("01", "Lamp", QString(), "Lamp", QString()),
        spec("02", "LAMP", il::WattsAbove(10), "Lamp", il::WattsAbove(10)),
        spec("03", "lamp", il::WattsAbove(100), "lamp", il::WattsAbove(100)),
        spec("04", "Fan", QString(), "Fan", QString()),
        spec("05", "Fan", il::WattsAbove(0), "Fan", il::WattsAbove(0)),
        spec("06", "Fridge", QString(), "Fridge", QString()),
        spec("07", "Fridge", il::WattsAbove(0), "Fridge", il::WattsAbove(0)),
        spec("08", "", il::WattsAbove(30), "", il::WattsAbove(30)),
        spec("09", "", il::WattsAbove(1000), "", il::WattsAbove(1000)),
        spec("10", "scopeFile", QString(), "scopeFile", QString()),
        spec("11", "scopeArea", il::WattsAbove(0), "scopeArea", il::WattsAbove(0)),
        spec("12", "Pump", il::WattsAbove(0), "Lamp", il::WattsAbove(10)),
        spec("13", "Lamp", il::WattsAbove(40), "Lamp", il::WattsAbove(60)),
        spec("14", "pump", QString(), "Pump", QString()),
    };
    TIBF_Program* program = ChecklistProgram(templates);
    // Kitchen: a 5 W lamp, a fan, an item of no class; Office: a 20 W lamp, a pump;
    // Attic (counted twice): a 50 W lamp and a freezer, a class no measure names.
    testsupport::StoredFile file = files->File(QStringLiteral("Acme"))
                                       .Kind(0)
                                       .Program(program)
                                       .Stage(1)
                                       .Area(QStringLiteral("Kitchen"), 3)
                                       .Area(QStringLiteral("Office"), 2)
                                       .Area(QStringLiteral("Attic"), 2, 2)
                                       .Save();
    // The items are numbered through the areas in order: 0 to 2 are in the kitchen, 3 and 4 in the
    // office, 5 and 6 in the attic.
    il::SetItem(file.items[0], QStringLiteral("T8 lamp"), QStringLiteral("H-T8"), 2);
    MakeLamp(file.items[0], 5);
    il::SetItem(file.items[1], QStringLiteral("Ceiling fan"), QStringLiteral("H-FAN"), 1);
    // The capitals matter: the templates ask for "Fan", and measure 04 is expected to qualify all
    // the same.
    file.items[1]->SetClassIdentifier(QStringLiteral("FAN"));
    il::SetItem(file.items[2], QStringLiteral("Unknown"), QStringLiteral("H-NONE"), 1);
    file.items[2]->SetClassIdentifier(QString());
    il::SetItem(file.items[3], QStringLiteral("LED lamp"), QStringLiteral("H-LED"), 1);
    MakeLamp(file.items[3], 20);
    il::SetItem(file.items[4], QStringLiteral("Pool pump"), QStringLiteral("H-PUMP"), 1);
    file.items[4]->SetClassIdentifier(QStringLiteral("Pump"));
    il::SetItem(file.items[5], QStringLiteral("Flood lamp"), QStringLiteral("H-FLOOD"), 1);
    MakeLamp(file.items[5], 50);
    il::SetItem(file.items[6], QStringLiteral("Chest freezer"), QStringLiteral("H-FREEZER"), 1);
    file.items[6]->SetClassIdentifier(QStringLiteral("Freezer"));
    // Three of the measures are in the file and change the inventory: new lamps of
    // 15 W and 70 W in the kitchen.
    il::EditMeasures(file.file, [&](TMeasures& measures, Proposals&) {
        // 15 W meets the limit of 10 that T-02 sets for the new lamp. 70 W is above the 10 set by
        // T-12 as well, but that measure's pump fails its condition before the change, so its row
        // says that it is not pre qualified.
        const std::pair<const char*, double> changes[] = {{"T-02", 15}, {"T-12", 70}, {"T-13", 70}};
        for (const auto& [id, watts] : changes) {
            Measure* m = NewMeasure(measures, QString::fromLatin1(id), QStringLiteral("Collection"));
            TransformationV1* t = il::Exchange(*m, QStringLiteral("X-") + m->id, QStringLiteral("H-T8"),
                                               QStringLiteral("unused"), {{il::AreaID(file.areas[0]), 1}});
            t->actionV1->jsonObject = il::LampText(QStringLiteral("New lamp"), QStringLiteral("N-") + m->id, watts);
            for (AreaTarget* target : t->actionV1->targets) target->usedInProposal = true;
        }
    });
    il::Store(*app);
    Open(file.file);
    TSubControllerExitCheckList* checklist = OpenChecklist();
    ASSERT_NE(checklist, nullptr);
    TSubViewFrmExitChecklist& frame = *checklist->Frame();
    // Fridge is named by two templates and listed once. Fan, Lamp and Pump are present in some
    // spelling. The empty class and the names scopeFile and scopeArea are not reported as missing,
    // although no item has them as its class.
    EXPECT_EQ(checklist->MissingBuildingObjects(), (QStringList{QStringLiteral("Fridge")}));
    ShowTab(frame.TIQualificationDetails);

    // Measures 10 and 11 use scope names in place of item classes. scopeFile without a condition
    // holds on both sides, even though no measure T-10 was added to the file, while scopeArea is
    // treated like a class that no item has.
    const std::vector<MeasureRow> expected = {
        {"Measure 01", "C-01 / Qualified items are present in the file.",
         "Type 01 / there are no matching (Lamp) recommended items in the File.", 0x80009900},
        {"Measure 02", "C-02 / Qualified items are present in the file.",
         "Type 02 / Measure is post qualified.", 0x80009900},
        {"Measure 03", "C-03 / applicable items are present in File but precondition does not match.",
         "Type 03 / applicable recommended items are present in File but postcondition does not match.", 0xFF009900},
        {"Measure 04", "C-04 / Qualified items are present in the file.",
         "Type 04 / there are no matching (Fan) recommended items in the File.", 0x80009900},
        {"Measure 05", "C-05 / applicable items are present in File but precondition does not match.",
         "Type 05 / there are no matching (Fan) recommended items in the File.", 0xFF009900},
        {"Measure 06", "C-06 / there are no matching (Fridge) items in the File.",
         "Type 06 / there are no matching (Fridge) recommended items in the File.", 0xFF000000},
        {"Measure 07", "C-07 / there are no matching (Fridge) items in the File.",
         "Type 07 / there are no matching (Fridge) recommended items in the File.", 0xFF000000},
        {"Measure 08", "C-08 / Qualified items are present in the file.",
         "Type 08 / there are no matching () recommended items in the File.", 0x80009900},
        {"Measure 09", "C-09 / applicable items are present in File but precondition does not match.",
         "Type 09 / there are no matching () recommended items in the File.", 0xFF009900},
        {"Measure 10", "C-10 / Qualified items are present in the file.",
         "Type 10 / Measure is post qualified.", 0x80009900},
        {"Measure 11", "C-11 / there are no matching (scopeArea) items in the File.",
         "Type 11 / there are no matching (scopeArea) recommended items in the File.", 0xFF000000},
        {"Measure 12", "C-12 / applicable items are present in File but precondition does not match.",
         "Type 12 / Measure is not pre qualified.", 0xFF009900},
        {"Measure 13", "C-13 / Qualified items are present in the file.",
         "Type 13 / applicable recommended items are present in File but postcondition does not match.", 0x80009900},
        {"Measure 14", "C-14 / Qualified items are present in the file.",
         "Type 14 / there are no matching (Pump) recommended items in the File.", 0x80009900},
    };
    ExpectMeasureRows(expected);

    // The rows that remain are the seven with the glyph colour 0x80009900 in the table above. The
    // result after the change plays no part: Measure 01 stays although it has no recommended
    // items.
    Tap(frame.chbApplicableMeasuresOnly);
    ASSERT_TRUE(frame.chbApplicableMeasuresOnly->IsChecked());
    EXPECT_EQ(Texts(MeasureRows()),
              (QStringList{QStringLiteral("Measure 01"), QStringLiteral("Measure 02"), QStringLiteral("Measure 04"),
                           QStringLiteral("Measure 08"), QStringLiteral("Measure 10"), QStringLiteral("Measure 13"),
                           QStringLiteral("Measure 14")}));
    CloseChecklist();
    Leave();
}

// "Show only qualified Measures" lists the pre-qualified measures by title; the search
// matches title, code or type, word by word.
TEST_F(ExitChecklist, QualifiedOnlyAndTheSearchNarrowTheMeasures) {
    StartWithMappings();
    std::vector<il::TemplateSpec> templates = QualificationTemplates();
    // The entry wants a lamp before the change and sets nothing for afterwards, so it qualifies.
    // It is added last but its title sorts second, which shows that the rows follow the title and
    // not the order of the program.
    templates.push_back({QStringLiteral("T-ANY"), QStringLiteral("B any lamp"), QStringLiteral("ANY-1"),
                         QStringLiteral("Controls"), QStringLiteral("Lamp"), QString(), QString(), QString()});
    TIBF_Program* program = ChecklistProgram(templates);
    testsupport::StoredFile file = LampFile(program);
    Open(file.file);
    TSubControllerExitCheckList* checklist = OpenChecklist();
    ASSERT_NE(checklist, nullptr);
    TSubViewFrmExitChecklist& frame = *checklist->Frame();
    ShowTab(frame.TIQualificationDetails);
    EXPECT_EQ(Texts(MeasureRows()), (QStringList{QStringLiteral("A fan swap"), QStringLiteral("B any lamp"),
                                                 QStringLiteral("B big lamps"), QStringLiteral("C LED retrofit")}));

    // The word occurs in the type of two templates and in neither of their titles, and it matches
    // despite the small first letter.
    TypeInto(frame.edtSearch, QStringLiteral("lighting"));
    EXPECT_EQ(Texts(MeasureRows()), (QStringList{QStringLiteral("B big lamps"), QStringLiteral("C LED retrofit")}));
    EXPECT_EQ(InfoText(), QStringLiteral("Displaying 2 of 4 items for the selected program."));
    EXPECT_TRUE(frame.btnClear->Visible());

    Tap(frame.chbApplicableMeasuresOnly);
    ASSERT_TRUE(frame.chbApplicableMeasuresOnly->IsChecked());
    // The search is emptied: every pre-qualified measure, sorted by title.
    EXPECT_EQ(frame.edtSearch->GetText(), QString());
    EXPECT_EQ(Texts(MeasureRows()), (QStringList{QStringLiteral("B any lamp"), QStringLiteral("C LED retrofit")}));
    EXPECT_EQ(InfoText(), QStringLiteral("Displaying 2 items available for the selected program."));

    struct Case {
        const char* search;
        QStringList titles;
    };
    // The cases match by title, code and type in turn. "lamp b" finds "B any lamp" because both
    // words occur, whatever their order. "fan" finds nothing, since the fan swap is not
    // pre-qualified and the search works within the measures that the check box leaves.
    const Case cases[] = {{"LED", {QStringLiteral("C LED retrofit")}},
                          {"any-1", {QStringLiteral("B any lamp")}},
                          {"controls", {QStringLiteral("B any lamp")}},
                          {"lamp b", {QStringLiteral("B any lamp")}},
                          {"fan", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search);
        TypeInto(frame.edtSearch, QString::fromLatin1(c.search));
        EXPECT_EQ(Texts(MeasureRows()), c.titles);
    }
    Screenshot(QStringLiteral("ExitChecklist_QualifiedOnly"));
    // Clearing removes the search text but leaves the check box on, so the two qualified measures
    // return and not all four.
    Tap(frame.btnClear);
    EXPECT_EQ(MeasureRows().size(), 2u);
    CloseChecklist();
    Leave();
}

// At most 200 rows, with the hint to search.
TEST_F(ExitChecklist, ShowsAtMost200MeasuresWithAHint) {
    StartWithMappings();
    std::vector<il::TemplateSpec> templates;
    // The titles are padded to three digits, so sorting them as text gives the numeric order and
    // the last row under the limit is Measure 199. Without padding, "Measure 10" would sort before
    // "Measure 2". The type alternates, which makes 125 measures odd and 125 even.
    for (int i = 0; i < 250; ++i)
        templates.push_back({QStringLiteral("T-%1").arg(i),
                             QStringLiteral("Measure %1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("M%1").arg(i),
                             i % 2 ? QStringLiteral("Odd") : QStringLiteral("Even"), QStringLiteral("Lamp"), QString(),
                             QString(), QString()});
    TIBF_Program* program = ChecklistProgram(templates);
    testsupport::StoredFile file = LampFile(program);
    Open(file.file);
    TSubControllerExitCheckList* checklist = OpenChecklist();
    ASSERT_NE(checklist, nullptr);
    TSubViewFrmExitChecklist& frame = *checklist->Frame();
    ShowTab(frame.TIQualificationDetails);
    EXPECT_EQ(frame.lvQualificationDetails->ItemCount(), 200);
    EXPECT_EQ(InfoText(), QStringLiteral("Showing 200 of 250 items for the selected program. Enter a more specific "
                                         "search term to narrow down filtered results."));
    EXPECT_EQ(MeasureRows().back().Text, QStringLiteral("Measure 199"));
    Screenshot(QStringLiteral("ExitChecklist_Capped"));
    // The search has to run over all 250 measures before the limit is applied. If the list were
    // cut to 200 first, only 100 odd ones would be found. 125 is below the limit, so the hint
    // gives way to the normal count text.
    TypeInto(frame.edtSearch, QStringLiteral("odd"));
    EXPECT_EQ(frame.lvQualificationDetails->ItemCount(), 125);
    EXPECT_EQ(InfoText(), QStringLiteral("Displaying 125 of 250 items for the selected program."));
    CloseChecklist();
    Leave();
}

// "Details" opens the measure info of that row's measure over the checklist; its Done
// closes it and the lists are built again.
TEST_F(ExitChecklist, DetailsOpensTheMeasureInfoOfTheRow) {
    StartWithMappings();
    TIBF_Program* program = ChecklistProgram(QualificationTemplates());
    testsupport::StoredFile file = LampFile(program);
    Open(file.file);
    TSubControllerExitCheckList* checklist = OpenChecklist();
    ASSERT_NE(checklist, nullptr);
    TSubViewFrmExitChecklist& frame = *checklist->Frame();
    ShowTab(frame.TIQualificationDetails);
    // The search moves the LED measure from the third row to row 0. The click must therefore be
    // resolved against the rows shown; by the position in the full list it would open the fan
    // swap.
    TypeInto(frame.edtSearch, QStringLiteral("led"));
    ASSERT_EQ(Texts(MeasureRows()), QStringList{QStringLiteral("C LED retrofit")});
    ASSERT_TRUE(clickRowButton(frame.lvQualificationDetails, 0, QStringLiteral("ButtonRight")));
    EXPECT_TRUE(SettleList(frame.lvQualificationDetails));
    // The cast yields null both when nothing opened and when the pop-up is of another kind, so one
    // assertion covers both. Like the checklist's other pop-ups, it is gone after Done and Settle,
    // and info must not be used from then on.
    auto* info = dynamic_cast<TSubControllerMeasureInfo*>(checklist->TempSubController());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->Frame()->edtName->GetText(), QStringLiteral("C LED retrofit"));
    EXPECT_EQ(info->Frame()->lblPreConditionResult->GetText(),
              QStringLiteral("Qualified items are present in the file."));
    Screenshot(QStringLiteral("ExitChecklist_MeasureInfo"));
    Tap(info->Frame()->btnDone);
    // Rebuilt with the search still applied.
    EXPECT_EQ(Texts(MeasureRows()), QStringList{QStringLiteral("C LED retrofit")});
    EXPECT_TRUE(Settle());
    EXPECT_EQ(checklist->TempSubController(), nullptr);
    CloseChecklist();
    Leave();
}

// Done and a tap on the grey overlay both close it; the item list frees it later. The
// add-items tab's button opens it too.
TEST_F(ExitChecklist, DoneOrTheOverlayClosesIt) {
    StartWithMappings();
    TIBF_Program* program = ChecklistProgram(QualificationTemplates());
    testsupport::StoredFile file = LampFile(program);
    Open(file.file);
    TSubControllerExitCheckList* checklist = OpenChecklist();
    ASSERT_NE(checklist, nullptr);
    // The checklist works on the item list's own engine and not on a copy. This is why changes
    // made through the checklist show up when tests ask Controller().measureEngine.
    EXPECT_EQ(checklist->dto.measureEngine, Controller().measureEngine.get());
    EXPECT_EQ(checklist->Background()->Parent(), &Screen());
    TapOverlay(*checklist);
    // The overlay is disabled as soon as it is tapped, while the checklist itself is still alive
    // and can be read. After Settle the pointer is no longer valid, so the next check goes through
    // the controller.
    EXPECT_FALSE(checklist->Background()->Enabled());
    EXPECT_TRUE(Settle());
    EXPECT_EQ(Controller().tempSubControllerUsesARC, nullptr);

    // The second button belongs to the add-items tab, so that mode is entered before the tap. The
    // first checklist is already released, so a checklist found afterwards must have been opened
    // by this button.
    Controller().EnterAddItemsMode();
    Tap(Screen().btnAddItemChecklist);
    ASSERT_NE(Checklist(), nullptr);
    CloseChecklist();
    Controller().LeaveAddItemsMode();
    Leave();
}

}  // namespace
