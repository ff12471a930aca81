// The material list pop-up over the item list of an installation file whose stage
// lists additional materials, driven as a user does: ticks tapped in the grid, rows
// tapped to open the detail panel, quantities typed there, Ok and Done. What reaches
// the file's local state (the ticks) and history (the lost materials), the detail
// checks, numbers that do not read, a file without a local state row, and stored
// lists with null entries and stored texts that do not read.

#include "app/ApplicationObject.h"
#include "app/StyledButtons.h"
#include "casefile/FileStates.h"
#include "documents/HistoryDocuments.h"
#include "documents/InstallationDocuments.h"
#include "model/ProjectFile.h"
#include "model/Settings.h"
#include "platform/json/JsonBinding.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/TextControl.h"
#include "app/NavigationHeader.h"
#include "screens/items/ItemListView.h"
#include "screens/items/MaterialListPopup.h"
#include "tests/screens/items/support/PopupFixture.h"
#include "tests/support/LogCapture.h"

#include <functional>

namespace {

using View = TSubViewMaterialList;

// One material as MakeFile takes it. The name also yields the bin location and the article number,
// so it decides three cells of the row.
struct MaterialRow {
    const char* name;
    double quantity;
    const char* unit;
};

// The tests share one path: MakeFile stores a file and opens its item list, OpenList puts the
// pop-up over it, and StoredTicks and StoredLost read back what Done has written. MakeFile must
// come first, since the other helpers work on the file it leaves in made.
class MaterialListPopup : public itemlisttest::PopupFixture {
protected:
    void SetUp() override {
        PopupFixture::SetUp();
        StartSignedIn();
    }
    // An installation file whose stage lists the materials (none: no list at all);
    // "Tape" has a lost entry and "Screws" is ticked.
    void MakeFile(std::initializer_list<MaterialRow> materials, bool withState = true) {
        // The file is saved once before its texts are touched, because the configuration and
        // history edited below are read back from the stored file, changed as objects and written
        // again as text.
        testsupport::FileBuilder builder = files->File(QStringLiteral("Acme"));
        builder.Kind(5).Stage(1).Area(QStringLiteral("Kitchen"), 1);
        if (!withState) builder.WithoutFileState();
        made = builder.Save();
        std::unique_ptr<JSONModel_FileConfigItems> configuration =
            JSONModel_FileConfigItems::FromString(made.file->Configuration().ValueOrDefault(QString()));
        JSONModel_FileConfigItem* stage = configuration->GetEnsuredStage(configuration->GetLastStageID());
        // With no materials the stage gets no list object, and the lost entry and the tick are
        // left out as well. What the empty-grid test finds in the store after Done therefore does
        // not come from here.
        if (materials.size() > 0) {
            stage->additionalMaterials = std::make_unique<JSONModel_AdditionalMaterials>();
            for (const MaterialRow& row : materials) {
                auto* material = new JSONModel_AdditionalMaterial();
                material->name = QString::fromUtf8(row.name);
                material->quantity = row.quantity;
                material->funit = QString::fromUtf8(row.unit);
                // Bin location and article number are cut from the name so that the rows can be
                // told apart: "Wire nut" gives "B-Wi" and "SKU-W", "Screws" gives "B-Sc" and
                // "SKU-S". Changing these lengths breaks the rows spelled out in the tests.
                material->binLocation = QStringLiteral("B-") + material->name.left(2);
                material->sku = QStringLiteral("SKU-") + material->name.left(1);
                material->location = QStringLiteral("Van");
                stage->additionalMaterials->items.Add(material);
            }
            std::unique_ptr<JSONModel_FileHistoryItems> history =
                JSONModel_FileHistoryItems::FromString(made.file->History().ValueOrDefault(QString()));
            // Stage 1 is the number StoredLost filters on, so the two have to change together.
            JSONModel_FileHistoryItem* entry = history->GetEnsuredStage(1);
            entry->lostMaterial = std::make_unique<JSONModel_LostMaterials>();
            // The arguments after the name are the reason, the lost quantity 1 and the used
            // quantity 0.5. The entry is added whether or not "Tape" is among the materials: the
            // file that lists just "Cable" has it too, and the test on commas expects it to
            // survive Done.
            entry->lostMaterial->SetOrAddMaterial(QStringLiteral("Tape"), QStringLiteral("dropped"), 1, 0.5);
            made.file->SetHistory(JSONModel_FileHistoryItems::ToString(history.get()));
            // A file built without a local state has a null state here, so no tick can be stored
            // for it.
            if (made.state) {
                TMaterialCheckStates states;
                states.SetOrAddState(QStringLiteral("Screws"), true);
                made.state->SetInstallationCheckListState(json::ObjectToJsonString(&states));
            }
        }
        made.file->SetConfiguration(JSONModel_FileConfigItems::ToString(configuration.get()));
        // The changed texts are saved before the item list opens on the file.
        app->SaveAnchor();
        Open(made.file);
    }
    // Shows the pop-up for the made file. The file has to be set before Show, which takes over
    // ownership. The returned pointer is borrowed, and the tests also use it when the pop-up
    // refused to show.
    TSubControllerMaterialList* OpenList() {
        auto popup = std::make_unique<TSubControllerMaterialList>();
        popup->dto->currentFile = made.file;
        return Show<TSubControllerMaterialList>(std::move(popup));
    }
    // Gives the ten cells of a row in column order: tick, quantity, unit, name, bin location,
    // article number, location, lost quantity, lost reason, used quantity. Hidden columns are
    // included, so the reason can be checked although the grid does not show it.
    QStringList Row(TSubControllerMaterialList* popup, int row) const {
        QStringList cells;
        for (int col = 0; col <= View::scUsedQty; ++col) cells << popup->Frame()->sgItems->Cells(col, row);
        return cells;
    }
    // The stored lost entries as "name quantity reason used".
    QStringList StoredLost() const {
        // The history text is parsed anew on each call, so the result is what is stored and not
        // what the pop-up holds in its grid.
        std::unique_ptr<JSONModel_FileHistoryItems> history =
            JSONModel_FileHistoryItems::FromString(made.file->History().ValueOrDefault(QString()));
        QStringList lines;
        for (const JSONModel_FileHistoryItem* stage : history->stages) {
            if (stage->stageID != 1) continue;
            // A stage without a list object is told apart from one with an empty list. An empty
            // result means either an empty list or a history that has no stage 1.
            if (!stage->lostMaterial) return {QStringLiteral("<no list>")};
            // An empty reason leaves two spaces in a row and a quantity that was not given reads
            // -1, hence lines such as "Screws -1  -1".
            for (const JSONModel_LostMaterial* lost : stage->lostMaterial->items)
                lines << QStringLiteral("%1 %2 %3 %4").arg(lost->name).arg(lost->quantity).arg(lost->reason).arg(lost->usedQuantity);
        }
        return lines;
    }
    QString StoredTicks() const {
        // The state row is looked up from the file on each call, and a marker text stands in for a
        // missing row so that it cannot be mistaken for an empty tick list.
        TKOFileState* state = GetFileState(made.file);
        return state ? state->InstallationCheckListState().ValueOrDefault(QString()) : QStringLiteral("<no state>");
    }
    // Opens the row's detail panel, types the three editable facts and presses Ok.
    void Detail(TSubControllerMaterialList* popup, int row, const QString& used, const QString& reason, const QString& lost) {
        // The tap goes to the name column because one in the check column would tick the row
        // instead of opening the panel. The assertion here ends just this helper, not the calling
        // test, and Ok may refuse the input, so callers check for themselves whether the panel has
        // closed.
        TapCell(popup->Frame()->sgItems, View::scName, row);
        View& f = *popup->Frame();
        ASSERT_TRUE(f.rectDetail->Visible());
        TypeInto(f.EdtDetailQuantityUsed, used);
        TypeInto(f.EdtDetailReason, reason);
        TypeInto(f.EdtDetailLostQuantity, lost);
        Tap(f.btnCloseDetail);
    }

    // The stored file and its local state row. The state is null when MakeFile was told to leave
    // it out.
    testsupport::StoredFile made;
};

TEST_F(MaterialListPopup, AStageWithoutMaterialsShowsAnEmptyGridAndStoresEmptyLists) {
    MakeFile({});
    TSubControllerMaterialList* popup = OpenList();
    EXPECT_EQ(popup->Frame()->lblTitle->GetText(), QStringLiteral("Material List for Acme"));
    EXPECT_EQ(popup->Frame()->sgItems->RowCount(), 0);
    EXPECT_FALSE(popup->Frame()->lblMessage->Visible());
    TapOverlay(*popup);  // takes no taps
    EXPECT_EQ(closes, 0);
    Tap(popup->Frame()->btnDone);
    EXPECT_EQ(closes, 1);
    // Done writes a tick list even when there is nothing to tick, as MakeFile stored none for this
    // file.
    EXPECT_EQ(StoredTicks(), QStringLiteral("{\"items\":[]}"));
    EXPECT_EQ(StoredLost(), QStringList());
    EXPECT_TRUE(IsFileModified(made.file));
    EXPECT_TRUE(Settle());
}

TEST_F(MaterialListPopup, TicksAndLostMaterialsAreKeptByName) {
    // The three materials start in different conditions: "Wire nut" has neither tick nor lost
    // entry, "Tape" has a lost entry, and "Screws" is ticked.
    MakeFile({{"Wire nut", 2, "pc"}, {"Tape", 1, "roll"}, {"Screws", 10, "pc"}});
    TSubControllerMaterialList* popup = OpenList();
    View& f = *popup->Frame();
    ASSERT_EQ(f.sgItems->RowCount(), 3);
    EXPECT_EQ(Row(popup, 0), QStringList({"False", "2", "pc", "Wire nut", "B-Wi", "SKU-W", "Van", "", "", ""}));
    EXPECT_EQ(Row(popup, 1), QStringList({"False", "1", "roll", "Tape", "B-Ta", "SKU-T", "Van", "1", "dropped", "0.5"}));
    EXPECT_EQ(Row(popup, 2), QStringList({"True", "10", "pc", "Screws", "B-Sc", "SKU-S", "Van", "", "", ""}));
    EXPECT_FALSE(f.sgItems->Columns(View::scLostReason)->Visible());

    // A tap in the check column ticks; elsewhere it opens the detail panel.
    TapCell(f.sgItems, View::scCheck, 0);
    EXPECT_EQ(f.sgItems->Cells(View::scCheck, 0), QStringLiteral("True"));
    EXPECT_FALSE(f.rectDetail->Visible());
    TapCell(f.sgItems, View::scQty, 0);
    ASSERT_TRUE(f.rectDetail->Visible());
    EXPECT_EQ(f.edtDetailName->GetText(), QStringLiteral("Wire nut"));
    EXPECT_EQ(f.edtDetailQuantity->GetText(), QStringLiteral("2"));
    EXPECT_EQ(f.EdtDetailBinLocation->GetText(), QStringLiteral("B-Wi"));
    // The name cannot be changed: the tick and lost entry stay under the material's name.
    TypeInto(f.edtDetailName, QStringLiteral("Renamed"));
    EXPECT_EQ(f.edtDetailName->GetText(), QStringLiteral("Wire nut"));

    // The detail checks: used and lost above the quantity are refused, the panel stays.
    struct Check {
        const char* used;
        const char* lost;
        const char* message;
    };
    // The quantity is 2. Used 3 is refused. Used 1 passes but lost 2.5 is refused. Used 1 with
    // lost 1.7 is taken although they add up to 2.7, because each is compared with the quantity by
    // itself. A refusal leaves the panel open, so the next pass types into it without tapping the
    // row again.
    for (const Check& c : {Check{"3", "", "Quantity Used could not be higher than Quantity"},
                           Check{"1", "2.5", "Quantity Lost could not be higher than Quantity"},
                           Check{"1", "1.7", nullptr}}) {
        SCOPED_TRACE(c.lost);
        // The dialog texts pile up over the test, so a new message shows as one more than this
        // count.
        const int before = int(DialogTexts().size());
        TypeInto(f.EdtDetailQuantityUsed, QString::fromUtf8(c.used));
        TypeInto(f.EdtDetailReason, QStringLiteral("cut short"));
        TypeInto(f.EdtDetailLostQuantity, QString::fromUtf8(c.lost));
        if (!c.message) Screenshot(QStringLiteral("ItemMaterialListDetail"));
        Tap(f.btnCloseDetail);
        if (c.message) {
            ASSERT_EQ(DialogTexts().size(), before + 1);
            EXPECT_EQ(DialogTexts().last(), QString::fromUtf8(c.message));
            EXPECT_TRUE(f.rectDetail->Visible());
            EXPECT_TRUE(Drain());
        } else {
            EXPECT_EQ(DialogTexts().size(), before);
            EXPECT_FALSE(f.rectDetail->Visible());
        }
    }
    // Ok has moved the accepted values into the row: lost 1.7, the reason and used 1. The tick set
    // earlier is untouched by the panel.
    EXPECT_EQ(Row(popup, 0), QStringList({"True", "2", "pc", "Wire nut", "B-Wi", "SKU-W", "Van", "1.7", "cut short", "1"}));
    // Clearing the lost quantity of Tape keeps its reason and used quantity.
    Detail(popup, 1, QStringLiteral("0.5"), QStringLiteral("dropped"), QString());
    EXPECT_FALSE(f.rectDetail->Visible());
    Screenshot(QStringLiteral("ItemMaterialListPopup"));
    // Done turns an empty quantity cell into -1. Tape's cleared lost quantity is stored as -1
    // beside its used 0.5, and Screws, where nothing was typed, gets -1 for both quantities and an
    // empty reason.
    Tap(f.btnDone);
    EXPECT_EQ(closes, 1);
    // Entries already stored keep their place and the others follow in row order: Screws was there
    // before, then come Wire nut and Tape. An unticked row is written too, with false. The text is
    // compared as a whole, so the order of entries and keys matters.
    EXPECT_EQ(StoredTicks(), QStringLiteral("{\"items\":[{\"isChecked\":true,\"materialName\":\"Screws\"},"
                                            "{\"isChecked\":true,\"materialName\":\"Wire nut\"},"
                                            "{\"isChecked\":false,\"materialName\":\"Tape\"}]}"));
    // Tape's entry keeps its id; a material without an entry gets one of "not given".
    EXPECT_EQ(StoredLost(), QStringList({"Tape -1 dropped 0.5", "Wire nut 1.7 cut short 1", "Screws -1  -1"}));
    EXPECT_TRUE(Settle());
}

// Malformed numbers such as "1..5" pass the panel's Ok and are caught by Done, unlike a number
// with a comma, which Ok itself refuses.
TEST_F(MaterialListPopup, ANumberThatDoesNotReadNamesTheMaterialAndStoresNothing) {
    struct Case {
        const char* used;
        const char* lost;
        const char* field;
    };
    MakeFile({{"Wire nut", 2, "pc"}, {"Tape", 1, "roll"}});
    // Both passes work on the same file, so one snapshot serves for both: the first refusal must
    // leave the store as it was for the second.
    const QString ticks = StoredTicks();
    const QStringList lost = StoredLost();
    for (const Case& c : {Case{"1", "1..5", "Lost Qty"}, Case{"0.2.1", "1", "Used Qty"}}) {
        SCOPED_TRACE(c.field);
        TSubControllerMaterialList* popup = OpenList();
        // The row is ticked as well, so that a refused Done is seen to hold back the valid tick
        // together with the bad number.
        TapCell(popup->Frame()->sgItems, View::scCheck, 0);
        Detail(popup, 0, QString::fromUtf8(c.used), QStringLiteral("bent"), QString::fromUtf8(c.lost));
        ASSERT_FALSE(popup->Frame()->rectDetail->Visible());
        const int before = int(DialogTexts().size());
        Tap(popup->Frame()->btnDone);
        EXPECT_EQ(closes, 0);
        ASSERT_EQ(DialogTexts().size(), before + 1);
        EXPECT_EQ(DialogTexts().last(),
                  QStringLiteral("The value for %1 is not a valid number. Valid numbers are for example \"1\", \"1.7\". "
                                 "Please correct the number for Wire nut")
                      .arg(QString::fromUtf8(c.field)));
        // Done must be usable again after the message, so that the number can be corrected and
        // stored.
        EXPECT_TRUE(popup->Frame()->btnDone->Enabled());
        EXPECT_EQ(StoredTicks(), ticks);
        EXPECT_EQ(StoredLost(), lost);
        EXPECT_TRUE(Drain());
        // A refused Done leaves the pop-up open, so it is released here before the next pass opens
        // its own. This does not count as a close: the second pass still expects zero.
        Controller().ReleasePopupDeferred();
        EXPECT_TRUE(Settle());
    }
}

TEST_F(MaterialListPopup, WithoutALocalStateTheTicksWorkButAreNotKept) {
    MakeFile({{"Wire nut", 2, "pc"}, {"Tape", 1, "roll"}}, false);
    TSubControllerMaterialList* popup = OpenList();
    View& f = *popup->Frame();
    EXPECT_FALSE(popup->KeepsTicks());
    ASSERT_TRUE(f.lblMessage->Visible());
    EXPECT_EQ(f.lblMessage->GetText(), TSubControllerMaterialList::kTicksNotKept);
    TapCell(f.sgItems, View::scCheck, 1);
    EXPECT_EQ(f.sgItems->Cells(View::scCheck, 1), QStringLiteral("True"));
    Screenshot(QStringLiteral("ItemMaterialListWithoutState"));
    Tap(f.btnDone);
    EXPECT_EQ(closes, 1);
    // Done does not create the missing state row, yet the lost materials below are stored in the
    // history as usual.
    EXPECT_EQ(StoredTicks(), QStringLiteral("<no state>"));
    EXPECT_EQ(StoredLost(), QStringList({"Tape 1 dropped 0.5", "Wire nut -1  -1"}));
    EXPECT_TRUE(Settle());
}

// Null entries of the stored lists (a downloaded configuration with
// "additionalMaterials":{"items":[{...},null]}, the lost materials, the ticks) are
// passed over, logged; a stored text that does not read stops the pop-up before it
// shows: the error is said, nothing stays over the screen, nothing is written, and
// the screen's back button still leaves it.
TEST_F(MaterialListPopup, NullEntriesAreSkippedAndTextsThatDoNotReadAreReported) {
    // One kind of damage and its expected outcome. An empty log line means that the log is not
    // checked; it must not be null, because its first character is read.
    struct Case {
        const char* name;
        std::function<void(TIBF_File*, TKOFileState*)> damage;
        bool opens;
        const char* logLine;
    };
    // Inserts a text right behind the first place where the marker occurs. A text without the
    // marker comes back unchanged, so the markers have to match the stored JSON exactly, without
    // spaces.
    const auto inserted = [](const QString& text, const QString& at, const QString& what) {
        QString changed = text;
        const qsizetype index = changed.indexOf(at);
        if (index >= 0) changed.insert(index + at.size(), what);
        return changed;
    };
    const Case cases[] = {
        {"a null material after the others",
         [&](TIBF_File* file, TKOFileState*) {
             // The first match belongs to Screws, so the null lands between Screws and Tape.
             // Finding Tape in the grid afterwards shows that reading goes on past the null.
             file->SetConfiguration(inserted(file->Configuration().ValueOrDefault(QString()),
                                             QStringLiteral("\"location\":\"Van\"}"), QStringLiteral(",null")));
         },
         true, "Material list: additional materials of the file: a null entry is skipped"},
        {"a null lost material",
         [&](TIBF_File* file, TKOFileState*) {
             file->SetHistory(inserted(file->History().ValueOrDefault(QString()), QStringLiteral("\"lostMaterial\":{\"items\":["),
                                       QStringLiteral("null,")));
         },
         true, ""},
        {"a null tick",
         [&](TIBF_File*, TKOFileState* state) {
             // The state can be used without a check because the loop makes its files with a local
             // state. The null comes before the tick of Screws, which must still be found.
             state->SetInstallationCheckListState(inserted(state->InstallationCheckListState().ValueOrDefault(QString()),
                                                           QStringLiteral("{\"items\":["), QStringLiteral("null,")));
         },
         true, ""},
        {"a history that does not read",
         [](TIBF_File* file, TKOFileState*) { file->SetHistory(QStringLiteral("{\"stages\":[")); }, false, ""},
        {"ticks that do not read",
         [](TIBF_File*, TKOFileState* state) { state->SetInstallationCheckListState(QStringLiteral("{\"items\":7}")); },
         false, ""},
        {"a configuration that does not read",
         [](TIBF_File* file, TKOFileState*) { file->SetConfiguration(QStringLiteral("[1,")); }, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh capture for each pass keeps the lines of an earlier case from satisfying this
        // one.
        testsupport::LogCapture log;
        closes = 0;
        MakeFile({{"Screws", 10, "pc"}, {"Tape", 1, "roll"}});
        // The whole configuration is kept before the damage, to be put back before the item list
        // is left.
        const QString configuration = made.file->Configuration().ValueOrDefault(QString());
        // The damage is done after MakeFile has opened the item list, so the list loads readable
        // texts and the pop-up is the first to meet the broken ones.
        c.damage(made.file, made.state);
        app->SaveAnchor();
        // History and ticks are noted after the damage: a pop-up that refuses to open must leave
        // even the broken texts exactly as they are.
        const QString history = made.file->History().ValueOrDefault(QString());
        const QString ticks = StoredTicks();
        const int children = int(Screen().Controls().size());
        const size_t shown = dialogs.Records().size();
        TSubControllerMaterialList* popup = OpenList();
        if (c.opens) {
            ASSERT_TRUE(popup->IsPresented());
            if (*c.logLine) {
                EXPECT_FALSE(log.LinesWith(QString::fromLatin1(c.logLine)).isEmpty());
            }
            View& f = *popup->Frame();
            ASSERT_EQ(f.sgItems->RowCount(), 2);
            EXPECT_EQ(Row(popup, 0), QStringList({"True", "10", "pc", "Screws", "B-Sc", "SKU-S", "Van", "", "", ""}));
            EXPECT_EQ(Row(popup, 1), QStringList({"False", "1", "roll", "Tape", "B-Ta", "SKU-T", "Van", "1", "dropped", "0.5"}));
            // Screws is ticked from the start, so this tap makes both stored ticks true.
            TapCell(f.sgItems, View::scCheck, 1);
            Tap(f.btnDone);
            EXPECT_EQ(closes, 1);
            // The ticks are parsed instead of compared as text, which leaves open whether a null
            // entry is still in the stored list.
            std::unique_ptr<TMaterialCheckStates> stored =
                json::JsonToObject<TMaterialCheckStates>(QStringView(StoredTicks()));
            ASSERT_NE(stored, nullptr);
            EXPECT_TRUE(stored->GetOrAddState(QStringLiteral("Tape")));
            EXPECT_TRUE(stored->GetOrAddState(QStringLiteral("Screws")));
        } else {
            EXPECT_FALSE(popup->IsPresented());
            // The count was taken before opening, so a pop-up or overlay left behind on the screen
            // would show as an extra control.
            EXPECT_EQ(int(Screen().Controls().size()), children);
            ASSERT_EQ(dialogs.Records().size(), shown + 1);
            EXPECT_EQ(dialogs.Records().back().type, ui::MsgDlgType::Error);
            // A pop-up that never showed still reports its closing, once.
            EXPECT_EQ(closes, 1);
            EXPECT_EQ(made.file->History().ValueOrDefault(QString()), history);
            EXPECT_EQ(StoredTicks(), ticks);
        }
        EXPECT_TRUE(Drain());
        EXPECT_TRUE(Settle());
        EXPECT_EQ(Held(), nullptr);
        // Leaving the item list stamps the file, which reads its history and
        // configuration: that is the item list's, so they are whole again.
        made.file->SetConfiguration(configuration);
        // The history is emptied after a refusal because one of these cases has broken it. Where
        // the pop-up opened, the history still reads and is kept. Damaged ticks are not repaired,
        // so leaving the list has to work with them.
        if (!c.opens) made.file->SetHistory(QString());
        Tap(Screen().NavigationHeader1->btnLeft);
        EXPECT_TRUE(Settle());
        EXPECT_EQ(Current(), TViewEnum::Home) << log.Lines().join(QLatin1Char('\n')).toStdString();
    }
}

// A used quantity written with a comma stays in the field and is refused by Ok,
// naming the field and the way to write it; the row and the store keep what they
// had. Written with a point it goes into the row and Done stores it.
TEST_F(MaterialListPopup, AQuantityWrittenWithACommaIsRefusedByName) {
    // The quantity of 2000 lies above the values typed below, so the check against the quantity
    // cannot fire and a refusal can only be about the comma.
    MakeFile({{"Cable", 2000, "m"}});
    TSubControllerMaterialList* popup = OpenList();
    View& f = *popup->Frame();
    const QStringList storedBefore = StoredLost();
    // The suggested spelling depends on the text: in "17,5" the comma becomes the point, giving
    // 17.5, while "1,612.50" already has a point, so its comma is dropped, giving 1612.50.
    const struct {
        const char* typed;
        const char* refusal;  // null: taken
    } cases[] = {
        {"17,5", "Quantity Used: \"17,5\" is not a number; decimals are written with a point (17.5)"},
        {"1,612.50", "Quantity Used: \"1,612.50\" is not a number; decimals are written with a point (1612.50)"},
        {"17.5", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const int before = int(DialogTexts().size());
        TapCell(f.sgItems, View::scName, 0);
        ASSERT_TRUE(f.rectDetail->Visible());
        TypeInto(f.EdtDetailQuantityUsed, QString::fromLatin1(c.typed));
        // The field keeps the comma as typed; it is neither filtered out nor converted before Ok
        // is pressed.
        EXPECT_EQ(f.EdtDetailQuantityUsed->GetText(), QString::fromLatin1(c.typed));
        Tap(f.btnCloseDetail);
        if (c.refusal) {
            EXPECT_EQ(DialogTexts().mid(before), QStringList{QString::fromLatin1(c.refusal)});
            EXPECT_TRUE(f.rectDetail->Visible());
            EXPECT_EQ(f.sgItems->Cells(View::scUsedQty, 0), QString());
            if (QByteArray(c.typed) == "17,5") Screenshot(QStringLiteral("ItemMaterialQuantityWithACommaRefused"));
            // An empty used quantity is accepted, so clearing the field lets Ok close the panel
            // and the next pass can open it from the row again.
            TypeInto(f.EdtDetailQuantityUsed, QString());
            Tap(f.btnCloseDetail);
        } else {
            EXPECT_EQ(DialogTexts().mid(before), QStringList());
            EXPECT_FALSE(f.rectDetail->Visible());
            EXPECT_EQ(f.sgItems->Cells(View::scUsedQty, 0), QStringLiteral("17.5"));
        }
        // This holds for the accepted 17.5 as well: Ok changes just the row, and the history waits
        // for Done.
        EXPECT_EQ(StoredLost(), storedBefore);
    }
    Tap(f.btnDone);
    EXPECT_TRUE(Settle());
    // The earlier Tape entry stays first and Cable is added behind it, with -1 for the lost
    // quantity that was not given, an empty reason and the used 17.5.
    EXPECT_EQ(StoredLost(), storedBefore + QStringList{QStringLiteral("Cable -1  17.5")});
}

}  // namespace
