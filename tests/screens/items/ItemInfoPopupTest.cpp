// The item info pop-up over the item list screen, driven through the window: the
// object found by options row, by hash in a list of areas, or the building and client
// info; the lock of the editor panels with their explanations; the name check; Done
// with the close hooks and the hash change carried into the item's copies, notes and
// measure filters; the recommendations (replacement, additional measure, the
// three-button question, the collector measure); and the way a user reaches it, from
// an item added in the add-items tab.

#include "app/ApplicationObject.h"
#include "app/StyledButtons.h"
#include "casefile/AreaItemNoteHelper.h"
#include "casefile/StageHelpers.h"
#include "controls/listview/ListView.h"
#include "documents/AreaItemNotes.h"
#include "documents/DynamicUIConfiguration.h"
#include "documents/HistoryDocuments.h"
#include "documents/MeasuresAndProposals.h"
#include "engine/proposal/MeasuresEngine.h"
#include "engine/proposal/ReplacementOptions.h"
#include "model/ClassMappings.h"
#include "model/ContentHash.h"
#include "model/FileInfo.h"
#include "model/ProgramLibrary.h"
#include "model/ProjectFile.h"
#include "model/Settings.h"
#include "model/objectgraph/AreaItemTransport.h"
#include "platform/orm/ObjectManager.h"
#include "platform/orm/SQLite.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/ScrollBox.h"
#include "platform/ui/Host.h"
#include "screens/frames/MoreMenuEntry.h"
#include "screens/items/DefaultViewController.h"
#include "screens/items/DetailViewEditorAdapter.h"
#include "screens/items/DetailViewLayoutGenerator.h"
#include "screens/items/Expander.h"
#include "screens/items/ItemInfoPopup.h"
#include "screens/items/ItemListController.h"
#include "screens/items/ItemListView.h"
#include "screens/items/ItemNotes.h"
#include "screens/items/RecommendedInfoPopup.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Memo.h"
#include "platform/ui/RecordingCanvas.h"
#include "platform/rtl/DateTime.h"
#include "tests/screens/items/support/AddItemsFixture.h"
#include "tests/screens/items/support/CatalogueFixture.h"
#include "tests/screens/items/support/ItemListFiles.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QWidget>
#include <QFile>

namespace il = itemlisttest;
using THook = FakeItemHooks::THook;

namespace {

// The tests compare this message as a whole string, so the carriage return and line feed between
// the two sentences count as much as the words. Changing the break in the pop-up to a plain
// newline would fail the name check.
const QString kNameUsed =
    QStringLiteral("An item with the same name already exists in the area.\r\nPlease change the name of this item.");

// The fixture extends the add-items one with class mappings, because EditorOf finds an editor by
// the property name a mapping gives it. Show, Held and StoredMeasures cover the round trip most
// tests make: prepare a file, open the item list, present the pop-up, tap Done, then read the
// result back. The item list controller owns the pop-up meanwhile, so a test holds nothing but a
// raw pointer that is good until the deferred release has run.
class ItemInfo : public il::AddItemsFixture {
protected:
    // The base class goes first because MapClasses needs its app and object manager.
    void SetUp() override {
        AddItemsFixture::SetUp();
        MapClasses();
    }
    void TearDown() override {
        // The next test starts from no mappings.
        if (app && module) {
            // Both modules leave the object manager before the mappings are initialised from it
            // again, because the other order would read them straight back in. The guard on module
            // covers a set-up that ended before MapClasses created anything.
            app->ObjectManager()->Remove(module);
            app->ObjectManager()->Remove(water);
            AreaItemClassMappings().Initialize(*app->ObjectManager());
        }
        // The base class comes last, since the removal above still works through app and its
        // object manager.
        AddItemsFixture::TearDown();
    }

    // Lamps and fixtures in one module ("Lighting"), thermostats in another.
    void MapClasses() {
        orm::TObjectManager& manager = *app->ObjectManager();
        module = new TIBF_AreaItemClassMappingModule();
        module->SetMappingModule(QStringLiteral("Lighting"));
        // Builds one class mapping with the same five properties for whatever class it is given,
        // so Lamp, Fixture and Pump differ in class identifier and module alone. That keeps the
        // recommendation tests about class and module and not about differing columns.
        const auto map = [&](TIBF_AreaItemClassMappingModule* into, const QString& classIdentifier) {
            auto* mapping = new TIBF_AreaItemClassMapping();
            mapping->SetClassIdentifier(classIdentifier);
            struct Row {
                const char* name;
                const char* column;
                const char* type;
                const char* group;
                bool hashed;
            };
            // The first string is the property name the tests look editors up by, the second the
            // column that receives the value: typing into "Remarks" ends up in S100_2, and
            // "Wattage" is F1. The fourth is the display group. "Details" gives the panels a
            // foldable group, which the lock test needs in order to see it folded or open.
            for (const Row& row :
                 {Row{"Name", "Name", "string", "", true}, Row{"Lamp Type", "S100_1", "string", "", true},
                  Row{"Remarks", "S100_2", "string", "", false}, Row{"Wattage", "F1", "double", "Details", true},
                  Row{"Material Cost", "MaterialCost", "double", "Details", true}}) {
                auto* property = new TIBF_MappingProperty();
                property->SetName(QString::fromLatin1(row.name));
                property->SetColumnName(QString::fromLatin1(row.column));
                property->SetDataType(QString::fromLatin1(row.type));
                property->SetDisplayGroup(QString::fromLatin1(row.group));
                // The flag is set for Remarks alone. That makes Remarks the property a test edits
                // when it wants a change that keeps the hash, while a new Name or Wattage gives a
                // new one.
                if (!row.hashed) property->SetIsExcludeFromHash(true);
                mapping->Properties()->Add(property);
            }
            // The class mapping hangs on its module before the module is saved, because the module
            // is the one object handed to Save.
            into->ClassMappings()->Add(mapping);
        };
        map(module, QStringLiteral("Lamp"));
        map(module, QStringLiteral("Fixture"));
        manager.Save(module);
        water = new TIBF_AreaItemClassMappingModule();
        water->SetMappingModule(QStringLiteral("Water"));
        map(water, QStringLiteral("Pump"));
        manager.Save(water);
        // The registry reads its mappings from the object manager, so this comes after both
        // modules have been saved.
        AreaItemClassMappings().Initialize(manager);
    }

    // A site assessment: Kitchen and Office each with one lamp, Hall with one lamp and
    // a second item; every item of class Lamp with its real content hash.
    struct Made {
        testsupport::StoredFile file;
        TIBF_AreaItem* kitchen = nullptr;
        TIBF_AreaItem* office = nullptr;
        TIBF_AreaItem* hall = nullptr;
        // Lives in Hall beside the hall item but is called Lamp B. The name check uses it as the
        // name to collide with, and the hash change as an item with a different hash that has to
        // stay untouched.
        TIBF_AreaItem* hallOther = nullptr;
    };
    // The generic argument goes to SetMustBeChanged on all four items, and with false they count
    // as specific, which locks their panel. The more callback gets the builder after the areas are
    // declared and before Save, so a test can add a done mark or a UI configuration to the same
    // file.
    Made MakeFile(bool generic = true, std::function<void(testsupport::FileBuilder&)> more = nullptr) {
        testsupport::FileBuilder b = files->File(QStringLiteral("Acme")).Kind(0).Stage(1);
        b.Area(QStringLiteral("Kitchen"), 1).Area(QStringLiteral("Office"), 1).Area(QStringLiteral("Hall"), 2);
        if (more) more(b);
        Made made;
        made.file = b.Save();
        // The items come in the order of the areas and their counts: one for Kitchen is index 0,
        // one for Office is 1, and the two for Hall are 2 and 3. Adding an area in front or
        // changing a count above moves these indexes.
        made.kitchen = made.file.items[0];
        made.office = made.file.items[1];
        made.hall = made.file.items[2];
        made.hallOther = made.file.items[3];
        for (TIBF_AreaItem* item : made.file.items) {
            il::SetItem(item, QStringLiteral("Lamp A"), QStringLiteral("H"), 2, QString());
            item->SetClassIdentifier(QStringLiteral("Lamp"));
            item->SetMustBeChanged(generic);
        }
        // The rename comes after the loop that names all four items Lamp A and before the hashes
        // are made. Kitchen, office and hall therefore share one hash and count as copies of each
        // other, while this item gets its own.
        made.hallOther->SetName(QStringLiteral("Lamp B"));
        // The hash is computed last, from the finished name and class. Setting a hashed property
        // after this point would leave the item with a hash that no longer fits its content.
        for (TIBF_AreaItem* item : made.file.items) app->UpdateHash(item, true, false);
        il::Store(*app);
        return made;
    }

    // Presents the pop-up as the item list holds its pop-ups; OnClose counts and
    // releases it.
    TSubControllerItemInfo* Show(std::function<void(TSubControllerItemInfoDTO&)> fill) {
        auto popup = std::make_unique<TSubControllerItemInfo>(*app);
        // The engine is filled in before fill runs, so a test sets just the fields it cares about
        // and could still replace the engine.
        popup->dto.measureEngine = Controller().measureEngine.get();
        if (fill) fill(popup->dto);
        // Ownership moves to the controller a few lines below, so the raw pointer is taken first
        // and serves both the close callback and the caller.
        TSubControllerItemInfo* raw = popup.get();
        // The callback runs from inside the pop-up's own close, so it asks for a deferred release
        // and does not destroy the object it was called from. Tests depend on that delay: after
        // tapping Done they still read members such as replacementItem, and only then call Settle.
        raw->SetOnClose([this, raw](rtl::TObject* sender) {
            EXPECT_EQ(sender, raw);
            ++closes;
            Controller().ReleasePopupDeferred();
        });
        Controller().tempSubControllerUsesARC = std::move(popup);
        // Present may throw when the object cannot be found. Tests that expect this build the
        // pop-up themselves and do not come through here, where the controller would be left
        // holding it.
        raw->Present(&Screen());
        // The flush lets the layout happen before the caller taps controls or compares their
        // positions.
        host->Flush();
        return raw;
    }
    // Only the hash of the item goes into the request; the pop-up then looks for it in the first
    // listed area. Kitchen, Office and Hall all hold a Lamp A with the same hash, so the order of
    // areaIDs decides which copy is edited, and the first ID has to be the area of the item the
    // test means.
    TSubControllerItemInfo* ShowByHash(const TIBF_AreaItem* item, const QStringList& areaIDs) {
        return Show([&](TSubControllerItemInfoDTO& dto) {
            dto.areaItemHash = item->AreaItemHashID();
            dto.areaIDs = areaIDs;
        });
    }
    // Returns null both when the controller holds nothing and when it holds a pop-up of another
    // type. Tests use it where the program itself opened the pop-up and Show returned no pointer.
    TSubControllerItemInfo* Held() const {
        return dynamic_cast<TSubControllerItemInfo*>(Controller().tempSubControllerUsesARC.get());
    }

    // A tap in the middle of a grid's cell, through the window.
    void TapCell(ui::Grid* grid, int col, int row) {
        // The row is scrolled into view first, because the cell's rectangle is turned into a
        // window position and a tap outside the visible part would miss the grid.
        grid->ScrollToRow(row);
        const ui::RectF cell = grid->CellRect(col, row);
        const ui::PointF at =
            grid->LocalToAbsolute(ui::PointF((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2));
        TapAt(QPointF(at.x, at.y));
    }
    // Writes a note through the note dialog as a user does.
    void WriteNote(TSubControllerItemInfo& popup, const QString& text) {
        Tap(popup.Frame()->layNotes->btnAddNote);
        TNoteDialog& dialog = popup.Notes()->Dialog();
        ASSERT_TRUE(dialog.IsOpen());
        TypeInto(dialog.FDialogMemo, text);
        Tap(dialog.btnDialogDone);
        Drain();
    }

    // The editor of a property in a panel.
    static ui::Control* EditorOf(const TSubControllerRecommendationObject& panel, const QString& property) {
        // The result is null when the panel has no generated view, no editor adapter or no editor
        // for that property. The property is the mapping's name, such as "Remarks", and not the
        // column S100_2 behind it.
        if (!panel.generatedViewController) return nullptr;
        TDetailViewBOEditorAdapter* adapter = panel.generatedViewController->LayoutGenerator().GetBOEditorAdapter();
        TBOEditorAdpaterItem* item = adapter ? adapter->FindByPropertyName(property) : nullptr;
        return item ? item->editor : nullptr;
    }
    static std::vector<TKelvaneExpander*> Groups(const TSubControllerRecommendationObject& panel) {
        std::vector<TKelvaneExpander*> groups;
        // Looks at the direct children of the panel's content and keeps the expanders among them,
        // so an expander nested deeper would not be found.
        for (ui::Control* child : panel.layoutGeneratedContent->Controls())
            if (auto* expander = dynamic_cast<TKelvaneExpander*>(child)) groups.push_back(expander);
        return groups;
    }
    // The file's collector measures (as stored in the file).
    std::unique_ptr<TMeasuresEngine> StoredMeasures(TIBF_File* file) const {
        // A fresh engine parses the measures held by the file object, so a test sees what was
        // written back to the file and not the state of the controller's engine. This is still the
        // object in memory; tests that want the database open a second object manager on it.
        auto engine = std::make_unique<TMeasuresEngine>();
        engine->SetFile(file);
        return engine;
    }
    // Collects across all measures the transformations of one operation, such as "exchange" or
    // "associated". The pointers lead into the engine passed in, so the caller has to keep that
    // engine alive while it uses them.
    static std::vector<TransformationV1*> Transformations(const TMeasuresEngine& engine, const QString& operation) {
        std::vector<TransformationV1*> found;
        for (Measure* m : engine.GetMeasures()->items)
            for (TransformationV1* t : m->transformations)
                if (t->operation == operation) found.push_back(t);
        return found;
    }
    // Decodes the new item carried as text in the transformation. Text that yields no item gives
    // an empty name, so a comparison with the expected name fails without a crash.
    static QString ItemNameIn(const TransformationV1* t) {
        const auto item = TDeSerializeStringToAreaItem::DeSerializeStringToAreaItem(t->actionV1->jsonObject);
        return item ? item->Name() : QString();
    }
    // Rewrites the catalogue with `rows` and loads it again.
    void UseCatalogue(const std::vector<il::CatalogueRow>& rows) {
        il::WriteCatalogue(documents->Path(), rows);
        ASSERT_TRUE(il::LoadCatalogue(*app));
    }

    // Counts the calls of the close callback set by Show, over all pop-ups of one test. Tests that
    // loop set it back to 0 in each round so that they can expect 1 every time. A pop-up opened by
    // the program's own presenter is not counted here.
    int closes = 0;
    // TearDown removes these two through the object manager, so they have to point at objects that
    // manager knows. A test that restarts the program must look them up again by ID.
    TIBF_AreaItemClassMappingModule* module = nullptr;
    TIBF_AreaItemClassMappingModule* water = nullptr;
};

// ---- finding the object -------------------------------------------------------------------

TEST_F(ItemInfo, FindsItsObjectByOptionsRowByHashOrTakesTheBuildingOrClientInfo) {
    Made made = MakeFile();
    // The building info is attached and stored before the list opens, so that the later part of
    // the test has an object to put into otherObject.
    made.file.file->SetBuildingInfo(new TIBF_BuildingInfo());
    il::Store(*app);
    Open(made.file.file);
    const QString kitchen = il::AreaID(made.file.areas[0]);
    const QString office = il::AreaID(made.file.areas[1]);
    const QString hall = il::AreaID(made.file.areas[2]);

    // By hash, listed areas Kitchen and Office: both copies are edited together.
    TSubControllerItemInfo* popup = ShowByHash(made.kitchen, {kitchen, office});
    EXPECT_EQ(popup->areaItemObject, made.kitchen);
    // The order follows the listed areas, and the edited item itself is part of the list. The copy
    // in Hall carries the same hash but is left out, because its area was not listed.
    EXPECT_EQ(popup->affectedItems, (std::vector<TIBF_AreaItem*>{made.kitchen, made.office}));
    EXPECT_EQ(popup->originalHash, made.kitchen->AreaItemHashID());
    EXPECT_EQ(popup->Frame()->lblTitle->GetText(), QStringLiteral("Item info for Lamp A"));
    EXPECT_FALSE(popup->isExtendedMode);
    Tap(popup->Frame()->btnDone);
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(Settle());

    // By options row: the item of the row, in extended mode.
    TAreaItemWithOptions row;
    // This row is filled by hand and has no recommendations, so the pop-up opens with the item's
    // own panel. It is passed by address and therefore has to live until the pop-up has been
    // released.
    row.areaItem = made.hall;
    row.itemHash = made.hall->AreaItemHashID();
    row.areaID = hall;
    popup = Show([&](TSubControllerItemInfoDTO& dto) { dto.aiWithOptions = &row; });
    EXPECT_EQ(popup->areaItemObject, made.hall);
    EXPECT_TRUE(popup->isExtendedMode);
    // Opened from a row, the pop-up edits that one item and gathers no copies at the start, unlike
    // the opening by hash above.
    EXPECT_TRUE(popup->affectedItems.empty());
    Tap(popup->Frame()->btnDone);
    EXPECT_TRUE(Settle());

    // The building and client info: titled, headed and without explanation.
    struct OtherCase {
        TBOBaseObject* object;
        QString title;
        QString header;
    };
    TIBF_File* file = made.file.file;
    for (const OtherCase& c :
         {OtherCase{file->BuildingInfo(), QStringLiteral("Building info"), QStringLiteral("Building Info")},
          OtherCase{file->ClientInfo(), QStringLiteral("Client info"), QStringLiteral("Client Info")}}) {
        ASSERT_NE(c.object, nullptr);
        popup = Show([&](TSubControllerItemInfoDTO& dto) { dto.otherObject = c.object; });
        EXPECT_EQ(popup->areaItemObject, nullptr);
        EXPECT_EQ(popup->Frame()->lblTitle->GetText(), c.title);
        EXPECT_TRUE(popup->Frame()->lblExplanation->GetText().isEmpty());
        auto* header = dynamic_cast<ui::Text*>(
            popup->existingItem->headerControl->FindComponent(QStringLiteral("txtEditorHeader")));
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->GetText(), c.header);
        // Neither object is an item that could be generic or specific, and their panel is open for
        // editing.
        EXPECT_TRUE(popup->existingItem->layoutGeneratedContent->Enabled());
        // No item hash or class: no notes.
        Tap(popup->Frame()->layNotes->btnAddNote);
        EXPECT_FALSE(popup->Notes()->Dialog().IsOpen());
        Tap(popup->Frame()->btnDone);
        EXPECT_TRUE(Settle());
    }
    // One close each for the opening by hash, by options row, with the building info and with the
    // client info makes four.
    EXPECT_EQ(closes, 4);
    Leave();
}

TEST_F(ItemInfo, AnItemThatIsNotFoundLeavesNoOverlayBehind) {
    Made made = MakeFile();
    Open(made.file.file);
    // The number of child controls before the attempt is the measure for "no overlay": a pop-up
    // that had added its overlay and then thrown would leave one more.
    const int children = int(Screen().Controls().size());
    struct Case {
        const char* what;
        QStringList areas;
    };
    // The last case lists Kitchen, which does hold the item, in second place, and the error is
    // expected all the same. The search stops at the first listed area and does not go on to the
    // next.
    for (const Case& c :
         {Case{"first area lacks the item", {il::AreaID(made.file.areas[2]).replace('F', 'E')}}, Case{"no areas", {}},
          Case{"first listed area holds no such item",
               {QStringLiteral("{00000000-0000-4000-8000-000000000000}"), il::AreaID(made.file.areas[0])}}}) {
        SCOPED_TRACE(c.what);
        // The pop-up is held locally and not handed to the controller, so it is destroyed at the
        // end of each round even though Present threw.
        auto popup = std::make_unique<TSubControllerItemInfo>(*app);
        popup->dto.areaItemHash = made.kitchen->AreaItemHashID();
        popup->dto.areaIDs = c.areas;
        popup->dto.measureEngine = Controller().measureEngine.get();
        // The exception is caught by hand because its message is checked too. ADD_FAILURE is
        // reached only if Present returns normally.
        try {
            popup->Present(&Screen());
            ADD_FAILURE() << "no error";
        } catch (const rtl::Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Item info: item not found"));
        }
        EXPECT_FALSE(popup->IsPresented());
        EXPECT_EQ(int(Screen().Controls().size()), children);
    }
    // A hash that no item of the area carries.
    auto popup = std::make_unique<TSubControllerItemInfo>(*app);
    popup->dto.areaItemHash = QStringLiteral("no such hash");
    popup->dto.areaIDs = {il::AreaID(made.file.areas[0])};
    EXPECT_THROW(popup->Present(&Screen()), rtl::Exception);
    EXPECT_EQ(int(Screen().Controls().size()), children);
    Leave();
}

TEST_F(ItemInfo, TheAddItemsTabShowsAPresentThatFailedAndReleasesThePopup) {
    Made made = MakeFile();
    OpenAddTab(made.file.file);
    const int children = int(Screen().Controls().size());
    // The request names an existing area but a hash no item carries, so the failure comes from the
    // search for the item.
    TSubControllerItemInfoDTO request;
    request.areaItemHash = QStringLiteral("gone");
    request.areaIDs = {il::AreaID(made.file.areas[0])};
    request.measureEngine = Controller().measureEngine.get();
    // Opening the add-items tab has to have installed this presenter. The test calls it directly,
    // with the same kind of request a row would send.
    ASSERT_TRUE(Controller().itemInfoPresenter);
    Controller().itemInfoPresenter(request);
    // The release is checked before Drain, so after a failed Present the pop-up must be gone at
    // once and not merely queued for release. Otherwise the controller would go on holding a
    // pop-up that was never put on the screen.
    EXPECT_EQ(Controller().tempSubControllerUsesARC, nullptr);
    EXPECT_EQ(int(Screen().Controls().size()), children);
    ASSERT_FALSE(dialogs.Records().empty());
    EXPECT_EQ(dialogs.Records().back().text, QStringLiteral("Item info: item not found"));
    EXPECT_EQ(dialogs.Records().back().type, ui::MsgDlgType::Error);
    Drain();
    Leave();
}

TEST_F(ItemInfo, NotesHoldingNullInAnyCaseAreReadAsEmpty) {
    for (const QString& stored : {QStringLiteral("null"), QStringLiteral("NULL"), QStringLiteral("Null")}) {
        SCOPED_TRACE(stored.toStdString());
        Made made = MakeFile();
        // The text is the word null itself, stored where the notes' JSON belongs. Three spellings
        // are tried because the check has to ignore case.
        made.file.file->SetAreaItemNotes(stored);
        Open(made.file.file);
        TSubControllerItemInfo* popup = ShowByHash(made.kitchen, {il::AreaID(made.file.areas[0])});
        // The expected value is a nullable that holds an empty string, so the word must have been
        // replaced in the file object by the time the pop-up stands.
        EXPECT_EQ(made.file.file->AreaItemNotes(), rtl::Nullable<QString>(QString()));
        Tap(popup->Frame()->btnDone);
        EXPECT_TRUE(Settle());
        Leave();
    }
}

TEST_F(ItemInfo, TheNotesGridShowsTheWholeAuthorAndTimeOfEveryNote) {
    // Zone names of the form Etc/GMT-2 carry the reversed sign, so this one is two hours ahead of
    // UTC. The cases expect the times exactly as they were entered, which means a one-sided
    // conversion would show as a shift of two hours.
    SetZone("Etc/GMT-2");
    Made made = MakeFile();
    // The three cases cover the forms of the cell: user and time that need two lines, user and
    // time that fit on one, and a note without a user, whose time stands without parentheses.
    // Month and day are written without a leading zero while the hour keeps it, as in 3/5/2024
    // 09:30:00.
    const struct {
        const char* user;
        rtl::TDateTime at;
        QStringList lines;  // as drawn in the "User/Date" cell
    } cases[] = {
        // Too long for one line: the time in parentheses goes to a second line.
        {"Alex Auditor", rtl::EncodeDateTime(2026, 12, 16, 17, 18, 5, 0), {"Alex Auditor", "(12/16/2026 17:18:05)"}},
        {"Pat Doe", rtl::EncodeDateTime(2024, 3, 5, 9, 30, 0, 0), {"Pat Doe (3/5/2024 09:30:00)"}},
        {"", rtl::EncodeDateTime(2026, 12, 16, 17, 18, 5, 0), {"12/16/2026 17:18:05"}},
    };
    {
        TAreaItemNoteHelper seed;
        seed.FromJson(QString());
        for (const auto& c : cases) {
            // The helper hands back a note it still holds, so user and time can be set on it
            // afterwards. That has to happen before ToJson turns the notes into text.
            TAreaItemTextNote* note = seed.AddTextNote(made.kitchen->AreaItemHashID(), QStringLiteral("Ballast hums"));
            note->userName = QString::fromLatin1(c.user);
            note->lastChangedDateTime = c.at;
        }
        made.file.file->SetAreaItemNotes(seed.ToJson());
    }
    Open(made.file.file);
    TSubControllerItemInfo* popup = ShowByHash(made.kitchen, {il::AreaID(made.file.areas[0])});
    ui::StringGrid* grid = popup->Frame()->layNotes->sgItemNotes;
    ASSERT_EQ(grid->RowCount(), int(std::size(cases)));
    EXPECT_EQ(grid->Cells(0, 0), QStringLiteral("Alex Auditor (12/16/2026 17:18:05)"));  // the cell keeps the text
    host->Flush();
    Screenshot(QStringLiteral("ItemInfo_NotesUserDate"));

    // The whole form is painted into a canvas that records its calls, because the cell's text
    // alone does not tell where lines break or whether they are cut off.
    ui::RecordingCanvas canvas;
    form->PaintTo(canvas);
    for (int row = 0; row < int(std::size(cases)); ++row) {
        SCOPED_TRACE(row);
        const ui::RectF cell = grid->CellRect(0, row);
        const ui::PointF topLeft = grid->LocalToAbsolute(ui::PointF(cell.left, cell.top));
        // The cell's corner is converted to window coordinates and its width and height are added,
        // giving a rectangle in the same coordinates as the recorded text calls.
        const ui::RectF absolute{topLeft.x, topLeft.y, topLeft.x + cell.Width(), topLeft.y + cell.Height()};
        QStringList drawn;
        for (const ui::CanvasCall& call : canvas.CallsOf(ui::CanvasCall::Kind::DrawTextLayout)) {
            const ui::PointF at = call.matrix.Map(call.p1);
            // A text call belongs to the cell in which its origin falls. Half a unit of tolerance
            // at the left and top allows for rounding, and the right and bottom edges are
            // exclusive, so text that starts exactly on the border counts for the next cell.
            if (at.x < absolute.left - 0.5f || at.x >= absolute.right || at.y < absolute.top - 0.5f ||
                at.y >= absolute.bottom)
                continue;
            // A text call may hold several lines, so it is split at the newline. Two lines drawn
            // in one call or in two calls give the same list.
            drawn << call.text.split(QLatin1Char('\n'));
            // Every line inside its cell.
            const ui::RectF text = call.AbsoluteRect();
            EXPECT_GE(text.top, absolute.top);
            EXPECT_LE(text.bottom, absolute.bottom);
        }
        EXPECT_EQ(drawn, cases[row].lines);
    }
    Tap(popup->Frame()->btnDone);
    EXPECT_TRUE(Settle());
    Leave();
}

// ---- the lock -------------------------------------------------------------------------------

TEST_F(ItemInfo, ThePanelIsOpenOnlyWhereTheLockAndTheOpenerAllowIt) {
    struct Case {
        const char* what;
        bool done;
        bool generic;
        bool readOnlyMeasure;
        bool isReadOnly;
        bool enabled;
        QString explanation;
        ui::TAlphaColor colour;
    };
    const QString red = QStringLiteral("This is a generic item and MUST be changed. It also must have a unique name.");
    const QString green = QStringLiteral("This Item is specific and cannot be edited (read-only)");
    // The panel is open in the first row alone, where the item is generic and none of the other
    // three flags is set. The explanation and its colour follow the generic flag by itself, so a
    // generic item in a file marked done still shows the red text although nothing can be edited.
    const Case cases[] = {
        {"generic", false, true, false, false, true, red, 0xFFCC0000},
        {"generic, opener read-only", false, true, false, true, false, red, 0xFFCC0000},
        {"specific", false, false, false, false, false, green, 0xFF009900},
        {"generic under a read-only measure", false, true, true, false, false, red, 0xFFCC0000},
        {"generic in a file marked done", true, true, false, false, false, red, 0xFFCC0000},
        {"specific in a file marked done", true, false, false, false, false, green, 0xFF009900},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Made made = MakeFile(c.generic, [&](testsupport::FileBuilder& b) {
            if (c.done) b.MarkedAsDone();
        });
        if (c.readOnlyMeasure)
            il::EditMeasures(made.file.file, [&](TMeasures& measures, Proposals&) {
                // The measure exchanges the kitchen item, and its target in Kitchen is marked
                // read-only. That locks the existing item's panel even though the item is generic.
                Measure* m = NewMeasure(measures, QStringLiteral("M-RO"), QStringLiteral("Collection"));
                TransformationV1* t = il::Exchange(*m, QStringLiteral("T-RO"), made.kitchen->AreaItemHashID(),
                                                   QStringLiteral("LED"), {{il::AreaID(made.file.areas[0])}});
                t->actionV1->targets.First()->isReadOnly = true;
            });
        il::Store(*app);
        Open(made.file.file);
        TSubControllerItemInfo* popup = Show([&](TSubControllerItemInfoDTO& dto) {
            dto.areaItemHash = made.kitchen->AreaItemHashID();
            dto.areaIDs = {il::AreaID(made.file.areas[0])};
            dto.isReadOnly = c.isReadOnly;
        });
        EXPECT_EQ(popup->existingItem->layoutGeneratedContent->Enabled(), c.enabled);
        EXPECT_EQ(popup->Frame()->lblExplanation->GetText(), c.explanation);
        EXPECT_EQ(popup->Frame()->lblExplanation->TextSettings().fontColor, c.colour);
        // A locked panel starts with its groups folded.
        const std::vector<TKelvaneExpander*> groups = Groups(*popup->existingItem);
        ASSERT_FALSE(groups.empty());
        // The opener's isReadOnly flag is left out on purpose. In the second case the panel is
        // disabled because the opener said so, but the item's own lock allows editing and the
        // groups stay unfolded. Using c.enabled here would fail that case.
        const bool lockAllows = !c.done && c.generic && !c.readOnlyMeasure;
        for (TKelvaneExpander* group : groups) EXPECT_EQ(group->IsExpanded(), lockAllows);
        Tap(popup->Frame()->btnDone);
        EXPECT_TRUE(Settle());
        Leave();
    }
}

TEST_F(ItemInfo, TheFilesConfigurationNamesAndHidesTheRecommendButtons) {
    struct Case {
        QString text;
        bool disabled;
        QString shown;
    };
    // An empty configured text falls back to "Recommend". The third case hides the button but
    // still expects the default text on it, which shows that the two settings work separately.
    for (const Case& c :
         {Case{QStringLiteral("Replace it"), false, QStringLiteral("Replace it")},
          Case{QString(), false, QStringLiteral("Recommend")}, Case{QString(), true, QStringLiteral("Recommend")}}) {
        Made made = MakeFile(true, [&](testsupport::FileBuilder& b) {
            b.DynamicUI([&](JSONDynamicUIConfiguration& ui) {
                ui.recommendationMeasureButtonText = c.text;
                ui.isItemInfoRecommendButtonDisabled = c.disabled;
                ui.isAddAreaNameToAreaItemNameDisabled = true;
            });
        });
        Open(made.file.file);
        TSubControllerItemInfo* popup = ShowByHash(made.kitchen, {il::AreaID(made.file.areas[0])});
        EXPECT_EQ(popup->Frame()->btnRecommend->GetText(), c.shown);
        EXPECT_EQ(popup->Frame()->btnRecommend->Visible(), !c.disabled);
        // The configuration changes the first button only; the additional measure button keeps its
        // text in all three cases.
        EXPECT_EQ(popup->Frame()->btnAdditionalMeasure->GetText(), QStringLiteral("Additional Measure"));
        // A generic item with the area-name rule off: no explanation.
        EXPECT_TRUE(popup->Frame()->lblExplanation->GetText().isEmpty());
        Tap(popup->Frame()->btnDone);
        EXPECT_TRUE(Settle());
        Leave();
    }
}

// ---- the name check --------------------------------------------------------------------------

TEST_F(ItemInfo, ANameUsedTwiceInTheAreaStopsNotesDoneAndTheRecommendations) {
    Made made = MakeFile();
    // The item needs a note from the start, because the end of the test edits and deletes one, and
    // the add buttons are blocked while the name is a duplicate.
    TAreaItemNoteHelper notes;
    notes.FromJson(QString());
    notes.AddTextNote(made.hall->AreaItemHashID(), QStringLiteral("Dusty lens"));
    made.file.file->SetAreaItemNotes(notes.ToJson());
    il::Store(*app);
    Open(made.file.file);
    TSubControllerItemInfo* popup = ShowByHash(made.hall, {il::AreaID(made.file.areas[2])});
    ui::Control* name = EditorOf(*popup->existingItem, QStringLiteral("Name"));
    ASSERT_NE(name, nullptr);
    TypeInto(name, QStringLiteral("Lamp B"));
    // The editor writes into the item as the user types and does not wait for Done. The name check
    // therefore finds the duplicate on the item itself.
    EXPECT_EQ(made.hall->Name(), QStringLiteral("Lamp B"));

    TItemNotesPanel& notePanel = *popup->Frame()->layNotes;
    for (TKelvaneButton* button :
         {popup->Frame()->btnDone, popup->Frame()->btnRecommend, popup->Frame()->btnAdditionalMeasure,
          notePanel.btnAddNote, notePanel.btnAddSavedNote, notePanel.btnSaveLastNote}) {
        // The count is taken anew before each tap and has to grow by exactly one. A button that
        // said nothing, or that showed the error and then went on to a second dialog, would both
        // be noticed.
        const size_t shown = dialogs.Records().size();
        Tap(button);
        ASSERT_EQ(dialogs.Records().size(), shown + 1) << button->Name().toStdString();
        EXPECT_EQ(dialogs.Records().back().text, kNameUsed);
        EXPECT_EQ(dialogs.Records().back().type, ui::MsgDlgType::Error);
        // The message is cleared away before the next button is tapped, so that an open message
        // does not swallow the tap.
        Drain();
    }
    EXPECT_EQ(closes, 0);
    // None of the six taps may have left anything behind: no replacement, no note dialog, no list
    // of saved notes, and a pop-up that still accepts input.
    EXPECT_FALSE(popup->replacementItem);
    EXPECT_FALSE(popup->Notes()->Dialog().IsOpen());
    EXPECT_FALSE(notePanel.rectSavedNotes->Visible());
    EXPECT_TRUE(popup->View()->Enabled());
    // Editing a note is not stopped.
    const size_t shown = dialogs.Records().size();
    // Column 2 of the notes grid opens the note for editing and column 3 asks to delete it. Both
    // act on row 0, the note stored before the file was opened.
    TapCell(notePanel.sgItemNotes, 2, 0);
    ASSERT_TRUE(popup->Notes()->Dialog().IsOpen());
    EXPECT_EQ(dialogs.Records().size(), shown);
    Tap(popup->Notes()->Dialog().btnDialogCancel);
    Drain();
    // Nor is deleting one: its question comes, not the name error.
    TapCell(notePanel.sgItemNotes, 3, 0);
    ASSERT_EQ(dialogs.PendingCount(), 1);
    EXPECT_EQ(dialogs.Records().back().text, QStringLiteral("Do you want to delete the selected note?"));
    dialogs.AnswerPending(ui::mrNo);
    Drain();

    // Fixed: Done goes on (the copies elsewhere carry the old hash: the question).
    TypeInto(name, QStringLiteral("Lamp C"));
    Tap(popup->Frame()->btnDone);
    dialogs.AnswerPending(ui::mrNo);
    Drain();
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(Settle());
    Leave();
}

// ---- Done and the hash change ------------------------------------------------------------------

TEST_F(ItemInfo, DoneWithoutAHashChangeClosesAtOnceAndRunsTheCloseHooks) {
    Made made = MakeFile();
    Open(made.file.file);
    TSubControllerItemInfo* popup =
        ShowByHash(made.kitchen, {il::AreaID(made.file.areas[0]), il::AreaID(made.file.areas[1])});
    // Opening the pop-up has already called the open hook. The list is cleared further down, so
    // that after the close the close hook must stand there alone.
    EXPECT_EQ(hooks.CallNames(), QStringList{QStringLiteral("HandleOnItemInfoOpen")});
    const QString hash = made.kitchen->AreaItemHashID();
    // Remarks are left out of the hash.
    TypeInto(EditorOf(*popup->existingItem, QStringLiteral("Remarks")), QStringLiteral("Dusty"));
    hooks.calls.clear();
    // A tap on the grey overlay is Done.
    const ui::RectF frame = popup->View()->AbsoluteRect();
    // The tap lands halfway between the window's left edge and the pop-up's frame, at mid height.
    // With a frame starting at x 200 that is x 100, which is on the overlay and outside the frame.
    TapAt(QPointF(frame.left / 2, (frame.top + frame.bottom) / 2));
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(dialogs.Records().empty());
    EXPECT_EQ(hooks.CallNames(), QStringList{QStringLiteral("HandleOnItemInfoClose")});
    EXPECT_EQ(made.kitchen->S100_2().ValueOrDefault(), QStringLiteral("Dusty"));
    // Office was listed and its copy has the same hash, yet it does not get the remark. The copies
    // follow when the hash changes, and a change outside the hash stays with the edited item.
    EXPECT_EQ(made.office->S100_2().ValueOrDefault(), QString());
    EXPECT_EQ(made.kitchen->AreaItemHashID(), hash);
    EXPECT_TRUE(Settle());
    Leave();
}

// The program ends (its window closed) while the pop-up, opened from an area row's menu,
// holds an edit that Done has not confirmed: the pop-up is cancelled, so the edit goes;
// the count the list changed before is stored, and the list stays in front.
TEST_F(ItemInfo, TheProgramsEndCancelsThePopupAndStoresTheListsWork) {
    Made made = MakeFile();
    OpenAddTab(made.file.file);
    TypeArea(QStringLiteral("Kitchen"));
    // The list is settled after the tap, so that the count entry reacts to input before a number
    // is typed. The 5 entered here is the work the program has to store at its end.
    ASSERT_TRUE(clickRowButton(Screen().lvAddItemsInArea, 0, QStringLiteral("ButtonMiddleLeft")));
    SettleList(Screen().lvAddItemsInArea);
    CountAndDone(QStringLiteral("5"));
    ASSERT_TRUE(clickRowButton(Screen().lvAddItemsInArea, 0, QStringLiteral("ButtonRight")));
    SettleList(Screen().lvAddItemsInArea);
    ui::Control* entry = nullptr;
    // The menu entry is found by its title, since the menu's contents depend on the row. If no
    // entry has that title the pointer stays null and the assertion ends the test.
    for (ui::Control* child : Screen().layMoreMenuItems->Controls())
        if (auto* e = dynamic_cast<TfrmMoreMenuEntry*>(child); e && e->lblTitle->GetText() == QStringLiteral("Item Info"))
            entry = e;
    ASSERT_NE(entry, nullptr);
    Tap(entry);
    TSubControllerItemInfo* popup = Held();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(popup->IsPresented());
    TypeInto(EditorOf(*popup->existingItem, QStringLiteral("Remarks")), QStringLiteral("Dusty"));
    // The remark is already in the item before Done. The cancel below therefore has to undo a
    // value that was written, and not merely drop unsaved text.
    ASSERT_EQ(made.kitchen->S100_2().ValueOrDefault(), QStringLiteral("Dusty"));

    host->Widget()->close();
    EXPECT_EQ(Current(), TViewEnum::ListViewDisplay);
    EXPECT_EQ(made.kitchen->S100_2().ValueOrDefault(), QString()) << "the edit went with the pop-up";
    // Cancelling is not Done, so the close hook must not be told about the item.
    EXPECT_TRUE(hooks.CallNames().filter(QStringLiteral("HandleOnItemInfoClose")).isEmpty());

    // The IDs are copied before the restart because the objects behind these pointers belong to
    // the run that is about to end.
    const rtl::TGUID kitchenID = made.kitchen->ID;
    const rtl::TGUID moduleID = module->ID;
    const rtl::TGUID waterID = water->ID;
    Restart();
    Start();
    // The mappings the fixture takes away at its end are the new start's.
    module = app->ObjectManager()->Find<TIBF_AreaItemClassMappingModule>(moduleID);
    water = app->ObjectManager()->Find<TIBF_AreaItemClassMappingModule>(waterID);
    // A second object manager on the same database file loads its own objects. What it finds was
    // really stored, whereas the program's manager could hand back an object it still holds in
    // memory.
    orm::TObjectManager store(std::make_shared<orm::TSQLiteConnection>(app->ObjectManager()->Connection().FileName()));
    const TIBF_AreaItem* kitchen = store.Find<TIBF_AreaItem>(kitchenID);
    ASSERT_NE(kitchen, nullptr);
    EXPECT_EQ(kitchen->ItemCount().ValueOrDefault(0), 5);
    EXPECT_EQ(kitchen->S100_2().ValueOrDefault(), QString());
}

struct HashChangeCase {
    const char* what;
    ui::TModalResult answer;
    // The rule matters when the answer is No: copies outside the listed areas then keep the old
    // name, and the edited item takes the area's name as an addition, as in "Lamp X in Kitchen".
    // With Yes the name stays as typed even with the rule on. The test negates this flag, because
    // the configuration stores the rule as disabled.
    bool areaNameRuleOn;
    QString kitchenName;  // the edited item after Done
    QString officeName;   // its copy in the other listed area
    QString hallName;     // its copy in an area not listed
};

class ItemInfoHashChange : public ItemInfo, public ::testing::WithParamInterface<HashChangeCase> {};

TEST_P(ItemInfoHashChange, TheChangeGoesIntoTheCopiesTheNotesAndTheFilters) {
    const HashChangeCase& c = GetParam();
    Made made = MakeFile(true, [&](testsupport::FileBuilder& b) {
        b.DynamicUI(
            [&](JSONDynamicUIConfiguration& ui) { ui.isAddAreaNameToAreaItemNameDisabled = !c.areaNameRuleOn; });
    });
    // Taken as a copy before the edit, because it is the value the filters and notes are expected
    // to move away from.
    const QString oldHash = made.kitchen->AreaItemHashID();
    const QString kitchen = il::AreaID(made.file.areas[0]);
    const QString office = il::AreaID(made.file.areas[1]);
    const QString hall = il::AreaID(made.file.areas[2]);
    // A note on the item and a measure of each copy.
    TAreaItemNoteHelper notes;
    notes.FromJson(QString());
    notes.AddTextNote(oldHash, QStringLiteral("Flickers"));
    made.file.file->SetAreaItemNotes(notes.ToJson());
    il::EditMeasures(made.file.file, [&](TMeasures& measures, Proposals&) {
        // Two transformations filter on the same old hash but aim at different areas, T-K at
        // Kitchen and T-H at Hall. With that the test can tell whether a filter moved because its
        // area was listed or because all areas were meant.
        Measure* m = NewMeasure(measures, QStringLiteral("M-1"), QStringLiteral("Collection"));
        il::Exchange(*m, QStringLiteral("T-K"), oldHash, QStringLiteral("LED"), {{kitchen}});
        il::Exchange(*m, QStringLiteral("T-H"), oldHash, QStringLiteral("LED"), {{hall}});
    });
    il::Store(*app);
    Open(made.file.file);

    TSubControllerItemInfo* popup = ShowByHash(made.kitchen, {kitchen, office});
    TypeInto(EditorOf(*popup->existingItem, QStringLiteral("Name")), QStringLiteral("Lamp X"));
    Tap(popup->Frame()->btnDone);
    ASSERT_EQ(dialogs.PendingCount(), 1);
    EXPECT_EQ(dialogs.Records().back().text, QStringLiteral("Do you want to make this change in all areas?"));
    // The view is disabled while the question waits, so the answer is handled before any further
    // edit or a second Done.
    EXPECT_FALSE(popup->View()->Enabled());
    EXPECT_EQ(closes, 0);
    // A second tap while the question is open does nothing.
    Tap(popup->Frame()->btnDone);
    EXPECT_EQ(dialogs.PendingCount(), 1);
    dialogs.AnswerPending(c.answer);
    Drain();
    EXPECT_EQ(closes, 1);

    const QString newHash = made.kitchen->AreaItemHashID();
    EXPECT_NE(newHash, oldHash);
    EXPECT_EQ(made.kitchen->Name(), c.kitchenName);
    EXPECT_EQ(made.office->Name(), c.officeName);
    EXPECT_EQ(made.hall->Name(), c.hallName);
    // The copy must have the new hash exactly when it has the new name. In the three cases Office
    // is a listed area and takes both. It even takes the name "Lamp X in Kitchen", since the
    // change is carried over as made on the edited item.
    EXPECT_EQ(made.office->AreaItemHashID() == newHash, made.office->Name() == c.kitchenName);
    // The copy takes over the values but remains in its own area and is not moved to the edited
    // item's.
    EXPECT_EQ(made.office->Area(), made.file.areas[1]);
    // Lamp B shares Hall with a copy but has a hash of its own, so not even the answer Yes reaches
    // it.
    EXPECT_EQ(made.hallOther->Name(), QStringLiteral("Lamp B"));

    // The notes follow the item's hash.
    TAreaItemNoteHelper after;
    after.FromJson(made.file.file->AreaItemNotes().ValueOrDefault());
    // Exactly one note under the new hash and none under the old one means that the note was moved
    // and not duplicated.
    ASSERT_EQ(after.GetTextNotesForHash(newHash).size(), 1);
    EXPECT_TRUE(after.GetTextNotesForHash(oldHash).isEmpty());

    // The filters: of every area with Yes, of the listed areas with No; stored with
    // the items (the anchor saved after the engine was written back).
    const auto stored = StoredMeasures(made.file.file);
    EXPECT_EQ(stored->GetTransformation(QStringLiteral("M-1"), QStringLiteral("T-K"))->filter->filterHash, newHash);
    EXPECT_EQ(stored->GetTransformation(QStringLiteral("M-1"), QStringLiteral("T-H"))->filter->filterHash,
              c.answer == ui::mrYes ? newHash : oldHash);
    EXPECT_TRUE(Settle());
    Leave();
}

// One case for Yes and two for No, since the area-name rule changes the result only with No. The
// names give the edited item, the copy in Office and the copy in Hall, which keeps Lamp A with No.
INSTANTIATE_TEST_SUITE_P(
    Answers, ItemInfoHashChange,
    ::testing::Values(HashChangeCase{"Yes", ui::mrYes, true, QStringLiteral("Lamp X"), QStringLiteral("Lamp X"),
                                     QStringLiteral("Lamp X")},
                      HashChangeCase{"No, area-name rule on", ui::mrNo, true, QStringLiteral("Lamp X in Kitchen"),
                                     QStringLiteral("Lamp X in Kitchen"), QStringLiteral("Lamp A")},
                      HashChangeCase{"No, area-name rule off", ui::mrNo, false, QStringLiteral("Lamp X"),
                                     QStringLiteral("Lamp X"), QStringLiteral("Lamp A")}),
    [](const ::testing::TestParamInfo<HashChangeCase>& info) {
        QString name = QString::fromLatin1(info.param.what);
        // GoogleTest takes letters, digits and underscores in a parameter name, so the rest is
        // removed: "No, area-name rule on" becomes "Noareanameruleon". Digits go as well, so two
        // cases differing by a number alone would end up with the same name, which GoogleTest
        // rejects.
        name.remove(QRegularExpression(QStringLiteral("[^A-Za-z]")));
        return name.toStdString();
    });

// ---- a look, read back from the store -------------------------------------------------------------

// Stores the file as a synchronisation leaves it: every recommendation's new item with
// its own content hash, the measures as the engine writes them, the file not marked
// changed. Opening and leaving the item list then change nothing in it.
void StoreItemInfoFileSettled(TKOApplication& application, const testsupport::StoredFile& made) {
    il::EditMeasures(made.file, [](TMeasures& measures, Proposals&) {
        for (Measure* measure : measures.items)
            for (TransformationV1* t : measure->transformations) {
                // Transformations that carry no new item have nothing to hash and are passed over,
                // as are those whose text yields no item.
                if (!t->actionV1 || t->actionV1->jsonObject.isEmpty()) continue;
                auto item = TDeSerializeStringToAreaItem::DeSerializeStringToAreaItem(t->actionV1->jsonObject);
                if (!item) continue;
                // The hash is computed from the decoded item, stored in it, and the item is then
                // turned back into text. Without this the pop-up could meet an item whose hash
                // does not fit its content, and the hash would differ afterwards for no reason of
                // the user's.
                item->SetAreaItemHashID(GetObjectMD5Hash(*item));
                t->actionV1->jsonObject = SerializeAreaItemToBase64(item.get());
            }
    });
    // Loading the measures into an engine and writing them back puts the text into the form the
    // engine itself produces. Tests can then compare the measures' text before and after a visit
    // character by character.
    TMeasuresEngine engine;
    engine.SetFile(made.file);
    engine.UpdateFile();
    // The mark is cleared after the measures have been written and just before storing, so a mark
    // set by the preparation does not pass for one set by the pop-up. A file without a state
    // record is allowed.
    if (made.state) made.state->SetIsModified(false);
    il::Store(application);
}

// Opening the item info and closing it without a change (Done or the grey layer, by
// hash or from an options row whose replacement and accessory come along as panels)
// leaves the file as it was: still new, not marked changed, not stamped, the item's
// history and the recommendations' costs as stored.
TEST_F(ItemInfo, ALookLeavesTheFileAsItWas) {
    const struct {
        const char* what;
        bool optionsRow;
        bool overlay;
    } cases[] = {
        {"by hash, Done", false, false}, {"by hash, grey layer", false, true}, {"options row, Done", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Made made = MakeFile();
        const QString kitchen = il::AreaID(made.file.areas[0]);
        const QString hash = made.kitchen->AreaItemHashID();
        // The replacement and its accessory cost what their measure says, not what
        // their items say (they have no costs).
        il::EditMeasures(made.file.file, [&](TMeasures& measures, Proposals&) {
            Measure* m = NewMeasure(measures, QStringLiteral("M-1"), QStringLiteral("Collection"));
            TransformationV1* replacement =
                il::Exchange(*m, QStringLiteral("T-1"), hash, QStringLiteral("LED retrofit"), {{kitchen}});
            TransformationV1* accessory =
                il::Accessory(*m, QStringLiteral("T-2"), QStringLiteral("T-1"), QStringLiteral("Sensor"), {{kitchen}});
            for (TransformationV1* t : {replacement, accessory}) {
                t->actionV1->unitItemCost = 99;
                t->actionV1->unitInstallationCost = 7;
                t->actionV1->unitMaintenanceItemCost = 3;
            }
        });
        StoreItemInfoFileSettled(*app, made.file);
        // IDs, times and texts are copied before the list opens, because the objects themselves
        // are what a visit might change.
        const rtl::TGUID fileID = made.file.file->ID;
        const rtl::TGUID stateID = made.file.state->ID;
        const rtl::TGUID itemID = made.kitchen->ID;
        const rtl::TDateTime stamped = made.file.file->LastModifiedDate();
        const QString history = made.kitchen->History().ValueOrDefault();
        const QString measuresText = made.file.file->FileMeasures().ValueOrDefault();
        ASSERT_EQ(made.file.file->FileState(), TEnumFileState::New);
        // The clock moves on by 3,600,000 milliseconds, one hour. Had the time stood still, a new
        // modification stamp could equal the old one and go unnoticed.
        clock.Advance(60 * 60 * 1000);  // a stamp would show
        Open(made.file.file);

        // The options own the row that the pop-up receives by address. They are declared outside
        // the branch so that they last until the pop-up has been closed and released in this
        // round.
        std::unique_ptr<TAreaItemsAndOptions> options;
        TSubControllerItemInfo* popup = nullptr;
        if (c.optionsRow) {
            options = Controller().measureEngine->CollectItemsAndReplacementOptionsForArea(kitchen, false, QString(),
                                                                                          QString());
            const TAreaItemWithOptions* row = nullptr;
            for (const auto& item : options->itemsAndOptions)
                if (item->areaItem == made.kitchen) row = item.get();
            ASSERT_NE(row, nullptr);
            popup = Show([&](TSubControllerItemInfoDTO& dto) { dto.aiWithOptions = row; });
            ASSERT_TRUE(popup->replacementItem);
            ASSERT_EQ(popup->associatedItems.size(), 1u);
        } else {
            popup = ShowByHash(made.kitchen, {kitchen, il::AreaID(made.file.areas[1])});
        }
        // The saved notes are looked at too.
        Tap(popup->Frame()->layNotes->btnAddSavedNote);
        Tap(popup->Frame()->layNotes->btnCancel);
        if (c.overlay) {
            const ui::RectF frame = popup->View()->AbsoluteRect();
            TapAt(QPointF(frame.left / 2, (frame.top + frame.bottom) / 2));
        } else {
            Tap(popup->Frame()->btnDone);
        }
        EXPECT_EQ(closes, 1);
        // The fixture is shared by all three rounds, so the counter has to start from 0 again.
        closes = 0;
        EXPECT_TRUE(dialogs.Records().empty());
        EXPECT_TRUE(Settle());
        Leave();

        orm::TObjectManager store(
            std::make_shared<orm::TSQLiteConnection>(app->ObjectManager()->Connection().FileName()));
        TIBF_File* file = store.Find<TIBF_File>(fileID);
        ASSERT_NE(file, nullptr);
        // Two different pointers prove that the second manager loaded the file itself. Had it
        // returned the object in memory, the comparisons below would say nothing about the
        // database.
        ASSERT_NE(file, made.file.file);
        EXPECT_EQ(file->FileState(), TEnumFileState::New);
        EXPECT_EQ(file->LastModifiedDate(), stamped);
        EXPECT_EQ(file->FileMeasures().ValueOrDefault(), measuresText);
        const TKOFileState* state = store.Find<TKOFileState>(stateID);
        ASSERT_NE(state, nullptr);
        EXPECT_FALSE(state->IsModified().ValueOrDefault(false));
        const TIBF_AreaItem* item = store.Find<TIBF_AreaItem>(itemID);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->History().ValueOrDefault(), history);
        TMeasuresEngine stored;
        ASSERT_TRUE(stored.SetFile(file));
        for (const QString& id : {QStringLiteral("T-1"), QStringLiteral("T-2")}) {
            const TransformationV1* t = stored.GetTransformation(QStringLiteral("M-1"), id);
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->actionV1->unitItemCost, 99.0);
            EXPECT_EQ(t->actionV1->unitInstallationCost, 7.0);
            EXPECT_EQ(t->actionV1->unitMaintenanceItemCost, 3.0);
        }
    }
}

// The program's open hook writes into what the pop-up shows: that is a change like the
// user's, also when Done follows without a key typed (the button or the grey layer).
// The item keeps what the hook wrote and is stored with its content hash; a wattage
// written (hashed) asks about the copies, and with Yes they take it; remarks alone
// (not hashed) keep the hash and ask nothing. Either stamps the file and the item's
// history. A hook that writes nothing leaves the file as it was. From an options row,
// what the hook wrote into the area's replacement goes into its measure.
TEST_F(ItemInfo, WhatTheOpenHookWritesIsKeptRehashedAndStamped) {
    using Writes = std::vector<std::pair<QString, meta::TValue>>;
    // The hook's values are given by column, so S100_2 is what the panel calls Remarks and F1 what
    // it calls Wattage. The cases below refer to these three lists, which therefore have to exist
    // as long as the cases do.
    const Writes nothing;
    const Writes remarks{{QStringLiteral("S100_2"), meta::TValue(QStringLiteral("Dusty"))}};
    const Writes both{{QStringLiteral("F1"), meta::TValue(75.0)},
                      {QStringLiteral("S100_2"), meta::TValue(QStringLiteral("Dusty"))}};
    const struct {
        const char* what;
        const Writes& writes;
        bool overlay;
        bool optionsRow;
    } cases[] = {
        {"nothing written, Done", nothing, false, false},
        {"nothing written, grey layer", nothing, true, false},
        {"remarks, Done", remarks, false, false},
        {"remarks, grey layer", remarks, true, false},
        {"wattage and remarks, Done", both, false, false},
        {"wattage and remarks, grey layer", both, true, false},
        {"wattage and remarks, options row, Done", both, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool written = !c.writes.empty();
        // Whether the hash should change is read from the number of values: the list with one
        // value holds remarks only, the one with two holds the wattage as well. A new list with
        // two unhashed values would need this line changed.
        const bool hashed = c.writes.size() > 1;
        Made made = MakeFile();
        const QString kitchen = il::AreaID(made.file.areas[0]);
        const QString oldHash = made.kitchen->AreaItemHashID();
        il::EditMeasures(made.file.file, [&](TMeasures& measures, Proposals&) {
            Measure* m = NewMeasure(measures, QStringLiteral("M-1"), QStringLiteral("Collection"));
            TransformationV1* replacement =
                il::Exchange(*m, QStringLiteral("T-1"), oldHash, QStringLiteral("LED retrofit"), {{kitchen}});
            // The replacement is given a class and made generic, so that its panel can have
            // editors and a wattage for the hook to write into.
            TIBF_AreaItem led;
            led.SetName(QStringLiteral("LED retrofit"));
            led.SetClassIdentifier(QStringLiteral("Lamp"));
            led.SetMustBeChanged(true);
            replacement->actionV1->jsonObject = SerializeAreaItemToBase64(&led);
        });
        StoreItemInfoFileSettled(*app, made.file);
        // The hash is read after the file has been settled, because settling is what gives the
        // replacement's item its content hash.
        const QString replacementHash = [&] {
            const auto item = TDeSerializeStringToAreaItem::DeSerializeStringToAreaItem(
                StoredMeasures(made.file.file)->GetTransformation(QStringLiteral("M-1"), QStringLiteral("T-1"))
                    ->actionV1->jsonObject);
            return item ? item->AreaItemHashID() : QString();
        }();
        const rtl::TGUID fileID = made.file.file->ID;
        const rtl::TGUID stateID = made.file.state->ID;
        const std::vector<rtl::TGUID> ids{made.kitchen->ID, made.office->ID, made.hall->ID};
        const rtl::TDateTime stamped = made.file.file->LastModifiedDate();
        const QString fileHistory = made.file.file->History().ValueOrDefault();
        const QString itemHistory = made.kitchen->History().ValueOrDefault();
        ASSERT_EQ(made.file.file->FileState(), TEnumFileState::New);
        // The wattage has to be without a value at first, or its presence later would not prove
        // that the hook wrote it.
        ASSERT_FALSE(made.kitchen->F1().HasValue());
        clock.Advance(60 * 60 * 1000);  // a stamp would show
        Open(made.file.file);
        // The reply is set after the list has opened and before the pop-up is presented, because
        // presenting is what calls the open hook.
        hooks.SetReply(THook::ItemInfoOpen, {c.writes, {}});
        const size_t dialogsBefore = dialogs.Records().size();

        std::unique_ptr<TAreaItemsAndOptions> options;
        TSubControllerItemInfo* popup = nullptr;
        if (c.optionsRow) {
            options = Controller().measureEngine->CollectItemsAndReplacementOptionsForArea(kitchen, false, QString(),
                                                                                          QString());
            const TAreaItemWithOptions* row = nullptr;
            for (const auto& item : options->itemsAndOptions)
                if (item->areaItem == made.kitchen) row = item.get();
            ASSERT_NE(row, nullptr);
            popup = Show([&](TSubControllerItemInfoDTO& dto) { dto.aiWithOptions = row; });
            ASSERT_TRUE(popup->replacementItem);
        } else {
            popup = ShowByHash(made.kitchen, {kitchen, il::AreaID(made.file.areas[1])});
        }
        // The hook's values are in the item as soon as the pop-up stands, before anything has been
        // tapped.
        EXPECT_EQ(made.kitchen->F1().HasValue(), hashed);
        if (c.overlay) {
            const ui::RectF frame = popup->View()->AbsoluteRect();
            TapAt(QPointF(frame.left / 2, (frame.top + frame.bottom) / 2));
        } else {
            Tap(popup->Frame()->btnDone);
        }
        // The copies in Office and Hall carry the old hash: a new one asks about them.
        if (hashed) {
            ASSERT_EQ(dialogs.PendingCount(), 1);
            EXPECT_EQ(dialogs.Records().back().text, QStringLiteral("Do you want to make this change in all areas?"));
            dialogs.AnswerPending(ui::mrYes);
            Drain();
        }
        // The difference from the earlier count is compared, so dialogs of a previous round do not
        // matter. A new hash asks one question, and the other cases must ask none.
        EXPECT_EQ(dialogs.Records().size() - dialogsBefore, hashed ? 1u : 0u);
        EXPECT_EQ(closes, 1);
        closes = 0;
        // The reply is removed before leaving, so that it does not carry over into the next round,
        // where the hook may be meant to write nothing.
        hooks.replies.clear();
        EXPECT_TRUE(Settle());
        Leave();

        orm::TObjectManager store(
            std::make_shared<orm::TSQLiteConnection>(app->ObjectManager()->Connection().FileName()));
        TIBF_File* file = store.Find<TIBF_File>(fileID);
        ASSERT_NE(file, nullptr);
        ASSERT_NE(file, made.file.file);
        // A written value moves the file from New to InProgress and also changes its modification
        // time, its history and its modified mark. The five comparisons share one flag, so a
        // half-made stamp fails.
        EXPECT_EQ(file->FileState(), written ? TEnumFileState::InProgress : TEnumFileState::New);
        EXPECT_EQ(file->LastModifiedDate() > stamped, written);
        EXPECT_EQ(file->History().ValueOrDefault() != fileHistory, written);
        const TKOFileState* state = store.Find<TKOFileState>(stateID);
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->IsModified().ValueOrDefault(false), written);
        const TIBF_AreaItem* item = store.Find<TIBF_AreaItem>(ids[0]);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->S100_2().ValueOrDefault(), written ? QStringLiteral("Dusty") : QString());
        EXPECT_EQ(item->F1().ValueOrDefault(0), hashed ? 75.0 : 0.0);
        // The hash is recomputed from the stored item. This fails if the hook's values were saved
        // but the hash was left as it was before them.
        EXPECT_EQ(item->AreaItemHashID(), GetObjectMD5Hash(*item));
        EXPECT_EQ(item->AreaItemHashID() != oldHash, hashed);
        EXPECT_EQ(item->History().ValueOrDefault() != itemHistory, written);
        // With Yes every copy takes the hook's values and the new hash.
        for (size_t i = 1; i < ids.size(); ++i) {
            SCOPED_TRACE(i);
            const TIBF_AreaItem* copy = store.Find<TIBF_AreaItem>(ids[i]);
            ASSERT_NE(copy, nullptr);
            // This holds in every case. With a new wattage the copies take the new hash, and with
            // remarks alone or nothing neither side changes its hash.
            EXPECT_EQ(copy->AreaItemHashID(), item->AreaItemHashID());
            EXPECT_EQ(copy->F1().ValueOrDefault(0), hashed ? 75.0 : 0.0);
            // Remarks reach the copies only in the company of a hashed change. In the cases with
            // remarks alone the copies keep their empty remark although the edited item says
            // Dusty.
            EXPECT_EQ(copy->S100_2().ValueOrDefault(), hashed ? QStringLiteral("Dusty") : QString());
        }
        TMeasuresEngine stored;
        ASSERT_TRUE(stored.SetFile(file));
        const TransformationV1* replacement = stored.GetTransformation(QStringLiteral("M-1"), QStringLiteral("T-1"));
        ASSERT_NE(replacement, nullptr);
        EXPECT_EQ(replacement->filter->filterHash, item->AreaItemHashID());
        const auto replacementItem =
            TDeSerializeStringToAreaItem::DeSerializeStringToAreaItem(replacement->actionV1->jsonObject);
        ASSERT_NE(replacementItem, nullptr);
        // The hook ran for the replacement's panel too.
        EXPECT_EQ(replacementItem->F1().ValueOrDefault(0), c.optionsRow ? 75.0 : 0.0);
        EXPECT_EQ(replacementItem->AreaItemHashID(), GetObjectMD5Hash(*replacementItem));
        // The replacement has a panel only when the pop-up is opened from an options row. Opened
        // by hash, the hook never gets at it, and its item and hash have to stay as they were.
        EXPECT_EQ(replacementItem->AreaItemHashID() != replacementHash, c.optionsRow);
    }
}

// A replacement the area had, edited in its panel: its item and the one cost changed
// go into its transformation; the other costs stay as the measure has them, and the
// accessory nobody touched stays as it was.
TEST_F(ItemInfo, AnEditedReplacementWritesItsItemAndOnlyTheCostThatChanged) {
    Made made = MakeFile();
    const QString kitchen = il::AreaID(made.file.areas[0]);
    const QString hash = made.kitchen->AreaItemHashID();
    QString accessoryText;
    il::EditMeasures(made.file.file, [&](TMeasures& measures, Proposals&) {
        Measure* m = NewMeasure(measures, QStringLiteral("M-1"), QStringLiteral("Collection"));
        TransformationV1* replacement =
            il::Exchange(*m, QStringLiteral("T-1"), hash, QStringLiteral("LED retrofit"), {{kitchen}});
        TIBF_AreaItem item;
        item.SetName(QStringLiteral("LED retrofit"));
        item.SetClassIdentifier(QStringLiteral("Lamp"));
        item.SetMustBeChanged(true);
        // The item's own costs, 20 and 5, differ from the 99 and 7 of the measure on purpose. If
        // Done wrote back all costs from the item, the installation cost would turn from 7 into 5,
        // and the check at the end would show it.
        item.SetMaterialCost(20.0);
        item.SetLaborCost(5.0);
        replacement->actionV1->jsonObject = SerializeAreaItemToBase64(&item);
        TransformationV1* accessory =
            il::Accessory(*m, QStringLiteral("T-2"), QStringLiteral("T-1"), QStringLiteral("Sensor"), {{kitchen}});
        for (TransformationV1* t : {replacement, accessory}) {
            t->actionV1->unitItemCost = 99;
            t->actionV1->unitInstallationCost = 7;
            t->actionV1->unitMaintenanceItemCost = 3;
        }
    });
    StoreItemInfoFileSettled(*app, made.file);
    const rtl::TGUID fileID = made.file.file->ID;
    Open(made.file.file);
    // The accessory's text is taken from the controller's engine after opening, so it is the
    // starting point of this visit. At the end the stored text has to be identical.
    accessoryText = Controller().measureEngine->GetTransformation(QStringLiteral("M-1"), QStringLiteral("T-2"))
                        ->actionV1->jsonObject;
    const auto options =
        Controller().measureEngine->CollectItemsAndReplacementOptionsForArea(kitchen, false, QString(), QString());
    const TAreaItemWithOptions* row = nullptr;
    for (const auto& item : options->itemsAndOptions)
        if (item->areaItem == made.kitchen) row = item.get();
    ASSERT_NE(row, nullptr);
    TSubControllerItemInfo* popup = Show([&](TSubControllerItemInfoDTO& dto) { dto.aiWithOptions = row; });
    ASSERT_TRUE(popup->replacementItem);
    ASSERT_TRUE(popup->replacementItem->layoutGeneratedContent->Enabled());
    ui::Control* materialCost = EditorOf(*popup->replacementItem, QStringLiteral("Material Cost"));
    ASSERT_NE(materialCost, nullptr);
    // Scrolled down to the replacement's cost, as a user does.
    ui::VertScrollBox* scroll = popup->Frame()->VertScrollBox1;
    // This is the distance from the top of the scroll box to the editor. Moving the viewport by it
    // less 100 leaves the editor 100 below the top: from position 0 and a distance of 500 the
    // viewport goes to 400. A tap needs the editor in the visible part.
    const float below = materialCost->LocalToAbsolute({0, 0}).y - scroll->LocalToAbsolute({0, 0}).y;
    scroll->SetViewportPosition({0, scroll->ViewportPosition().y + below - 100});
    host->Flush();
    TypeInto(materialCost, QStringLiteral("25"));
    Key(Qt::Key_Return);
    ASSERT_EQ(popup->replacementItem->Item()->MaterialCost().ValueOrDefault(0), 25.0);
    Tap(popup->Frame()->btnDone);
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(Settle());
    Leave();

    orm::TObjectManager store(std::make_shared<orm::TSQLiteConnection>(app->ObjectManager()->Connection().FileName()));
    TIBF_File* file = store.Find<TIBF_File>(fileID);
    ASSERT_NE(file, nullptr);
    TMeasuresEngine stored;
    ASSERT_TRUE(stored.SetFile(file));
    const TransformationV1* replacement = stored.GetTransformation(QStringLiteral("M-1"), QStringLiteral("T-1"));
    ASSERT_NE(replacement, nullptr);
    // The material cost typed into the panel becomes the unit item cost, 99 to 25. The other two
    // keep the measure's 7 and 3, because their values in the panel were not changed.
    EXPECT_EQ(replacement->actionV1->unitItemCost, 25.0);
    EXPECT_EQ(replacement->actionV1->unitInstallationCost, 7.0);
    EXPECT_EQ(replacement->actionV1->unitMaintenanceItemCost, 3.0);
    const auto item = TDeSerializeStringToAreaItem::DeSerializeStringToAreaItem(replacement->actionV1->jsonObject);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->MaterialCost().ValueOrDefault(0), 25.0);
    const TransformationV1* accessory = stored.GetTransformation(QStringLiteral("M-1"), QStringLiteral("T-2"));
    ASSERT_NE(accessory, nullptr);
    EXPECT_EQ(accessory->actionV1->unitItemCost, 99.0);
    EXPECT_EQ(accessory->actionV1->jsonObject, accessoryText);
}

// ---- what a change carries into the copies, read back from the store -------------------------------

// What each copy has of its own: count, schedules, costs, remarks (not hashed) and its
// history, with a stage entry of its own.
struct CopyOwn {
    int count;
    double hours, peak;
    double material, labor, other;
    const char* remarks;
    JSONModel_AreaItemHistoryItemState state;
};

// Each copy gets a stage entry with an ID and a user of its own, so entry-1 belongs to
// installer-entry-1. If a change carried the edited item's history along, or merged two histories,
// the text would no longer match.
QString CopyHistory(const CopyOwn& own, const QString& entryID) {
    JSONModel_AreaItemHistoryItems history;
    history.itemState = JSONModel_AreaItemObjectState::iosActive;
    auto* stage = new JSONModel_AreaItemHistoryStage();
    stage->id = entryID;
    stage->stageID = 1;
    stage->state = own.state;
    stage->userID = QStringLiteral("installer-") + entryID;
    history.stages.Add(stage);
    return JSONModel_AreaItemHistoryItems::ToString(&history);
}

TEST_F(ItemInfo, ACopyTakesTheChangeAndTheHashAndKeepsItsCountSchedulesHistoryAndCosts) {
    using State = JSONModel_AreaItemHistoryItemState;
    // The numbers differ from row to row, so a value taken over from another copy can be told from
    // one that was kept.
    const CopyOwn own[] = {
        {4, 2000, 200, 20, 5, 1.5, "Kitchen remark", State::hisInstalled},
        {10, 1000, 100, 30, 6, 2.5, "Office remark", State::hisNotInstalled},
        {7, 3000, 300, 40, 7, 3.5, "Hall remark", State::hisInstallFailed},
    };
    // The eight cases are the two kinds of file, each with both answers and with the rule on and
    // off. The longer name is expected in two of them, where the answer is No and the rule is on.
    const struct {
        const char* what;
        int kind;
        ui::TModalResult answer;
        bool areaNameRule;
        QString name;  // of the edited item and of each copy that takes the change
    } cases[] = {
        {"site assessment, Yes, area-name rule", 0, ui::mrYes, true, QStringLiteral("Lamp X")},
        {"site assessment, Yes", 0, ui::mrYes, false, QStringLiteral("Lamp X")},
        {"site assessment, No, area-name rule", 0, ui::mrNo, true, QStringLiteral("Lamp X in Kitchen")},
        {"site assessment, No", 0, ui::mrNo, false, QStringLiteral("Lamp X")},
        {"installation, Yes, area-name rule", 5, ui::mrYes, true, QStringLiteral("Lamp X")},
        {"installation, Yes", 5, ui::mrYes, false, QStringLiteral("Lamp X")},
        {"installation, No, area-name rule", 5, ui::mrNo, true, QStringLiteral("Lamp X in Kitchen")},
        {"installation, No", 5, ui::mrNo, false, QStringLiteral("Lamp X")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::StoredFile made =
            files->File(QStringLiteral("Carry"))
                .Kind(c.kind)
                .Stage(1)
                .Area(QStringLiteral("Kitchen"), 1)
                .Area(QStringLiteral("Office"), 1)
                .Area(QStringLiteral("Hall"), 1)
                .DynamicUI([&](JSONDynamicUIConfiguration& ui) {
                    ui.isAddAreaNameToAreaItemNameDisabled = !c.areaNameRule;
                })
                .Save();
        std::vector<rtl::TGUID> ids;
        QStringList histories;
        for (size_t i = 0; i < 3; ++i) {
            TIBF_AreaItem* item = made.items[i];
            item->SetName(QStringLiteral("Lamp A"));
            item->SetClassIdentifier(QStringLiteral("Lamp"));
            item->SetMustBeChanged(true);
            item->SetS100_1(QStringLiteral("T8"));
            item->SetF1(40.0);
            item->SetS100_2(QString::fromLatin1(own[i].remarks));
            item->SetItemCount(own[i].count);
            item->SetOperating_Schedule(own[i].hours);
            item->SetOperating_ScheduleInPeak(own[i].peak);
            item->SetMaterialCost(own[i].material);
            item->SetLaborCost(own[i].labor);
            item->SetMaintenanceCostPerYear(own[i].other);
            item->SetHistory(CopyHistory(own[i], QStringLiteral("entry-%1").arg(i)));
            // The hash is made once all values are set, and the history is copied after it, so the
            // comparison later starts from what is stored.
            app->UpdateHash(item, true, false);
            ids.push_back(item->ID);
            histories << item->History().ValueOrDefault();
        }
        il::Store(*app);
        const QString oldHash = made.items[0]->AreaItemHashID();
        // The items differ in count, schedules, costs, remarks and history, and still the hashes
        // must be equal. This shows that none of these values enters the hash, and it is the
        // precondition of the test: with different hashes they would not be treated as copies.
        ASSERT_EQ(made.items[1]->AreaItemHashID(), oldHash);
        ASSERT_EQ(made.items[2]->AreaItemHashID(), oldHash);
        Open(made.file);

        // Opened by hash over Kitchen and Office; Hall holds a copy too.
        TSubControllerItemInfo* popup =
            ShowByHash(made.items[0], {il::AreaID(made.areas[0]), il::AreaID(made.areas[1])});
        TypeInto(EditorOf(*popup->existingItem, QStringLiteral("Name")), QStringLiteral("Lamp X"));
        // The remark alone would stay with the edited item. Together with the new name it is
        // carried to the copies as well and replaces their own remarks, which is why the remarks
        // are missing from what a copy keeps.
        TypeInto(EditorOf(*popup->existingItem, QStringLiteral("Remarks")), QStringLiteral("Dusty"));
        Tap(popup->Frame()->btnDone);
        ASSERT_EQ(dialogs.PendingCount(), 1);
        dialogs.AnswerPending(c.answer);
        Drain();
        EXPECT_TRUE(Settle());
        Leave();

        orm::TObjectManager store(
            std::make_shared<orm::TSQLiteConnection>(app->ObjectManager()->Connection().FileName()));
        const TIBF_AreaItem* edited = store.Find<TIBF_AreaItem>(ids[0]);
        ASSERT_NE(edited, nullptr);
        ASSERT_NE(edited, made.items[0]);
        const QString newHash = edited->AreaItemHashID();
        EXPECT_NE(newHash, oldHash);
        for (size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const TIBF_AreaItem* item = store.Find<TIBF_AreaItem>(ids[i]);
            ASSERT_NE(item, nullptr);
            // Yes: every copy; No: the copies of the listed areas.
            const bool takes = i < 2 || c.answer == ui::mrYes;
            EXPECT_EQ(item->Name(), takes ? c.name : QStringLiteral("Lamp A"));
            EXPECT_EQ(item->S100_2().ValueOrDefault(),
                      takes ? QStringLiteral("Dusty") : QString::fromLatin1(own[i].remarks));
            EXPECT_EQ(item->AreaItemHashID(), takes ? newHash : oldHash);
            EXPECT_EQ(item->S100_1().ValueOrDefault(), QStringLiteral("T8"));
            EXPECT_EQ(item->F1().ValueOrDefault(0), 40.0);
            EXPECT_EQ(item->ItemCount().ValueOrDefault(0), own[i].count);
            EXPECT_EQ(item->Operating_Schedule().ValueOrDefault(0), own[i].hours);
            EXPECT_EQ(item->Operating_ScheduleInPeak().ValueOrDefault(0), own[i].peak);
            EXPECT_EQ(item->MaterialCost().ValueOrDefault(0), own[i].material);
            EXPECT_EQ(item->LaborCost().ValueOrDefault(0), own[i].labor);
            EXPECT_EQ(item->MaintenanceCostPerYear().ValueOrDefault(0), own[i].other);
            ASSERT_NE(item->Area(), nullptr);
            EXPECT_EQ(item->Area()->ID, made.areas[i]->ID);
            // The edited item's history records the change; each copy keeps its own.
            if (i > 0) {
                EXPECT_EQ(item->History().ValueOrDefault(), histories[int(i)]);
            }
        }
    }
}

// ---- recommendations ----------------------------------------------------------------------------

TEST_F(ItemInfo, RecommendMakesTheReplacementThenAsksToReplaceItOrAddAnother) {
    Made made = MakeFile();
    // A count of 0 is set to see what the recommendation makes of it: the target must be created
    // with 1.
    made.kitchen->SetItemCount(0);
    il::Store(*app);
    Open(made.file.file);
    const QString kitchen = il::AreaID(made.file.areas[0]);
    // The file must start without measures, so that the collector measure found later is known to
    // come from the pop-up.
    ASSERT_TRUE(StoredMeasures(made.file.file)->GetMeasures()->items.IsEmpty());

    TSubControllerItemInfo* popup = ShowByHash(made.kitchen, {kitchen});
    // One catalogue option ("LED lamp kit 4ft") and no replacement: made at once.
    Tap(popup->Frame()->btnRecommend);
    EXPECT_FALSE(popup->Frame()->layRecommendations->Visible());
    ASSERT_TRUE(popup->replacementItem);
    EXPECT_EQ(popup->replacementItem->Item()->Name(), QStringLiteral("LED lamp kit 4ft"));
    // A replacement locks the existing item's panel, even though the item is generic and was open
    // before.
    EXPECT_FALSE(popup->existingItem->layoutGeneratedContent->Enabled());
    EXPECT_TRUE(popup->replacementItem->layoutGeneratedContent->Visible());
    // The collector measure from the first custom template, written into the file.
    {
        const auto stored = StoredMeasures(made.file.file);
        ASSERT_EQ(stored->GetMeasures()->items.Count(), 1);
        EXPECT_EQ(stored->GetMeasures()->items.First()->usage, QStringLiteral("Collection"));
        EXPECT_EQ(stored->GetMeasures()->items.First()->title, QStringLiteral("Custom Measure"));
        const auto exchanges = Transformations(*stored, QStringLiteral("exchange"));
        ASSERT_EQ(exchanges.size(), 1u);
        EXPECT_EQ(exchanges[0]->filter->filterHash, made.kitchen->AreaItemHashID());
        ASSERT_EQ(exchanges[0]->actionV1->targets.Count(), 1);
        EXPECT_EQ(exchanges[0]->actionV1->targets.First()->areaCompareID, kitchen);
        EXPECT_EQ(exchanges[0]->actionV1->targets.First()->count, 1);  // the item's 0 counts as 1
    }
    // The ID is copied, because the answer Yes exchanges the panel that holds it.
    const QString firstTransformation = popup->replacementItem->transFormationID;

    // Again: the question; Yes replaces the replacement in place.
    Tap(popup->Frame()->btnRecommend);
    ASSERT_EQ(dialogs.PendingCount(), 1);
    EXPECT_EQ(
        dialogs.Records().back().text,
        QStringLiteral("Do you want to replace the current recommendation (Yes)? Or add a new recommendation (No)?"));
    dialogs.AnswerPending(ui::mrYes);
    Drain();
    ASSERT_TRUE(popup->replacementItem);
    EXPECT_NE(popup->replacementItem->transFormationID, firstTransformation);
    // The panel is counted for headers because it is filled again in place. Content left over from
    // the first recommendation would give two.
    int headers = 0;
    for (ui::Control* child : popup->replacementItem->layoutGeneratedContent->Controls())
        headers += child->Name() == QStringLiteral("layEditorHeader");
    EXPECT_EQ(headers, 1);
    TMeasuresEngine& engine = *Controller().measureEngine;
    // The old transformation must no longer have a target in Kitchen, and the new one must have
    // one. Otherwise the area would be recommended both lamps after a replacement.
    EXPECT_EQ(engine.GetOccurence(firstTransformation, popup->replacementItem->measureID, kitchen), nullptr);
    EXPECT_NE(engine.GetOccurence(popup->replacementItem->transFormationID, popup->replacementItem->measureID, kitchen),
              nullptr);

    // No: an associated item with count 1 in the same (reused) measure.
    Tap(popup->Frame()->btnRecommend);
    dialogs.AnswerPending(ui::mrNo);
    Drain();
    ASSERT_EQ(popup->associatedItems.size(), 1u);
    EXPECT_TRUE(popup->associatedItems[0]->isAssociated);
    EXPECT_EQ(popup->associatedItems[0]->measureID, popup->replacementItem->measureID);
    AreaTarget* target =
        engine.GetOccurence(popup->associatedItems[0]->transFormationID, popup->associatedItems[0]->measureID, kitchen);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->count, 1);
    // The layout has to run once more before positions are compared, since the new panel has just
    // been added.
    host->Flush();
    EXPECT_LT(popup->replacementItem->layoutGeneratedContent->Position().y,
              popup->associatedItems[0]->layoutGeneratedContent->Position().y);
    // Cancel: nothing.
    Tap(popup->Frame()->btnRecommend);
    dialogs.AnswerPending(ui::mrCancel);
    Drain();
    EXPECT_EQ(popup->associatedItems.size(), 1u);

    // Done: the close hooks for the item, the replacement and the associated item.
    hooks.calls.clear();
    Tap(popup->Frame()->btnDone);
    EXPECT_EQ(closes, 1);
    // The order is fixed: first the item, then its replacement, then the associated item. The
    // panels are still read here after the close, which works because the pop-up is released
    // later.
    ASSERT_EQ(hooks.calls.size(), 3u);
    EXPECT_EQ(hooks.calls[0].item, made.kitchen);
    EXPECT_EQ(hooks.calls[1].item, popup->replacementItem->areaItem);
    EXPECT_EQ(hooks.calls[1].measureID, popup->replacementItem->measureID);
    EXPECT_EQ(hooks.calls[2].item, popup->associatedItems[0]->areaItem);
    for (const auto& call : hooks.calls) EXPECT_EQ(call.hook, THook::ItemInfoClose);
    const auto measures = StoredMeasures(made.file.file);
    EXPECT_EQ(Transformations(*measures, QStringLiteral("associated")).size(), 1u);
    EXPECT_TRUE(Settle());
    Leave();
}

TEST_F(ItemInfo, AdditionalMeasureListsTheOptionsAndAPickAddsAnAssociatedPanel) {
    Made made = MakeFile();
    Open(made.file.file);
    TSubControllerItemInfo* popup = Show([&](TSubControllerItemInfoDTO& dto) {
        dto.areaItemHash = made.kitchen->AreaItemHashID();
        // The module name is given in the request because the additional measures come from the
        // module's classes. Lighting holds Lamp and Fixture, and the option offered for a lamp
        // here is the fixture.
        dto.areaIDs = {il::AreaID(made.file.areas[0])};
        dto.classModuleName = QStringLiteral("Lighting");
    });
    // One option (the LED troffer of the module's other class): the list shows.
    Tap(popup->Frame()->btnAdditionalMeasure);
    ASSERT_TRUE(popup->Frame()->layRecommendations->Visible());
    // The panels behind the list are disabled while it is open, so nothing in them can be edited
    // during the choice.
    EXPECT_FALSE(popup->Frame()->VertScrollBox1->Enabled());
    listview::TKOListView* list = popup->Frame()->lvItems;
    // A single option is still listed here and waits for a pick, whereas Recommend takes a single
    // option at once.
    ASSERT_EQ(list->Items().Count(), 1);
    const screentest::RowProbe row = screentest::ProbeRow(*list, 0);
    EXPECT_EQ(row.Text, QStringLiteral("LED troffer 2x4"));
    EXPECT_FALSE(row.Button(QStringLiteral("ButtonMiddleLeft")).Visible);
    EXPECT_FALSE(row.Button(QStringLiteral("ButtonRight")).Visible);
    EXPECT_EQ(row.Button(QStringLiteral("ButtonMiddleRight")).Text, QStringLiteral("Recommend"));
    Screenshot(QStringLiteral("ItemInfo_AdditionalMeasureList"));
    ASSERT_TRUE(clickRowButton(list, 0, QStringLiteral("ButtonMiddleRight")));
    EXPECT_TRUE(SettleList(list));
    EXPECT_FALSE(popup->Frame()->layRecommendations->Visible());
    EXPECT_TRUE(popup->Frame()->VertScrollBox1->Enabled());
    ASSERT_EQ(popup->associatedItems.size(), 1u);
    EXPECT_EQ(popup->associatedItems[0]->Item()->Name(), QStringLiteral("LED troffer 2x4"));
    // The existing panel stays as it was (only a replacement locks it).
    EXPECT_TRUE(popup->existingItem->layoutGeneratedContent->Enabled());
    EXPECT_TRUE(Settle());

    // Typing a word no option holds empties the list; Cancel closes it.
    Tap(popup->Frame()->btnAdditionalMeasure);
    TypeInto(popup->Frame()->edtSearch, QStringLiteral("zebra"));
    EXPECT_EQ(list->Items().Count(), 0);
    Tap(popup->Frame()->btnRecommendationCancel);
    EXPECT_FALSE(popup->Frame()->layRecommendations->Visible());

    Tap(popup->Frame()->btnDone);
    EXPECT_EQ(closes, 1);
    const auto measures = StoredMeasures(made.file.file);
    const auto associated = Transformations(*measures, QStringLiteral("associated"));
    // The list was opened twice, but only the pick counts. The visit that ended with Cancel must
    // not have added a transformation.
    ASSERT_EQ(associated.size(), 1u);
    EXPECT_EQ(associated[0]->filter->filterHash, made.kitchen->AreaItemHashID());
    EXPECT_EQ(ItemNameIn(associated[0]), QStringLiteral("LED troffer 2x4"));
    EXPECT_TRUE(Settle());
    Leave();
}

TEST_F(ItemInfo, RecommendationsRefuseWithAMessageWhenTheyCannotBeMade) {
    Made made = MakeFile();
    Open(made.file.file);
    const QString kitchen = il::AreaID(made.file.areas[0]);
    TSubControllerItemInfo* popup = ShowByHash(made.kitchen, {kitchen});

    // An incomplete item.
    hooks.isComplete = false;
    Tap(popup->Frame()->btnRecommend);
    EXPECT_EQ(
        dialogs.Records().back().text,
        QStringLiteral("The recommendation cannot be made. Please enter the missing data for the existing item."));
    Drain();
    hooks.isComplete = true;

    // A class the catalogue offers nothing for.
    made.kitchen->SetClassIdentifier(QStringLiteral("Pump"));
    Tap(popup->Frame()->btnRecommend);
    EXPECT_EQ(dialogs.Records().back().text, QStringLiteral("There are no recommendations for this item"));
    Drain();
    // Water maps Pump as its one class, so the module has no other class to offer something from.
    popup->dto.classModuleName = QStringLiteral("Water");
    Tap(popup->Frame()->btnAdditionalMeasure);
    EXPECT_EQ(dialogs.Records().back().text, QStringLiteral("There are no additional measures for this item"));
    Drain();
    made.kitchen->SetClassIdentifier(QStringLiteral("Lamp"));

    // The catalogue item has gone from its class file: nothing is added.
    QFile::remove(QDir(documents->Path()).filePath(QStringLiteral("TAVO/CSV/Lamp.csv")));
    Tap(popup->Frame()->btnRecommend);
    EXPECT_EQ(dialogs.Records().back().text, QStringLiteral("The catalogue item could not be found."));
    Drain();
    EXPECT_FALSE(popup->replacementItem);
    EXPECT_TRUE(Controller().measureEngine->GetMeasures()->items.IsEmpty());

    // The catalogue not loaded yet.
    il::MakeCatalogueUnavailable(*app);
    Tap(popup->Frame()->btnRecommend);
    EXPECT_EQ(dialogs.Records().back().text,
              QStringLiteral("AreaItem lookup list is not yet available. PLease try again later."));
    Drain();
    EXPECT_FALSE(popup->replacementItem);
    ASSERT_TRUE(il::LoadCatalogue(*app));

    Tap(popup->Frame()->btnDone);
    EXPECT_TRUE(Settle());
    Leave();
}

TEST_F(ItemInfo, FiveHundredMatchingEntriesList201Rows) {
    std::vector<il::CatalogueRow> rows = il::SmallCatalogue();
    // The number is padded to three digits, giving names from "LED lamp model 000" to "LED lamp
    // model 499". The padding is what makes the count of matches for 49 below predictable.
    for (int i = 0; i < 500; ++i)
        rows.push_back(
            {QStringLiteral("LED lamp model %1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("Lamp"), true});
    UseCatalogue(rows);
    Made made = MakeFile();
    Open(made.file.file);
    TSubControllerItemInfo* popup = ShowByHash(made.kitchen, {il::AreaID(made.file.areas[0])});
    Tap(popup->Frame()->btnRecommend);
    ASSERT_TRUE(popup->Frame()->layRecommendations->Visible());
    // More than 500 entries match, and the list stops at 201 rows.
    EXPECT_EQ(popup->Frame()->lvItems->Items().Count(), 201);
    // Two words: the rows holding both.
    TypeInto(popup->Frame()->edtSearch, QStringLiteral("model 49"));
    // All 15 matches have to appear although the list showed 201 rows before, so the search must
    // go over the full set of options and not just over the rows on display.
    ASSERT_EQ(popup->Frame()->lvItems->Items().Count(), 15);  // 049, 149, ... 449 and 490 to 499
    for (int i = 0; i < 15; ++i) {
        const QString text = screentest::ProbeRow(*popup->Frame()->lvItems, i).Text;
        EXPECT_TRUE(text.contains(QStringLiteral("model")) && text.contains(QStringLiteral("49")))
            << text.toStdString();
    }
    Tap(popup->Frame()->btnRecommendationCancel);
    Tap(popup->Frame()->btnDone);
    EXPECT_TRUE(Settle());
    Leave();
}

TEST_F(ItemInfo, AnOptionsRowShowsTheAreasRecommendationsAsPanels) {
    Made made = MakeFile();
    const QString kitchen = il::AreaID(made.file.areas[0]);
    const QString hash = made.kitchen->AreaItemHashID();
    il::EditMeasures(made.file.file, [&](TMeasures& measures, Proposals&) {
        Measure* m = NewMeasure(measures, QStringLiteral("M-1"), QStringLiteral("Collection"));
        il::Exchange(*m, QStringLiteral("T-1"), hash, QStringLiteral("LED retrofit"), {{kitchen}});
        // The accessory T-2 belongs to the exchange T-1, which is what brings it into the pop-up
        // as an associated item. Only its own target is read-only, so the lock seen later on its
        // panel comes from this transformation.
        TransformationV1* t =
            il::Accessory(*m, QStringLiteral("T-2"), QStringLiteral("T-1"), QStringLiteral("Sensor"), {{kitchen}});
        t->actionV1->targets.First()->isReadOnly = true;
    });
    il::Store(*app);
    Open(made.file.file);
    TMeasuresEngine& engine = *Controller().measureEngine;
    // The row handed to the pop-up lives inside these options, so they are kept to the end of the
    // test.
    const auto options = engine.CollectItemsAndReplacementOptionsForArea(kitchen, false, QString(), QString());
    const TAreaItemWithOptions* row = nullptr;
    for (const auto& item : options->itemsAndOptions)
        if (item->areaItem == made.kitchen) row = item.get();
    ASSERT_NE(row, nullptr);
    TSubControllerItemInfo* popup = Show([&](TSubControllerItemInfoDTO& dto) { dto.aiWithOptions = row; });
    EXPECT_TRUE(popup->isExtendedMode);
    ASSERT_TRUE(popup->replacementItem);
    EXPECT_EQ(popup->replacementItem->Item()->Name(), QStringLiteral("LED retrofit"));
    ASSERT_EQ(popup->associatedItems.size(), 1u);
    EXPECT_EQ(popup->associatedItems[0]->Item()->Name(), QStringLiteral("Sensor"));
    // The panels in order: the item, its replacement, the associated item.
    host->Flush();
    EXPECT_LT(popup->existingItem->layoutGeneratedContent->Position().y,
              popup->replacementItem->layoutGeneratedContent->Position().y);
    EXPECT_LT(popup->replacementItem->layoutGeneratedContent->Position().y,
              popup->associatedItems[0]->layoutGeneratedContent->Position().y);
    // The read-only first target locks the associated panel.
    EXPECT_FALSE(popup->associatedItems[0]->layoutGeneratedContent->Enabled());
    EXPECT_FALSE(popup->existingItem->layoutGeneratedContent->Enabled());
    // Scrolled to the end of the item's editors: the replacement and associated panels.
    popup->Frame()->VertScrollBox1->SetViewportPosition({0, 420});
    host->Flush();
    Screenshot(QStringLiteral("ItemInfo_OptionsRowPanels"));
    Tap(popup->Frame()->btnDone);
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(Settle());
    Leave();
}

TEST_F(ItemInfo, TheRecommendedInfoShowsTheNewItemOfAReplacement) {
    Made made = MakeFile();
    const QString kitchen = il::AreaID(made.file.areas[0]);
    il::EditMeasures(made.file.file, [&](TMeasures& measures, Proposals&) {
        Measure* m = NewMeasure(measures, QStringLiteral("M-1"), QStringLiteral("Collection"));
        il::Exchange(*m, QStringLiteral("T-1"), made.kitchen->AreaItemHashID(), QStringLiteral("LED retrofit"),
                     {{kitchen}});
    });
    il::Store(*app);
    Open(made.file.file);
    TMeasuresEngine& engine = *Controller().measureEngine;
    TransformationV1* t = engine.GetTransformation(QStringLiteral("M-1"), QStringLiteral("T-1"));
    ASSERT_NE(t, nullptr);
    auto popup = std::make_unique<TSubControllerRecommendedInfo>();
    // This pop-up receives the new item as the transformation's text, together with the IDs that
    // lead back to it, and not an object from the file.
    popup->dto.jsonString = t->actionV1->jsonObject;
    popup->dto.measureEngine = &engine;
    popup->dto.measureID = QStringLiteral("M-1");
    popup->dto.tranformationID = QStringLiteral("T-1");
    popup->dto.existingItem = made.kitchen;
    TSubControllerRecommendedInfo* raw = popup.get();
    // Starts as true, the opposite of what is expected, so the check for false can pass only if
    // the callback has really copied the value.
    bool hashChanged = true;
    raw->SetOnClose([&](rtl::TObject*) {
        ++closes;
        // The flag is read inside the callback, before the release is requested, while the pop-up
        // is certain to exist.
        hashChanged = raw->dto.isHashChanged;
        Controller().ReleasePopupDeferred();
    });
    Controller().tempSubControllerUsesARC = std::move(popup);
    raw->Present(&Screen());
    host->Flush();
    Screenshot(QStringLiteral("ItemInfo_RecommendedInfo"));
    Tap(raw->Frame()->btnDone);
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(hashChanged);
    EXPECT_TRUE(Settle());
    Leave();
}

// ---- how a user gets there ------------------------------------------------------------------

TEST_F(ItemInfo, AGenericItemAddedInTheAddItemsTabIsRenamedGivenAReplacementAndStored) {
    std::vector<il::CatalogueRow> rows = il::SmallCatalogue();
    // The small catalogue has one option for a lamp, which Recommend would take at once. A second
    // one makes the list appear, so that the test can pick from it.
    rows.push_back({QStringLiteral("LED lamp 2ft"), QStringLiteral("Lamp"), true});
    UseCatalogue(rows);
    // The items already in the file are specific, so the generic item in this test is the one the
    // user adds.
    Made made = MakeFile(false);
    OpenAddTab(made.file.file);
    TypeArea(QStringLiteral("Kitchen"));
    Search(QString());
    const int generic = LastSearchRow(QStringLiteral("Lamp (generic)"));
    ASSERT_GE(generic, 0);
    ASSERT_TRUE(TapSearchButton(generic));
    CountAndDone(QStringLiteral("3"));

    // The item info opens for the new generic item.
    TSubControllerItemInfo* popup = Held();
    ASSERT_NE(popup, nullptr);
    TIBF_AreaItem* added = popup->areaItemObject;
    ASSERT_NE(added, nullptr);
    // With the rule in force, the area's name is added to a generic item on its way into the list,
    // before the user has typed anything.
    EXPECT_EQ(added->Name(), QStringLiteral("Lamp (generic) in Kitchen"));
    EXPECT_TRUE(popup->existingItem->layoutGeneratedContent->Enabled());
    host->Flush();
    Screenshot(QStringLiteral("ItemInfo_1_GenericItem"));

    // The user names it in its generated editor.
    ui::Control* name = EditorOf(*popup->existingItem, QStringLiteral("Name"));
    ASSERT_NE(name, nullptr);
    TypeInto(name, QStringLiteral("Hall lamp"));
    EXPECT_EQ(added->Name(), QStringLiteral("Hall lamp"));

    // Recommend: two options, the list; the user picks the 2 ft lamp.
    Tap(popup->Frame()->btnRecommend);
    ASSERT_TRUE(popup->Frame()->layRecommendations->Visible());
    listview::TKOListView* list = popup->Frame()->lvItems;
    int pick = -1;
    // The row is searched by its text, so the test does not depend on the order in which the
    // options are listed. If it is missing, pick stays at -1 and the assertion stops the test.
    for (int i = 0; i < list->Items().Count(); ++i)
        if (screentest::ProbeRow(*list, i).Text == QStringLiteral("LED lamp 2ft")) pick = i;
    ASSERT_GE(pick, 0);
    Screenshot(QStringLiteral("ItemInfo_2_RecommendationList"));
    ASSERT_TRUE(clickRowButton(list, pick, QStringLiteral("ButtonMiddleRight")));
    EXPECT_TRUE(SettleList(list));
    ASSERT_TRUE(popup->replacementItem);
    EXPECT_TRUE(Settle());  // the scroll to the new panel

    // A note through the note dialog over the main form.
    Tap(popup->Frame()->layNotes->btnAddNote);
    TNoteDialog& dialog = popup->Notes()->Dialog();
    ASSERT_TRUE(dialog.IsOpen());
    TypeInto(dialog.FDialogMemo, QStringLiteral("Ballast hums"));
    host->Flush();
    Screenshot(QStringLiteral("ItemInfo_4_NoteDialog"));
    Tap(dialog.btnDialogDone);
    Drain();
    EXPECT_FALSE(dialog.IsOpen());
    EXPECT_EQ(popup->Frame()->layNotes->sgItemNotes->RowCount(), 1);
    host->Flush();
    Screenshot(QStringLiteral("ItemInfo_3_ExistingReplacementAndNote"));

    Tap(popup->Frame()->btnDone);
    EXPECT_TRUE(Settle());
    // Settling has run the deferred release, so the controller must be holding nothing now. From
    // here on the pop-up's pointer must not be used, while the added item belongs to the file and
    // can still be read.
    EXPECT_EQ(Held(), nullptr);

    // Stored: the name, the exchange for its count, on its new hash.
    app->ObjectManager()->Flush();
    EXPECT_EQ(added->Name(), QStringLiteral("Hall lamp"));
    const auto stored = StoredMeasures(made.file.file);
    const auto exchanges = Transformations(*stored, QStringLiteral("exchange"));
    ASSERT_EQ(exchanges.size(), 1u);
    EXPECT_EQ(ItemNameIn(exchanges[0]), QStringLiteral("LED lamp 2ft"));
    // The recommendation was made before Done, so its filter has to point at the hash the item has
    // after closing. With an outdated hash the exchange would no longer find its item.
    EXPECT_EQ(exchanges[0]->filter->filterHash, added->AreaItemHashID());
    // The target's count is the 3 typed when the item was added.
    EXPECT_EQ(exchanges[0]->actionV1->targets.First()->count, 3);
    TAreaItemNoteHelper notes;
    notes.FromJson(made.file.file->AreaItemNotes().ValueOrDefault());
    // The note was written before Done as well and has to be found under the item's final hash.
    const auto itemNotes = notes.GetTextNotesForHash(added->AreaItemHashID());
    ASSERT_EQ(itemNotes.size(), 1);
    EXPECT_EQ(itemNotes[0]->text, QStringLiteral("Ballast hums"));
    EXPECT_FALSE(app->CurrentFile() == nullptr);
    Leave();
}

}  // namespace
