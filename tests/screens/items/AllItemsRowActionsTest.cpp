// The row buttons and "More..." menus of the all-items tab, tapped through the window:
// the menus of each rendering, the removal of an item from every area where it occurs
// and of a recommendation (with the read-only refusals and what a cancel leaves), an
// area removed through the screen's own box, the multiplicity, the operating schedule
// of all copies, the pop-ups the rows open with what they are given, rows hidden by
// the check box, and a user's way through removing an area and completing a
// checklist row, read back from the store.

#include "app/ApplicationObject.h"
#include "app/StyledButtons.h"
#include "casefile/StageHelpers.h"
#include "controls/listview/ListView.h"
#include "controls/listview/MultiDetailObjects.h"
#include "documents/DynamicUIConfiguration.h"
#include "documents/MeasuresAndProposals.h"
#include "engine/proposal/MeasuresEngine.h"
#include "model/FileInfo.h"
#include "model/ProgramLibrary.h"
#include "model/ProjectFile.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Memo.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TabControl.h"
#include "platform/ui/TextControl.h"
#include "screens/frames/AreaItemPhotos.h"
#include "screens/frames/ItemCount.h"
#include "screens/frames/MoreMenuEntry.h"
#include "screens/frames/SearchHeader.h"
#include "screens/items/AreaInfoPopup.h"
#include "screens/items/AreasOfItemPopup.h"
#include "screens/items/DetailViewEditorAdapter.h"
#include "screens/items/DetailViewLayoutGenerator.h"
#include "screens/items/DefaultViewController.h"
#include "screens/items/ItemInfoPopup.h"
#include "screens/items/ItemListController.h"
#include "screens/items/ItemListView.h"
#include "screens/items/OperatingSchedulePopup.h"
#include "screens/items/RecommendedInfoPopup.h"
#include "tests/screens/items/support/ChecklistFixture.h"
#include "tests/screens/items/support/ItemListFiles.h"

#include <QDir>
#include <sqlite3.h>

#include <algorithm>
#include <ostream>

using screentest::RowProbe;
namespace il = itemlisttest;

// Named, as the unity build compiles the folder's tests together.
namespace allitemsrowactionstest {

// The button slots are shared by the renderings but do different things in them: the middle left
// one opens the add-items tab on an area row and the list of areas on an item or recommendation
// row. The left one is used here for an area's multiplicity.
const QString kLeft = QStringLiteral("ButtonLeft");
const QString kItems = QStringLiteral("ButtonMiddleLeft");
const QString kMore = QStringLiteral("ButtonMiddleRight");
const QString kDeleteItem = QStringLiteral("Do you want to delete this Item?");

// Stands for a combination of the three switches above the list; Show does the translation.
// WithOptions means that existing and recommended are both on, which lists an item together with
// its options.
enum class Rendering { Areas, Existing, Recommended, WithOptions };

// The tests build a file with MakeFile, open it, pick a rendering with Show and then work the rows
// by their text through TapRowButton, TapEntry and Choose. Results are read at three depths:
// Targets asks the screen's engine, StoredTargets the measures text in the file, and Stored the
// database itself. StartWithMappings comes first in each test, before a file is made.
class AllItemsRowActions : public il::ChecklistFixture {
protected:
    // Kitchen (T8 lamp x4, Exit sign), Office x3 (T8 lamp x2), Hall (T8 lamp x1); the
    // lamps replaced everywhere by an LED lamp kit with a socket in the kitchen, an
    // occupancy sensor added in the office, the exit sign replaced in the kitchen.
    struct Made {
        // The pointers below refer to the items of this file, and the tests compare them with what
        // the screen hands to its popups.
        testsupport::StoredFile file;
        QString kitchen, office, hall;
        std::vector<TIBF_AreaItem*> lamps;  // kitchen, office, hall
        TIBF_AreaItem* exitSign = nullptr;
    };
    Made MakeFile(int kind = 0, const std::function<void(testsupport::FileBuilder&)>& more = {},
                  bool readOnlyLampMeasure = false) {
        // The program is set to use recommendations before the file refers to it.
        testsupport::ProgramSwitches switches;
        switches.UsesRecommendations = true;
        TIBF_Program* program = files->AddProgram(QStringLiteral("Program"), {}, switches);
        testsupport::FileBuilder builder = files->File(QStringLiteral("Acme Bakery"));
        builder.Kind(kind)
            .Program(program)
            .Stage(1)
            .Area(QStringLiteral("Kitchen"), 2)
            .Area(QStringLiteral("Office"), 1, 3)
            .Area(QStringLiteral("Hall"), 1);
        // Runs after the three areas and before Save, so whatever it adds comes last: a fourth
        // area is areas[3] and its items start at items[4]. The indexes used below stay valid
        // whatever is added.
        if (more) more(builder);
        Made made;
        made.file = builder.Save();
        // The items are numbered through the areas in order: 0 and 1 in the kitchen, 2 in the
        // office, 3 in the hall. The three lamps share name and hash, which makes them one row of
        // the list; the exit sign has a hash of its own.
        il::SetItem(made.file.items[0], QStringLiteral("T8 lamp"), QStringLiteral("H-T8"), 4);
        il::SetItem(made.file.items[1], QStringLiteral("Exit sign"), QStringLiteral("H-EXIT"), 1);
        il::SetItem(made.file.items[2], QStringLiteral("T8 lamp"), QStringLiteral("H-T8"), 2);
        il::SetItem(made.file.items[3], QStringLiteral("T8 lamp"), QStringLiteral("H-T8"), 1);
        made.lamps = {made.file.items[0], made.file.items[2], made.file.items[3]};
        made.exitSign = made.file.items[1];
        made.kitchen = il::AreaID(made.file.areas[0]);
        made.office = il::AreaID(made.file.areas[1]);
        made.hall = il::AreaID(made.file.areas[2]);
        il::EditMeasures(made.file.file, [&](TMeasures& measures, Proposals&) {
            Measure* m = NewMeasure(measures, QStringLiteral("M-1"), QStringLiteral("Collection"));
            TransformationV1* kit = il::Exchange(*m, QStringLiteral("T-1"), QStringLiteral("H-T8"),
                                                 QStringLiteral("LED lamp kit"),
                                                 {{made.kitchen, 4}, {made.office, 2}, {made.hall, 1}});
            // One read-only target, the kitchen's, is enough for the refusal tests; the targets in
            // the office and the hall stay writable.
            if (readOnlyLampMeasure) kit->actionV1->targets[0]->isReadOnly = true;
            // The socket hangs on T-1 and has a target in the kitchen only, so removing the lamps
            // must reach an accessory besides the replacement itself.
            il::Accessory(*m, QStringLiteral("T-3"), QStringLiteral("T-1"), QStringLiteral("Lamp socket"),
                          {{made.kitchen, 4}});
            // The sensor replaces nothing. It shares measure and office with the lamps, so it
            // shows whether a removal takes more than what belongs to the lamps.
            il::Add(*m, QStringLiteral("T-5"), QStringLiteral("Occupancy sensor"), {{made.office, 1}});
            // A measure of its own for the exit sign, so that a removal of the lamps can be seen
            // to leave other measures alone.
            Measure* exits = NewMeasure(measures, QStringLiteral("M-2"), QStringLiteral("Collection"));
            il::Exchange(*exits, QStringLiteral("T-9"), QStringLiteral("H-EXIT"), QStringLiteral("LED exit sign"),
                         {{made.kitchen, 1}});
        });
        // Must come last, when items and measures are complete. Tests that change the file after
        // MakeFile store it again before opening it.
        il::Store(*app);
        return made;
    }

    TListViewDisplay& S() const { return Screen(); }
    TControllerListViewDisplay& C() const { return Controller(); }

    // Brings the switches to the wanted state whatever was shown before. A tap toggles a switch,
    // so only those that differ are tapped; calling it with the rendering already shown does
    // nothing to the list.
    void Show(Rendering rendering) {
        TListViewDisplay& s = S();
        const bool area = rendering == Rendering::Areas;
        const bool existing = rendering == Rendering::Existing || rendering == Rendering::WithOptions;
        const bool recommended = rendering == Rendering::Recommended || rendering == Rendering::WithOptions;
        if (s.swAllShowArea->IsChecked() != area) Tap(s.swAllShowArea);
        // In the areas rendering the other two switches are left as they are. They are compared
        // again when a later call leaves the areas.
        if (area) return;
        if (s.swAllShowExisting->IsChecked() != existing) Tap(s.swAllShowExisting);
        if (s.swAllShowRecommended->IsChecked() != recommended) Tap(s.swAllShowRecommended);
    }
    // Gives the first row with the text, or -1. The row's text is trimmed because associated rows
    // are indented, as in "      Lamp socket". Of two rows with the same text it cannot reach the
    // second; such a test has to click by index.
    int RowOf(const QString& text) const {
        const QStringList texts = RowTexts();
        for (int i = 0; i < texts.size(); ++i)
            if (texts[i].trimmed() == text) return i;
        return -1;
    }
    ::testing::AssertionResult TapRowButton(const QString& rowText, const QString& button) {
        // The row is looked up anew at each tap, as the list may have been filtered or rebuilt
        // since the last one. A missing row is a failure naming the text and not a click on row
        // -1.
        const int row = RowOf(rowText);
        if (row < 0) return ::testing::AssertionFailure() << "no row " << rowText.toStdString();
        ::testing::AssertionResult tapped = clickRowButton(AllItems(), row, button);
        if (!tapped) return tapped;
        if (!SettleList(AllItems())) return ::testing::AssertionFailure() << "the list did not settle";
        return ::testing::AssertionSuccess();
    }

    // The menu shown: "icon title" per entry ("-" for a hidden icon), in order.
    std::vector<TfrmMoreMenuEntry*> MenuFrames() const {
        // The layout may hold other controls as well; the cast keeps the menu entries only. The
        // frames belong to the layout, so the pointers hold only as long as the menu is not
        // rebuilt.
        std::vector<TfrmMoreMenuEntry*> frames;
        for (ui::Control* child : S().layMoreMenuItems->Controls())
            if (auto* entry = dynamic_cast<TfrmMoreMenuEntry*>(child)) frames.push_back(entry);
        return frames;
    }
    // The icon is given as the letter its label holds, so the schedule entry reads "D 4-Change
    // Operating Schedule...". TapEntry compares titles alone and wants the same entry without the
    // leading "D ".
    QStringList Menu() const {
        QStringList entries;
        for (TfrmMoreMenuEntry* entry : MenuFrames())
            entries << (entry->lblIcon->Visible() ? entry->lblIcon->GetText() : QStringLiteral("-")) + u' ' +
                           entry->lblTitle->GetText();
        return entries;
    }
    bool MenuOpen() const { return S().rectMoreMenu->Visible(); }
    // A tap on the grey layer beside the menu closes it on the screen's next tick.
    void TapMenuLayer() {
        // The point lies 20 in from the upper right corner of the layer, away from the menu. The
        // menu does not close within the tap, so Settle has to run before anyone asks MenuOpen.
        const ui::RectF layer = S().rectMoreMenu->AbsoluteRect();
        TapAt(QPointF(layer.right - 20, layer.top + 20));
        EXPECT_TRUE(Settle());
    }
    ::testing::AssertionResult TapEntry(const QString& title) {
        // The title must match exactly, including a prefix such as "4-". When there is no such
        // entry, the failure lists the menu as it was, which usually tells a wrong rendering from
        // a wrong title.
        for (TfrmMoreMenuEntry* entry : MenuFrames()) {
            if (entry->lblTitle->GetText() != title) continue;
            Tap(entry->rectBackground);
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "no menu entry " << title.toStdString() << " in "
                                             << Menu().join(QStringLiteral(", ")).toStdString();
    }
    // The menu of a row, then one of its entries.
    ::testing::AssertionResult Choose(const QString& rowText, const QString& entry) {
        ::testing::AssertionResult opened = TapRowButton(rowText, kMore);
        if (!opened) return opened;
        return TapEntry(entry);
    }

    // Whether the item still belongs to the file's stage (not removed).
    bool Present(const TIBF_AreaItem* item) const {
        // A removed item stays in the file as an object, so the pointer remains usable and the
        // question is whether it counts in the file's type and stage.
        const TIBF_File* file = app->CurrentFile();
        return IsAreaItemInStage(item, file->FileType(), GetFileStageID(file));
    }
    // The targets of a transformation of the screen's engine, "area=deleted?" each.
    QStringList Targets(const QString& measureID, const QString& transformationID) const {
        // Reads the engine the screen works with, which may be ahead of the file. A missing
        // measure gives "no measure", while a missing transformation gives an empty list, so the
        // two cannot be mistaken for each other.
        QStringList out;
        const Measure* measure = C().measureEngine->GetMeasure(measureID);
        if (!measure) return {QStringLiteral("no measure")};
        for (const TransformationV1* t : measure->transformations) {
            // Entries without an action have no targets to list and are passed over, as are empty
            // slots.
            if (!t || t->id != transformationID || !t->actionV1) continue;
            for (const AreaTarget* target : t->actionV1->targets)
                out << target->areaCompareID + (target->isDeleted ? QStringLiteral("=deleted") : QString());
        }
        return out;
    }
    // What the file's measures text holds (as written into the file).
    QStringList StoredTargets(const QString& measureID, const QString& transformationID) const {
        // A fresh engine reads the measures from the file, so a change made in the screen's engine
        // but not written back does not show here. A missing measure gives an empty list, unlike
        // in Targets.
        TMeasuresEngine engine;
        engine.SetFile(app->CurrentFile());
        QStringList out;
        if (const Measure* measure = engine.GetMeasure(measureID))
            for (const TransformationV1* t : measure->transformations)
                if (t && t->id == transformationID && t->actionV1)
                    for (const AreaTarget* target : t->actionV1->targets)
                        out << target->areaCompareID + (target->isDeleted ? QStringLiteral("=deleted") : QString());
        return out;
    }

    // The first value of a query on the store's file (read past the object manager).
    QString Stored(const QString& sql) const {
        // Opens the database a second time and read-only, so the answer does not depend on the
        // objects in memory and the query cannot change the store.
        const QString path = QDir(documents->Path()).filePath(QStringLiteral("TAVO/KelvaneOne.sdb"));
        sqlite3* db = nullptr;
        // The value stays "<no row>" when the file cannot be opened or the query finds nothing. An
        // SQL error comes back as its message in angle brackets and a NULL as "<null>", so a
        // failed comparison prints its own reason.
        QString value = QStringLiteral("<no row>");
        if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* read = nullptr;
            if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &read, nullptr) != SQLITE_OK)
                value = QStringLiteral("<%1>").arg(QString::fromUtf8(sqlite3_errmsg(db)));
            else if (sqlite3_step(read) == SQLITE_ROW)
                value = sqlite3_column_type(read, 0) == SQLITE_NULL
                            ? QStringLiteral("<null>")
                            : QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(read, 0)));
            // The text is copied into the QString before this, since SQLite's column text is gone
            // with the statement. After a failed prepare the statement is null, which
            // sqlite3_finalize accepts.
            sqlite3_finalize(read);
        }
        // Stands outside the check because SQLite usually hands out a handle even when opening
        // fails, and that handle has to be closed too.
        sqlite3_close(db);
        return value;
    }
};

// ---- the menus -------------------------------------------------------------------------------------

struct MenuCase {
    // Becomes the test's name, so two cases must still differ once the other characters are
    // replaced by underscores.
    const char* what;
    Rendering rendering;
    const char* row;
    // Hides the schedule entry through the program's configuration. It matters for existing items
    // only; the other cases set it without a difference in their entries.
    bool scheduleHidden;
    // As Menu gives them, the caption first. The schedule entry is numbered "4-" in the existing
    // rendering and "2-" with options, because the menu with options lacks Remove and Photos.
    QStringList entries;
};

class AllItemsMenus : public AllItemsRowActions, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(AllItemsMenus, EachRenderingOffersItsEntriesInOrder) {
    const MenuCase& c = GetParam();
    StartWithMappings();
    // The configuration has to be in the file before it is saved and opened, hence the hook of
    // MakeFile.
    Made made = MakeFile(0, [&](testsupport::FileBuilder& b) {
        b.DynamicUI([&](JSONDynamicUIConfiguration& ui) {
            ui.isMenuItemRecommendedChangeOperatingScheduleHidden = c.scheduleHidden;
        });
    });
    Open(made.file.file);
    Show(c.rendering);
    ASSERT_TRUE(TapRowButton(QString::fromUtf8(c.row), kMore));
    EXPECT_TRUE(MenuOpen());
    EXPECT_EQ(Menu(), c.entries);
    // A tap on the grey layer closes the menu.
    TapMenuLayer();
    EXPECT_FALSE(MenuOpen());
    EXPECT_TRUE(MenuFrames().empty());
    Leave();
}

INSTANTIATE_TEST_SUITE_P(
    Renderings, AllItemsMenus,
    ::testing::Values(
        MenuCase{"area", Rendering::Areas, "Office", false,
                 {QStringLiteral("- Office"), QStringLiteral("q Area Info"), QStringLiteral("$ Remove")}},
        MenuCase{"existing", Rendering::Existing, "T8 lamp", false,
                 {QStringLiteral("- T8 lamp"), QStringLiteral("q Item Info"), QStringLiteral("$ Remove"),
                  QStringLiteral("z Photos..."), QStringLiteral("D 4-Change Operating Schedule...")}},
        MenuCase{"existing without schedule", Rendering::Existing, "T8 lamp", true,
                 {QStringLiteral("- T8 lamp"), QStringLiteral("q Item Info"), QStringLiteral("$ Remove"),
                  QStringLiteral("z Photos...")}},
        MenuCase{"recommended", Rendering::Recommended, "LED lamp kit", false,
                 {QStringLiteral("- LED lamp kit"), QStringLiteral("q Recommended Info"), QStringLiteral("$ Remove")}},
        MenuCase{"options, existing entry", Rendering::WithOptions, "T8 lamp", false,
                 {QStringLiteral("- T8 lamp"), QStringLiteral("q Item Info"),
                  QStringLiteral("D 2-Change Operating Schedule...")}},
        MenuCase{"options, existing entry without schedule", Rendering::WithOptions, "T8 lamp", true,
                 {QStringLiteral("- T8 lamp"), QStringLiteral("q Item Info")}},
        MenuCase{"options, recommended entry", Rendering::WithOptions, "LED lamp kit", false,
                 {QStringLiteral("- LED lamp kit"), QStringLiteral("r Recommended Info")}},
        MenuCase{"options, associated entry", Rendering::WithOptions, "Lamp socket", true,
                 {QStringLiteral("-       Lamp socket"), QStringLiteral("r Recommended Info")}}),
    [](const ::testing::TestParamInfo<MenuCase>& info) {
        // GoogleTest takes letters, digits and underscores in a test name: "options, existing
        // entry" becomes "options__existing_entry". The cast to unsigned char is needed because
        // std::isalnum is undefined for negative char values.
        std::string name = info.param.what;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// ---- removing items ----------------------------------------------------------------------------------

// What a row shows: its text, background and the details and buttons these rows carry.
QString RowLook(const listview::TKOListViewItem& row) {
    using Names = listview::TKOMultiDetailAppearanceNames;
    // Every place in the text is filled, with an empty part where the row lacks the detail or
    // button, so a detail that moved from one slot to another makes a different text. The parts
    // are joined by a bar.
    QStringList parts{row.Text()};
    if (const auto* background =
            dynamic_cast<const listview::TKOBackgroundInstanceData*>(row.GetData(Names::Background).AsObject()))
        parts << QString::number(background->Color, 16);
    for (const QString* name : {&Names::Detail1, &Names::Detail2})
        parts << (row.GetHasData(*name) ? *name + QLatin1Char('=') + row.GetData(*name).AsString() : QString());
    for (const QString* name : {&Names::ButtonMiddleLeft, &Names::ButtonMiddleRight, &Names::ButtonRight}) {
        const auto* b = dynamic_cast<const listview::TKOActionButtonInstanceData*>(row.GetData(*name).AsObject());
        // Hidden buttons are included with their glyphs and colours, so two rows that look alike
        // on the screen but carry different button data still compare as different.
        parts << (b ? QStringLiteral("%1:%2:%3:%4:%5%6:%7")
                          .arg(*name, b->Text, b->BackgroundGlyph, b->ForegroundGlyph)
                          .arg(b->BackgroundGlyphColor, 0, 16)
                          .arg(b->Visible ? QStringLiteral(" shown") : QStringLiteral(" hidden"))
                          .arg(b->ForegroundGlyphColor, 0, 16)
                    : QString());
    }
    return parts.join(QLatin1Char('|'));
}

// The all-items list as a user meets it: every row's look and Tag (shown or not), the
// rows shown, the count and empty texts, the selection and the scroll position; and
// the entries behind the rows with what their buttons open.
struct AllItemsState {
    // Takes in the rows a filter hides, each with its Tag, while the next field has just the texts
    // a user sees. A row wrongly hidden shows up as a difference in the second alone.
    QStringList rows;
    QStringList shown;
    QString count;
    QString empty;
    int itemIndex = -1;
    // Compared exactly, with no tolerance: the rebuilt list has to stand at the same position and
    // not merely near it.
    float scroll = 0;
    // Taken from the unfiltered lookup, so the entries of hidden rows are compared as well.
    QStringList entries;
    bool operator==(const AllItemsState&) const = default;
};

// GoogleTest finds this by its name and the argument's namespace and uses it when a comparison
// fails. Each row goes on its own line, as one long line would hide the single row that differs.
void PrintTo(const AllItemsState& state, std::ostream* out) {
    *out << "rows:\n  " << state.rows.join(QStringLiteral("\n  ")).toStdString() << "\nshown: "
         << state.shown.join(QStringLiteral(", ")).toStdString() << "\ncount: " << state.count.toStdString()
         << ", empty: " << state.empty.toStdString() << ", index " << state.itemIndex << ", scroll " << state.scroll
         << "\nentries:\n  " << state.entries.join(QStringLiteral("\n  ")).toStdString();
}

// Writes the entry's values and not its address, since a rebuild makes new objects that must
// nevertheless compare as equal.
QString EntryText(const TExistingAndRecommendedDTO& e) {
    QStringList counts;
    for (int32_t count : e.occurenceCount) counts << QString::number(count);
    return QStringLiteral("%1|%2|%3|x%4|%5 of %6 +%7|e%8 r%9 a%10 s%11 t%12|%13|%14")
        .arg(e.name, e.mainDetail, e.itemHash)
        .arg(e.itemCount)
        .arg(e.optionIndex)
        .arg(e.optionCount)
        .arg(e.associationIndex)
        .arg(e.isExistingItem)
        .arg(e.hasRecommendation)
        .arg(e.isAddedItem)
        .arg(e.isAssociatedItem)
        .arg(e.isAssociatedToExisting)
        .arg(e.occurenceAreas.join(QLatin1Char(',')), counts.join(QLatin1Char(',')));
}


TEST_F(AllItemsRowActions, RemovingAnItemTakesItOutOfEveryAreaAndEveryTransformation) {
    StartWithMappings();
    Made made = MakeFile();
    Open(made.file.file);
    ASSERT_EQ(RowTexts(), (QStringList{QStringLiteral("T8 lamp"), QStringLiteral("Exit sign")}));
    // The answer is scripted before the tap, as it has to be ready when the question comes up. The
    // removal itself happens in the Drain below.
    dialogs.Script({ui::mrOk});
    ASSERT_TRUE(Choose(QStringLiteral("T8 lamp"), QStringLiteral("Remove")));
    Drain();
    EXPECT_EQ(DialogTexts(), QStringList{kDeleteItem});
    for (const TIBF_AreaItem* lamp : made.lamps) EXPECT_FALSE(Present(lamp));
    EXPECT_TRUE(Present(made.exitSign));
    // Each area's occurrence of the lamps' replacement and its accessory is gone; the
    // sensor and the exit sign's replacement stay.
    const QStringList gone{made.kitchen + QStringLiteral("=deleted"), made.office + QStringLiteral("=deleted"),
                           made.hall + QStringLiteral("=deleted")};
    EXPECT_EQ(Targets(QStringLiteral("M-1"), QStringLiteral("T-1")), gone);
    EXPECT_EQ(Targets(QStringLiteral("M-1"), QStringLiteral("T-3")), QStringList{made.kitchen + QStringLiteral("=deleted")});
    // The sensor shares measure and office with the removed lamps but does not depend on them, so
    // its target stays.
    EXPECT_EQ(Targets(QStringLiteral("M-1"), QStringLiteral("T-5")), QStringList{made.office});
    EXPECT_EQ(Targets(QStringLiteral("M-2"), QStringLiteral("T-9")), QStringList{made.kitchen});
    // The file holds the measures as they are now.
    EXPECT_EQ(StoredTargets(QStringLiteral("M-1"), QStringLiteral("T-1")), gone);
    EXPECT_EQ(RowTexts(), QStringList{QStringLiteral("Exit sign")});
    // The menu closes in the screen's deferred work, so it is asked for after Settle.
    EXPECT_TRUE(Settle());
    EXPECT_FALSE(MenuOpen());
    Leave();
}


// After the removal of an item from its areas the list equals, row for row, what a
// rebuild from the whole file gives, for the switches shown then and after them,
// also scrolled and filtered; the entries of the other items stay as they were when
// the update is made in place.
struct InPlaceCase {
    // Used unchanged as the test's name, so it may hold only letters, digits and underscores. The
    // case "in_every_area" also takes the screenshot.
    const char* what;
    enum Variant {
        Plain,             // the fixture's file
        LampLeftInStore,   // one more lamp, in the store, without options
        KitchenOwnOption,  // the kitchen's lamps have a second option of their own
        StoreWithoutId,    // the store (with a desk first) has no compare id
    } variant;
    const char* row;
    bool lastRow;    // the last row of that text (else the first)
    // Typed into the search before the removal. With "l" the shelf items and the lamp match but
    // "Exit sign" does not, so nothing but shelf items is left once the lamp is gone and the case
    // expects an empty list.
    const char* filter;
    // False for the cases where the groups or ids of other items change with the removal, such as
    // a lamp that remains elsewhere; the screen then makes all entries anew.
    bool inPlace;    // the other entries are the ones shown before
    QStringList remaining;  // texts of the rows shown after the removal, before the store's
};

void PrintTo(const InPlaceCase& c, std::ostream* out) { *out << c.what; }

// Compares the list after an update in place with the list made from the whole file. State takes
// everything to be compared; EntryObjects tells whether the entries were kept or made again, which
// the looks alone cannot show.
class AllItemsRemovalInPlace : public AllItemsRowActions, public ::testing::WithParamInterface<InPlaceCase> {
protected:
    AllItemsState State() const {
        AllItemsState state;
        listview::TKOListView& list = *S().lvAllItems;
        // Goes through the list's own items and not the visible rows, so filtered rows are in the
        // comparison.
        for (const listview::TKOListViewItem* row : list.Items().AllItems())
            state.rows << RowLook(*row) + QStringLiteral("#%1").arg(row->Tag);
        state.shown = RowTexts();
        state.count = CountText();
        state.empty = EmptyText();
        state.itemIndex = list.ItemIndex();
        state.scroll = list.ScrollViewPos();
        for (const TItemLookupEntry& entry : C().itemLookupAllItems->UnFilteredList())
            if (const auto* e = dynamic_cast<const TExistingAndRecommendedDTO*>(entry.object)) state.entries << EntryText(*e);
        return state;
    }
    // The addresses serve for comparing identity only. After the removal, entries from an earlier
    // call may no longer exist, so the pointers taken before it must not be followed.
    std::vector<rtl::TObject*> EntryObjects() const {
        std::vector<rtl::TObject*> objects;
        for (const TItemLookupEntry& entry : C().itemLookupAllItems->UnFilteredList()) objects.push_back(entry.object);
        return objects;
    }
};

TEST_P(AllItemsRemovalInPlace, TheListEqualsARebuildFromTheWholeFile) {
    const InPlaceCase& c = GetParam();
    StartWithMappings();
    // Enough rows to make the list scroll; the check that the position is above 0 depends on it.
    constexpr int kStoreItems = 24;
    Made made = MakeFile(0, [](testsupport::FileBuilder& b) { b.Area(QStringLiteral("Store"), kStoreItems); });
    // The store is the fourth area, so its items begin at index 4: "Shelf item 00" with
    // "H-SHELF-0" is items[4]. Each hash is different, so each item is a row of its own.
    for (int i = 0; i < kStoreItems; ++i)
        il::SetItem(made.file.items[size_t(4 + i)], QStringLiteral("Shelf item %1").arg(i, 2, 10, QLatin1Char('0')),
                    QStringLiteral("H-SHELF-%1").arg(i), 1);
    // Takes the place of the first shelf item. With the same hash but no target in the store, the
    // lamp forms a group without options and must outlast the removal of the lamps that have them.
    if (c.variant == InPlaceCase::LampLeftInStore)
        il::SetItem(made.file.items[4], QStringLiteral("T8 lamp"), QStringLiteral("H-T8"), 3);
    if (c.variant == InPlaceCase::StoreWithoutId) {
        il::SetItem(made.file.items[4], QStringLiteral("Desk"), QStringLiteral("H-DESK"), 1);
        // Emptied after the file was saved, since the fixture needs the other areas' ids for the
        // targets; the store has no target, so none is left pointing nowhere.
        made.file.areas[3]->SetCompareID(rtl::Nullable<rtl::TGUID>());
    }
    if (c.variant == InPlaceCase::KitchenOwnOption)
        il::EditMeasures(made.file.file, [&](TMeasures& measures, Proposals&) {
            // Only the kitchen gets the second replacement, so its lamps have the LED lamp kit and
            // the LED tube as options while those of office and hall have just the kit. The list
            // then shows "T8 lamp" twice, and the removal must take one group and leave the other.
            Measure* m = NewMeasure(measures, QStringLiteral("M-3"), QStringLiteral("Collection"));
            il::Exchange(*m, QStringLiteral("T-7"), QStringLiteral("H-T8"), QStringLiteral("LED tube"),
                         {{made.kitchen, 4}});
        });
    // Stored again, because the variants changed the file after MakeFile had stored it.
    il::Store(*app);
    Open(made.file.file);
    Show(Rendering::Existing);
    if (*c.filter) TypeInto(S().SearchHeader1->edtSearch, QString::fromUtf8(c.filter));
    // Taken after the rendering and the filter are set and before the removal, so the entries are
    // those behind the rows about to be tapped.
    const std::vector<rtl::TObject*> entriesBefore = EntryObjects();

    // The row's "Remove", answered OK.
    const QString text = QString::fromUtf8(c.row);
    const QStringList texts = RowTexts();
    // With two groups the text occurs twice, and lastRow says which one is meant. Where it occurs
    // once, both searches give the same row.
    const int row = c.lastRow ? int(texts.lastIndexOf(text)) : int(texts.indexOf(text));
    ASSERT_GE(row, 0);
    // Clicks by index and not through Choose, which would find the first of two rows with the same
    // text.
    ASSERT_TRUE(clickRowButton(AllItems(), row, kMore));
    ASSERT_TRUE(SettleList(AllItems()));
    dialogs.Script({ui::mrOk});
    ASSERT_TRUE(TapEntry(QStringLiteral("Remove")));
    ASSERT_TRUE(SettleList(AllItems()));
    // Scrolled before the answer comes.
    S().lvAllItems->SetScrollViewPos(60);
    // The selection and position as they are when the answer arrives. The rebuild further down
    // starts from these values, so both ways to the new list have the same starting point.
    const int selected = S().lvAllItems->ItemIndex();
    const float scrolled = S().lvAllItems->ScrollViewPos();
    EXPECT_GT(scrolled, 0.f);
    Drain();
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(SettleList(AllItems()));
    QStringList remaining = RowTexts();
    // The shelf items remain in each case, so they are left out here and the cases name the few
    // rows that matter. State compares them further down.
    remaining.erase(std::remove_if(remaining.begin(), remaining.end(),
                                   [](const QString& t) { return t.startsWith(QStringLiteral("Shelf")); }),
                    remaining.end());
    EXPECT_EQ(remaining, c.remaining);
    // The entries of the other items are the ones shown before, or all new.
    const std::vector<rtl::TObject*> entriesAfter = EntryObjects();
    const size_t kept = size_t(std::count_if(entriesAfter.begin(), entriesAfter.end(), [&](rtl::TObject* e) {
        return std::find(entriesBefore.begin(), entriesBefore.end(), e) != entriesBefore.end();
    }));
    // In place, at least the 24 entries of the store must be the same objects. The variants that
    // overwrite a shelf item all expect a rebuild, so the full number holds here. After a rebuild
    // not one entry may be an old one.
    if (c.inPlace) EXPECT_GE(kept, size_t(kStoreItems));
    else EXPECT_EQ(kept, 0u);

    const AllItemsState existing = State();
    EXPECT_GT(existing.scroll, 0.f);  // the removal left the list where it was
    // Switches to the options and back before the rebuild, so that what the update in place left
    // behind is also seen in the second rendering, and the rebuild starts from the existing items
    // again.
    Show(Rendering::WithOptions);
    const AllItemsState withOptions = State();
    Show(Rendering::Existing);
    if (std::string(c.what) == "in_every_area") Screenshot(QStringLiteral("AllItemsAfterRemovalInPlace"));

    // The same file, the list rebuilt from it as the removal began (scrolled there,
    // the row selected).
    S().lvAllItems->SetItemIndex(selected);
    // Settled between selecting and scrolling, so the position set next is the one the refresh
    // meets and not one that selecting the row brought about.
    ASSERT_TRUE(SettleList(AllItems()));
    S().lvAllItems->SetScrollViewPos(scrolled);
    // Makes the list from the whole file, which serves as the measure for the update in place;
    // both states taken before must come out again.
    C().RefreshFileItems();
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(SettleList(AllItems()));
    EXPECT_EQ(State(), existing);
    Show(Rendering::WithOptions);
    EXPECT_EQ(State(), withOptions);
    Show(Rendering::Existing);
    Leave();
}

INSTANTIATE_TEST_SUITE_P(
    Removals, AllItemsRemovalInPlace,
    ::testing::Values(
        InPlaceCase{"in_every_area", InPlaceCase::Plain, "T8 lamp", false, "", true, {QStringLiteral("Exit sign")}},
        InPlaceCase{"in_its_one_area", InPlaceCase::Plain, "Exit sign", false, "", true, {QStringLiteral("T8 lamp")}},
        InPlaceCase{"filtered", InPlaceCase::Plain, "T8 lamp", false, "l", true, {}},
        InPlaceCase{"copies_without_options_stay", InPlaceCase::LampLeftInStore, "T8 lamp", false, "", false,
                    {QStringLiteral("Exit sign"), QStringLiteral("T8 lamp")}},
        // The store gets a compare id with the desk's removal: its items are listed anew.
        InPlaceCase{"from_an_area_without_compare_id", InPlaceCase::StoreWithoutId, "Desk", false, "", false,
                    {QStringLiteral("T8 lamp"), QStringLiteral("Exit sign")}},
        InPlaceCase{"one_of_two_groups_of_the_item", InPlaceCase::KitchenOwnOption, "T8 lamp", true, "", true,
                    {QStringLiteral("T8 lamp"), QStringLiteral("Exit sign")}},
        InPlaceCase{"the_first_of_two_groups_of_the_item", InPlaceCase::KitchenOwnOption, "T8 lamp", false, "", false,
                    {QStringLiteral("Exit sign"), QStringLiteral("T8 lamp")}}),
    [](const ::testing::TestParamInfo<InPlaceCase>& info) { return std::string(info.param.what); });

class AllItemsRowReuse : public AllItemsRowActions, public ::testing::WithParamInterface<Rendering> {
protected:
    // Gives the list's own row objects in place of the fixture's probes of the same name, so equal
    // pointers mean that a row was used again and not just drawn alike.
    std::vector<listview::TKOListViewItem*> Rows() const {
        const listview::TKOListViewItems& items = S().lvAllItems->Items();
        return {items.AllItems().begin(), items.AllItems().end()};
    }
    // Runs parallel to Rows: the look at an index belongs to the row at that index, which the
    // comparison below relies on.
    QStringList Looks() const {
        QStringList looks;
        for (const listview::TKOListViewItem* row : Rows()) looks << RowLook(*row);
        return looks;
    }
};

// The rows of the list are built again, after a removal or a refresh of the file's
// items, from the rows it showed: the rows of the entries still there are the same
// rows, and every row shows what a list built afresh shows; no row is left over.
TEST_P(AllItemsRowReuse, ARebuildKeepsTheRowsOfTheEntriesStillThere) {
    StartWithMappings();
    Made made = MakeFile();
    Open(made.file.file);
    Show(GetParam());
    std::vector<listview::TKOListViewItem*> before = Rows();
    const QStringList looksBefore = Looks();
    ASSERT_GE(before.size(), 2u);
    // Only the existing rendering removes an item here, since the menu of an existing entry with
    // options has no Remove. The other rendering refreshes an unchanged file, where all rows must
    // be the same objects in the same order.
    if (GetParam() == Rendering::Existing) {
        dialogs.Script({ui::mrOk});
        ASSERT_TRUE(Choose(QStringLiteral("T8 lamp"), QStringLiteral("Remove")));
        Drain();
        EXPECT_FALSE(RowTexts().contains(QStringLiteral("T8 lamp")));
    } else {
        C().RefreshFileItems();
        EXPECT_EQ(Rows(), before);
    }
    const std::vector<listview::TKOListViewItem*> after = Rows();
    const QStringList looks = Looks();
    ASSERT_FALSE(after.empty());
    for (size_t i = 0; i < after.size(); ++i) {
        // A row whose look was shown before is the row that showed it.
        const qsizetype was = looksBefore.indexOf(looks[qsizetype(i)]);
        // A look that was not there before is allowed, as a row may change with the removal, for
        // example in its colour; such a row is checked by the comparison with the list built
        // afresh.
        if (was >= 0) {
            EXPECT_EQ(after[i], before[size_t(was)]) << looks[qsizetype(i)].toStdString();
        }
    }
    // Rows set aside during the rebuild must all have been used or released by its end.
    EXPECT_TRUE(S().lvAllItems->Items().Spares().empty());

    // Built afresh (another rendering between): the same rows to the letter.
    Show(Rendering::Areas);
    // Going through the areas replaces the rows by others, so coming back builds the item rows
    // without the old ones. A detail left over on a reused row would show as a difference in the
    // looks.
    Show(GetParam());
    EXPECT_EQ(Looks(), looks);
    EXPECT_TRUE(Settle());
    Leave();
}

INSTANTIATE_TEST_SUITE_P(ItemRenderings, AllItemsRowReuse, ::testing::Values(Rendering::Existing, Rendering::WithOptions));

// A copy removed earlier stays in its area, marked deleted: the schedule is read from
// the live copy, and the removal takes the live copy, leaving the old one as it was.
TEST_F(AllItemsRowActions, CopiesRemovedEarlierArePassedOver) {
    StartWithMappings();
    testsupport::StoredFile file = files->File(QStringLiteral("Acme"))
                                       .Kind(0)
                                       .Stage(1)
                                       .Area(QStringLiteral("Kitchen"), 2)
                                       .Area(QStringLiteral("Office"), 1)
                                       .Save();
    // The file has two items in the kitchen and one in the office. The first kitchen item is the
    // removed copy; items[1] and items[2] are the live ones, one in each area.
    TIBF_AreaItem* gone = file.items[0];
    il::SetItem(gone, QStringLiteral("T8 lamp"), QStringLiteral("H-T8"), 1);
    il::SetItemState(gone, QString(), 1, true);
    // A value no live copy has. Were the removed copy read, the popup would show 999, and were it
    // merely compared, the comment would speak of different schedules.
    gone->SetOperating_Schedule(999.0);
    for (TIBF_AreaItem* live : {file.items[1], file.items[2]}) {
        il::SetItem(live, QStringLiteral("T8 lamp"), QStringLiteral("H-T8"), 2);
        live->SetOperating_Schedule(2000.0);
    }
    il::Store(*app);
    Open(file.file);
    ASSERT_EQ(RowTexts(), QStringList{QStringLiteral("T8 lamp")});

    ASSERT_TRUE(Choose(QStringLiteral("T8 lamp"), QStringLiteral("4-Change Operating Schedule...")));
    auto* schedule = dynamic_cast<TSubControllerOperatingSchedule*>(C().tempSubControllerUsesARC.get());
    ASSERT_NE(schedule, nullptr);
    EXPECT_EQ(schedule->dto->operatingHoursPerYear, 2000);
    EXPECT_EQ(schedule->dto->comment,
              QStringLiteral("If you click Done, this item will be set to the new value in all areas."));
    Tap(schedule->Frame()->btnCancel);
    EXPECT_TRUE(Settle());

    // Taken right before the removal. The history carries the deletion mark, so an unchanged text
    // shows that the old copy was not marked a second time.
    const QString history = gone->History().ValueOrDefault();
    dialogs.Script({ui::mrOk});
    ASSERT_TRUE(Choose(QStringLiteral("T8 lamp"), QStringLiteral("Remove")));
    Drain();
    EXPECT_FALSE(Present(file.items[1]));
    EXPECT_FALSE(Present(file.items[2]));
    EXPECT_EQ(gone->History().ValueOrDefault(), history);
    EXPECT_TRUE(RowTexts().isEmpty());
    EXPECT_TRUE(Settle());
    Leave();
}

// The removal of an existing item and of a recommendation: what each answer leaves,
// and the refusal where a measure is read-only.
struct RemovalCase {
    const char* what;
    Rendering rendering;
    const char* row;
    // What the scripted question returns: mrOk confirms, mrCancel declines.
    ui::TModalResult answer;
    // Marks the kitchen target of the lamps' replacement as read-only, which blocks the removal of
    // the lamps and of the recommendation alike.
    bool readOnly;
    QString message;      // shown after the answer, empty for none
    bool removed;         // the row is gone
    bool menuOpen;        // after the screen's deferred work
};

class AllItemsRemoval : public AllItemsRowActions, public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(AllItemsRemoval, AnswersAndReadOnlyMeasures) {
    const RemovalCase& c = GetParam();
    StartWithMappings();
    Made made = MakeFile(0, {}, c.readOnly);
    Open(made.file.file);
    Show(c.rendering);
    const QStringList before = RowTexts();
    dialogs.Script({c.answer});
    ASSERT_TRUE(Choose(QString::fromUtf8(c.row), QStringLiteral("Remove")));
    Drain();
    // The question is asked first even where the removal is refused; the warning follows the OK.
    QStringList expectedDialogs{kDeleteItem};
    if (!c.message.isEmpty()) expectedDialogs << c.message;
    EXPECT_EQ(DialogTexts(), expectedDialogs);
    QStringList after = before;
    if (c.removed) after.removeAll(QString::fromUtf8(c.row));
    EXPECT_EQ(RowTexts(), after);
    // The lamps go only when the existing item itself was removed. Removing the recommendation, as
    // in "recommended_removed", takes the LED lamp kit out of the list and leaves the lamps in
    // their areas.
    const bool lampsKept = !(c.removed && c.rendering == Rendering::Existing);
    for (const TIBF_AreaItem* lamp : made.lamps) EXPECT_EQ(Present(lamp), lampsKept);
    EXPECT_TRUE(Settle());
    // Only the cancelled removal of a recommendation leaves the menu open; cancelling for an
    // existing item closes it. The difference is expected behaviour and part of the cases.
    EXPECT_EQ(MenuOpen(), c.menuOpen);
    // Closes a menu still open, so that the screen is left without one and the grey layer is seen
    // to work after a cancel too.
    if (MenuOpen()) {
        TapMenuLayer();
        EXPECT_FALSE(MenuOpen());
    }
    Leave();
}

// Items and recommendations are refused in different words. The texts are compared to the letter,
// so they must stay exactly as the screen shows them.
const QString kReadOnlyItem =
    QStringLiteral("WARNING: Unable to Remove this Item, an associated measure is marked Read/Only.");
const QString kReadOnlyRecommendation =
    QStringLiteral("WARNING: Unable to Remove this Item, There is a Measure that is it marked Read/Only.");

INSTANTIATE_TEST_SUITE_P(
    Answers, AllItemsRemoval,
    ::testing::Values(
        RemovalCase{"existing_cancelled", Rendering::Existing, "T8 lamp", ui::mrCancel, false, QString(), false, false},
        RemovalCase{"existing_read_only", Rendering::Existing, "T8 lamp", ui::mrOk, true, kReadOnlyItem, false, false},
        RemovalCase{"recommended_cancelled", Rendering::Recommended, "LED lamp kit", ui::mrCancel, false, QString(),
                    false, true},
        RemovalCase{"recommended_removed", Rendering::Recommended, "LED lamp kit", ui::mrOk, false, QString(), true,
                    false},
        RemovalCase{"recommended_read_only", Rendering::Recommended, "LED lamp kit", ui::mrOk, true,
                    kReadOnlyRecommendation, false, false}),
    [](const ::testing::TestParamInfo<RemovalCase>& info) { return std::string(info.param.what); });

// ---- areas ------------------------------------------------------------------------------------------------

TEST_F(AllItemsRowActions, AnAreaIsRemovedThroughTheScreensBoxWithItsOccurrencesFirst) {
    StartWithMappings();
    Made made = MakeFile();
    Open(made.file.file);
    Show(Rendering::Areas);
    TListViewDisplay& s = S();

    // Cancel: nothing removed, the menu and the box close.
    ASSERT_TRUE(Choose(QStringLiteral("Office"), QStringLiteral("Remove")));
    ASSERT_TRUE(s.rectDialog->Visible());
    // The question appears in the screen's own box and not as a dialog, so nothing is recorded and
    // no answer is scripted; the test taps the box's buttons instead.
    EXPECT_TRUE(dialogs.Records().empty());
    Tap(s.btnDialogCancel);
    EXPECT_TRUE(Settle());
    EXPECT_FALSE(MenuOpen());
    EXPECT_FALSE(s.rectDialog->Visible());
    EXPECT_TRUE(IsAreaNotDeleted(made.file.areas[1]));

    // Ok: the area's occurrences leave every transformation, the area is removed.
    ASSERT_TRUE(Choose(QStringLiteral("Office"), QStringLiteral("Remove")));
    ASSERT_TRUE(s.rectDialog->Visible());
    EXPECT_EQ(s.lblDialogTitle->GetText(), QStringLiteral("Delete Area"));
    EXPECT_EQ(s.lblDialogText->GetText(), QStringLiteral("Do you want to delete this Area and all its content?"));
    EXPECT_TRUE(s.lblDialogTitle->Font().IsBold());
    Screenshot(QStringLiteral("itemlist_delete_area_box"));
    Tap(s.btnDialogOk);
    // The removal is done within the tap, with no Drain needed, while the menu and the box stay
    // until Settle. The second tap below makes use of that gap.
    EXPECT_FALSE(IsAreaNotDeleted(made.file.areas[1]));
    EXPECT_EQ(RowTexts(), (QStringList{QStringLiteral("Kitchen"), QStringLiteral("Hall")}));
    EXPECT_EQ(Targets(QStringLiteral("M-1"), QStringLiteral("T-1")),
              (QStringList{made.kitchen, made.office + QStringLiteral("=deleted"), made.hall}));
    EXPECT_EQ(Targets(QStringLiteral("M-1"), QStringLiteral("T-5")), QStringList{made.office + QStringLiteral("=deleted")});
    // Saved with the area's removal.
    EXPECT_EQ(StoredTargets(QStringLiteral("M-1"), QStringLiteral("T-5")),
              QStringList{made.office + QStringLiteral("=deleted")});
    // A second tap before the box closes removes nothing more.
    const QString history = made.file.areas[1]->History().ValueOrDefault();
    // The box is still on the screen because Settle has not run since the first OK. The area's
    // history is the witness: a second removal would have written to it.
    Tap(s.btnDialogOk);
    EXPECT_EQ(made.file.areas[1]->History().ValueOrDefault(), history);
    EXPECT_TRUE(Settle());
    EXPECT_FALSE(MenuOpen());
    EXPECT_FALSE(s.rectDialog->Visible());
    Leave();
}

struct MultiplicityCase {
    const char* typed;
    int stored;
};

TEST_F(AllItemsRowActions, TheMultiplicityIsAWholeNumberOfAtLeastOne) {
    StartWithMappings();
    Made made = MakeFile();
    Open(made.file.file);
    Show(Rendering::Areas);
    TIBF_Area* office = made.file.areas[1];
    // Zero, text and an empty field all end as 1. The cases run on one file and in this order, so
    // each starts from the count the one before it left.
    const MultiplicityCase cases[] = {{"0", 1}, {"4", 4}, {"lots", 1}, {"", 1}, {"2", 2}};
    // The office begins with the 3 that MakeFile gives it; afterwards the dialog must show what
    // was stored last and not what was typed, so after "lots" it shows 1.
    int shown = 3;
    for (const MultiplicityCase& c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(TapRowButton(QStringLiteral("Office"), kLeft));
        TfrmItemCount* dialog = C().itemCountDialog.get();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->edtCount->GetText(), QString::number(shown));
        TypeInto(dialog->edtCount, QString::fromLatin1(c.typed));
        Tap(dialog->btnDone);
        // Area and row already have the new count before Settle; only the dialog's disappearance
        // waits for it.
        EXPECT_EQ(office->AreaCount().ValueOrDefault(0), c.stored);
        EXPECT_EQ(Rows().at(size_t(RowOf(QStringLiteral("Office")))).Button(kLeft).Text,
                  QStringLiteral("%1x").arg(c.stored));
        // The controller lets go of the dialog here, so the pointer must be fetched again in the
        // next round.
        EXPECT_TRUE(Settle());
        EXPECT_EQ(C().itemCountDialog, nullptr);
        shown = c.stored;
    }
    // The lamps count the office's multiplicity: 4 + 2 x 2 + 1.
    Show(Rendering::Existing);
    // The last case left the office at 2, which gives 4 x 1 + 2 x 2 + 1 x 1 = 9.
    EXPECT_EQ(Rows().at(size_t(RowOf(QStringLiteral("T8 lamp")))).Button(kItems).ForegroundGlyph, QStringLiteral("9"));
    Leave();
}

// A multiplicity written with a comma or a point stays in the count field and Done
// refuses it by the field's name: the dialog stays and the area keeps its count. A
// whole number is taken.
TEST_F(AllItemsRowActions, AMultiplicityWrittenWithACommaOrAPointIsRefusedByName) {
    StartWithMappings();
    Made made = MakeFile();
    Open(made.file.file);
    Show(Rendering::Areas);
    TIBF_Area* office = made.file.areas[1];
    const int before = office->AreaCount().ValueOrDefault(0);
    ASSERT_TRUE(TapRowButton(QStringLiteral("Office"), kLeft));
    TfrmItemCount* dialog = C().itemCountDialog.get();
    ASSERT_NE(dialog, nullptr);
    for (const char* typed : {"17,5", "1,612.50", "17.5"}) {
        SCOPED_TRACE(typed);
        // Texts pile up over the rounds, so the count taken here separates this round's message
        // from the earlier ones.
        const qsizetype shown = dialogs.Texts().size();
        TypeInto(dialog->edtCount, QString::fromLatin1(typed));
        // The field must keep the text as typed. Dropping the comma would turn "17,5" into 175, a
        // valid but wrong count.
        EXPECT_EQ(dialog->edtCount->GetText(), QString::fromLatin1(typed));
        Tap(dialog->btnDone);
        EXPECT_EQ(dialogs.Texts().mid(shown),
                  QStringList{QStringLiteral("Count: \"%1\" is not a whole number; whole numbers are written with digits only")
                                  .arg(QString::fromLatin1(typed))});
        // The same dialog object stays after each refusal, which is why the pointer may be used
        // throughout the loop, and its Done button must be usable again.
        EXPECT_EQ(C().itemCountDialog.get(), dialog);
        EXPECT_TRUE(dialog->btnDone->AbsoluteEnabled());
        EXPECT_EQ(office->AreaCount().ValueOrDefault(0), before);
    }
    TypeInto(dialog->edtCount, QStringLiteral("5"));
    Tap(dialog->btnDone);
    EXPECT_EQ(office->AreaCount().ValueOrDefault(0), 5);
    EXPECT_TRUE(Settle());
    EXPECT_EQ(C().itemCountDialog, nullptr);
    Leave();
}

TEST_F(AllItemsRowActions, AnAreasItemsAndInfoOpenOnThatArea) {
    StartWithMappings();
    Made made = MakeFile();
    Open(made.file.file);
    Show(Rendering::Areas);

    ASSERT_TRUE(Choose(QStringLiteral("Office"), QStringLiteral("Area Info")));
    auto* info = dynamic_cast<TSubControllerLVAreaInfo*>(C().tempSubControllerUsesARC.get());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->dto.area, made.file.areas[1]);
    EXPECT_EQ(info->Frame()->edtAreaName->GetText(), QStringLiteral("Office"));
    Tap(info->Frame()->btnCancel);
    EXPECT_TRUE(Settle());
    EXPECT_EQ(C().tempSubControllerUsesARC, nullptr);
    EXPECT_FALSE(MenuOpen());

    // On an area row this button leads to the add-items tab and opens no popup. The hall is taken,
    // not the office used before, so that an area kept from the first part would be noticed.
    ASSERT_TRUE(TapRowButton(QStringLiteral("Hall"), kItems));
    EXPECT_EQ(S().tcMode->ActiveTab(), S().taAddItems);
    EXPECT_EQ(S().edtAddAdrea->GetText(), QStringLiteral("Hall"));
    EXPECT_EQ(app->currentArea, made.file.areas[2]);
    Tap(S().btnAddItemsBack);
    EXPECT_TRUE(Settle());
    Leave();
}

// ---- the operating schedule of all copies -----------------------------------------------------------------

struct ScheduleCase {
    const char* what;
    // The office's values for the case. The other two lamps keep 2000 and 100, so a difference in
    // either value alone must bring up the comment about different schedules.
    double officeHours;
    double officePeak;
    QString comment;
};

TEST_F(AllItemsRowActions, TheScheduleOfAllCopiesIsShownFromTheFirstAndSetOnEach) {
    const QString differ = QStringLiteral(
        "This item has different operating schedules in different areas.\r\nIf you click Done, this item will be set "
        "to the new value in all areas.");
    const QString same = QStringLiteral("If you click Done, this item will be set to the new value in all areas.");
    const ScheduleCase cases[] = {{"same", 2000, 100, same}, {"hours differ", 3000, 100, differ},
                                  {"peak differs", 2000, 150, differ}};
    StartWithMappings();
    for (const ScheduleCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each round makes a file of its own, since Done overwrites the schedules of the one
        // before.
        Made made = MakeFile();
        for (TIBF_AreaItem* lamp : made.lamps) {
            lamp->SetOperating_Schedule(2000.0);
            lamp->SetOperating_ScheduleInPeak(100.0);
        }
        // Only the second copy, the office's, departs from the others. The popup is filled from
        // the first, so it shows 2000 and 100 in all cases, also where the office has 3000.
        made.lamps[1]->SetOperating_Schedule(c.officeHours);
        made.lamps[1]->SetOperating_ScheduleInPeak(c.officePeak);
        il::Store(*app);
        Open(made.file.file);
        ASSERT_TRUE(Choose(QStringLiteral("T8 lamp"), QStringLiteral("4-Change Operating Schedule...")));
        auto* popup = dynamic_cast<TSubControllerOperatingSchedule*>(C().tempSubControllerUsesARC.get());
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->dto->caption, QStringLiteral("T8 lamp"));
        EXPECT_EQ(popup->dto->comment, c.comment);
        EXPECT_EQ(popup->dto->operatingHoursPerYear, 2000);
        EXPECT_EQ(popup->dto->operatingHoursPerYearInPeak, 100);
        TypeInto(popup->Frame()->edtHoursPerYear, QStringLiteral("8736"));
        TypeInto(popup->Frame()->edtPeakHoursPerYear, QStringLiteral("120"));
        Tap(popup->Frame()->btnDone);
        for (const TIBF_AreaItem* lamp : made.lamps) {
            EXPECT_EQ(lamp->Operating_Schedule().ValueOrDefault(0), 8736);
            EXPECT_EQ(lamp->Operating_ScheduleInPeak().ValueOrDefault(0), 120);
        }
        // The exit sign never had a schedule and must still have none, not even a zero: the new
        // values go to the copies of the tapped item alone.
        EXPECT_EQ(made.exitSign->Operating_Schedule().HasValue(), false);
        EXPECT_TRUE(Settle());
        EXPECT_EQ(C().tempSubControllerUsesARC, nullptr);
        EXPECT_FALSE(MenuOpen());
        Leave();
    }
}

TEST_F(AllItemsRowActions, CancellingTheScheduleChangesNothing) {
    StartWithMappings();
    Made made = MakeFile();
    // Only the kitchen's lamp gets a schedule. After the cancel its value must be the old one and
    // the office's lamp must still have no value, which is not the same as 0.
    made.lamps[0]->SetOperating_Schedule(2000.0);
    il::Store(*app);
    Open(made.file.file);
    Show(Rendering::WithOptions);
    ASSERT_TRUE(Choose(QStringLiteral("T8 lamp"), QStringLiteral("2-Change Operating Schedule...")));
    auto* popup = dynamic_cast<TSubControllerOperatingSchedule*>(C().tempSubControllerUsesARC.get());
    ASSERT_NE(popup, nullptr);
    TypeInto(popup->Frame()->edtHoursPerYear, QStringLiteral("8736"));
    Tap(popup->Frame()->btnCancel);
    EXPECT_EQ(made.lamps[0]->Operating_Schedule().ValueOrDefault(0), 2000);
    EXPECT_FALSE(made.lamps[1]->Operating_Schedule().HasValue());
    EXPECT_TRUE(Settle());
    EXPECT_FALSE(MenuOpen());
    Leave();
}

// ---- the pop-ups the rows open ----------------------------------------------------------------------------

TEST_F(AllItemsRowActions, ItemInfoAndPhotosOpenOnTheRowsItem) {
    StartWithMappings();
    Made made = MakeFile();
    std::vector<TAreaItemPhotosRequest> photos;
    RegisterAreaItemPhotosPopup([&](const TAreaItemPhotosRequest& request) -> std::unique_ptr<TSubController> {
        photos.push_back(request);
        return std::make_unique<il::StandInPopup>();
    });
    Open(made.file.file);

    ASSERT_TRUE(Choose(QStringLiteral("T8 lamp"), QStringLiteral("Item Info")));
    auto* info = dynamic_cast<TSubControllerItemInfo*>(C().tempSubControllerUsesARC.get());
    ASSERT_NE(info, nullptr);
    // Opened from the existing rendering, the popup gets the item by hash and area ids and no
    // entry with options; recommendations are off there.
    EXPECT_EQ(info->dto.aiWithOptions, nullptr);
    EXPECT_EQ(info->dto.areaItemHash, QStringLiteral("H-T8"));
    EXPECT_EQ(info->dto.areaIDs, (QStringList{made.kitchen, made.office, made.hall}));
    EXPECT_EQ(info->dto.measureEngine, C().measureEngine.get());
    EXPECT_FALSE(info->dto.isAllowRecommendation);
    EXPECT_TRUE(info->dto.doNotEvaluateExpressions);
    Tap(info->Frame()->btnDone);
    EXPECT_TRUE(Settle());
    EXPECT_EQ(C().tempSubControllerUsesARC, nullptr);
    EXPECT_FALSE(MenuOpen());

    ASSERT_TRUE(Choose(QStringLiteral("Exit sign"), QStringLiteral("Photos...")));
    ASSERT_EQ(photos.size(), 1u);
    EXPECT_EQ(photos[0].hash, QStringLiteral("H-EXIT"));
    EXPECT_EQ(photos[0].title, QStringLiteral("Exit sign"));
    EXPECT_FALSE(photos[0].isRecommendation);
    // The photos popup is held in a different member of the controller than the other popups of
    // these tests, so both the cast and the check after closing have to look there.
    auto* shown = dynamic_cast<il::StandInPopup*>(C().tempSubControllerUsesUNSAFE.get());
    ASSERT_NE(shown, nullptr);
    Tap(shown->DoneButton());
    EXPECT_TRUE(Settle());
    EXPECT_EQ(C().tempSubControllerUsesUNSAFE, nullptr);
    EXPECT_FALSE(MenuOpen());
    // Takes the registration back; otherwise a later photos popup would call a function whose
    // vector no longer exists.
    RegisterAreaItemPhotosPopup({});
    Leave();
}

TEST_F(AllItemsRowActions, TheItemsButtonListsTheAreasOfTheEntry) {
    StartWithMappings();
    Made made = MakeFile();
    Open(made.file.file);
    // The same areas can come with different counts. For the existing lamps the office gives 2 x 3
    // = 6, its item count times the area's multiplicity, while the recommendation gives the
    // target's own 2. Recommendations have no item hash to pass on.
    const struct {
        Rendering rendering;
        const char* row;
        QStringList areas;
        std::vector<int32_t> counts;
        const char* hash;
    } cases[] = {
        {Rendering::Existing, "T8 lamp", {made.kitchen, made.office, made.hall}, {4, 6, 1}, "H-T8"},
        {Rendering::WithOptions, "Lamp socket", {made.kitchen}, {4}, ""},
        // The targets in order, with their own counts.
        {Rendering::Recommended, "LED lamp kit", {made.kitchen, made.office, made.hall}, {4, 2, 1}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        Show(c.rendering);
        ASSERT_TRUE(TapRowButton(QString::fromUtf8(c.row), kItems));
        auto* popup = dynamic_cast<TSubControllerAllItemsExistingAreas*>(C().tempSubControllerUsesARC.get());
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->dto.title, QString::fromUtf8(c.row));
        EXPECT_EQ(popup->dto.areaIDs, c.areas);
        EXPECT_EQ(popup->dto.areaCounts, c.counts);
        EXPECT_EQ(popup->dto.itemHash, QString::fromLatin1(c.hash));
        Tap(popup->Frame()->btnDone);
        EXPECT_TRUE(Settle());
        EXPECT_EQ(C().tempSubControllerUsesARC, nullptr);
    }
    // A target removed from its area is not listed; without targets nothing opens.
    C().measureEngine->GetTransformation(QStringLiteral("M-1"), QStringLiteral("T-1"))->actionV1->targets[1]->isDeleted =
        true;
    // The recommended rendering is already shown from the last case, so nothing is tapped and the
    // list is not rebuilt. The office is missing from the popup all the same, so the targets are
    // read when the button is tapped.
    Show(Rendering::Recommended);
    ASSERT_TRUE(TapRowButton(QStringLiteral("LED lamp kit"), kItems));
    auto* popup = dynamic_cast<TSubControllerAllItemsExistingAreas*>(C().tempSubControllerUsesARC.get());
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->dto.areaIDs, (QStringList{made.kitchen, made.hall}));
    Tap(popup->Frame()->btnDone);
    EXPECT_TRUE(Settle());
    Leave();
}

TEST_F(AllItemsRowActions, RecommendedInfoOpensOnTheEntrysTransformationAndWritesItBack) {
    StartWithMappings();
    Made made = MakeFile();
    Open(made.file.file);
    // The LED lamp kit is opened in both renderings, as its row stands for the same T-1 in each.
    // The other rows cover an accessory and an added item; all of them belong to M-1.
    const struct {
        Rendering rendering;
        const char* row;
        const char* entry;
        const char* transformation;
    } cases[] = {
        {Rendering::Recommended, "LED lamp kit", "Recommended Info", "T-1"},
        {Rendering::WithOptions, "LED lamp kit", "Recommended Info", "T-1"},
        {Rendering::WithOptions, "Lamp socket", "Recommended Info", "T-3"},
        {Rendering::WithOptions, "Occupancy sensor", "Recommended Info", "T-5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.row) + " " + c.transformation);
        Show(c.rendering);
        ASSERT_TRUE(Choose(QString::fromUtf8(c.row), QString::fromUtf8(c.entry)));
        auto* popup = dynamic_cast<TSubControllerRecommendedInfo*>(C().tempSubControllerUsesARC.get());
        ASSERT_NE(popup, nullptr);
        const TransformationV1* t = C().measureEngine->GetTransformation(QStringLiteral("M-1"),
                                                                         QString::fromLatin1(c.transformation));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(popup->dto.measureID, QStringLiteral("M-1"));
        EXPECT_EQ(popup->dto.tranformationID, QString::fromLatin1(c.transformation));
        // The popup starts from the transformation's own item text, so this has to be compared
        // before Done writes the item back.
        EXPECT_EQ(popup->dto.jsonString, t->actionV1->jsonObject);
        EXPECT_EQ(popup->dto.measureEngine, C().measureEngine.get());
        EXPECT_TRUE(popup->dto.doNotEvaluateExpressions);
        ASSERT_NE(popup->ShownItem(), nullptr);
        Tap(popup->Frame()->btnDone);
        // Done hands the item back; it is the transformation's item again.
        EXPECT_FALSE(t->actionV1->jsonObject.isEmpty());
        EXPECT_TRUE(Settle());
        EXPECT_EQ(C().tempSubControllerUsesARC, nullptr);
        EXPECT_FALSE(MenuOpen());
    }
    Leave();
}

TEST_F(AllItemsRowActions, ATransformationGoneLeavesTheRecommendedInfoEmptyAndWritesNothing) {
    StartWithMappings();
    Made made = MakeFile();
    Open(made.file.file);
    Show(Rendering::Recommended);
    // Opens the menu while the transformation still exists, so that its entry can be tapped after
    // the deletion.
    ASSERT_TRUE(TapRowButton(QStringLiteral("Occupancy sensor"), kMore));
    // Gone between the menu and the tap on its entry.
    C().measureEngine->DeleteTransformation(QStringLiteral("T-5"), QStringLiteral("M-1"));
    ASSERT_TRUE(TapEntry(QStringLiteral("Recommended Info")));
    auto* popup = dynamic_cast<TSubControllerRecommendedInfo*>(C().tempSubControllerUsesARC.get());
    ASSERT_NE(popup, nullptr);
    // With the transformation gone there is no item text, hence no item to show. The popup still
    // opens, and Done must close it without anything to write back.
    EXPECT_TRUE(popup->dto.jsonString.isEmpty());
    EXPECT_EQ(popup->ShownItem(), nullptr);
    Tap(popup->Frame()->btnDone);
    EXPECT_TRUE(Settle());
    EXPECT_EQ(C().tempSubControllerUsesARC, nullptr);
    Leave();
}

// ---- rows hidden by the check box ---------------------------------------------------------------------------

TEST_F(AllItemsRowActions, WithRowsHiddenEachButtonReachesTheTappedRowsEntry) {
    StartWithMappings();
    // For this kind of file the list opens with existing and recommended both on, which the checks
    // below confirm; Show is therefore not needed.
    Made made = MakeFile(5);
    // The lamps' replacement installed everywhere: its row and the lamps' are complete.
    TransformationV1* kit = nullptr;
    il::EditMeasures(made.file.file, [&](TMeasures& measures, Proposals&) {
        for (Measure* m : measures.items)
            for (TransformationV1* t : m->transformations)
                if (t->id == QStringLiteral("T-1")) kit = t;
        // All three targets must be installed for the lamps' rows to count as complete; the
        // socket, the sensor and the exit sign are not touched and keep rows on the screen.
        il::MarkTargets(*kit, il::TargetState::Installed, {made.kitchen, made.office, made.hall});
    });
    il::Store(*app);
    Open(made.file.file);
    ASSERT_TRUE(S().swAllShowExisting->IsChecked());
    ASSERT_TRUE(S().swAllShowRecommended->IsChecked());
    const QStringList all = RowTexts();
    // With complete rows hidden, the position of a shown row no longer equals its position among
    // all entries. A button that went by the wrong one would open the entry of another row, which
    // the loop would see in the title.
    Tap(S().SearchHeader1->chbAdditional);
    ASSERT_TRUE(S().SearchHeader1->chbAdditional->IsChecked());
    const QStringList shown = RowTexts();
    // Makes sure that something is hidden; with all rows shown the loop would prove nothing.
    ASSERT_LT(shown.size(), all.size());
    ASSERT_FALSE(shown.contains(QStringLiteral("T8 lamp")));
    for (const QString& text : shown) {
        SCOPED_TRACE(text.toStdString());
        ASSERT_TRUE(TapRowButton(text.trimmed(), kItems));
        auto* areas = dynamic_cast<TSubControllerAllItemsExistingAreas*>(C().tempSubControllerUsesARC.get());
        ASSERT_NE(areas, nullptr);
        EXPECT_EQ(areas->dto.title, text.trimmed());
        Tap(areas->Frame()->btnDone);
        EXPECT_TRUE(Settle());

        ASSERT_TRUE(TapRowButton(text.trimmed(), kMore));
        ASSERT_FALSE(Menu().isEmpty());
        // The caption keeps the row's indent, so the untrimmed text is compared here, while the
        // popup's title above is trimmed.
        EXPECT_EQ(Menu().front(), QStringLiteral("- ") + text);
        TapMenuLayer();
    }
    // The recommended info of a shown option is that of its own transformation.
    ASSERT_TRUE(Choose(QStringLiteral("Lamp socket"), QStringLiteral("Recommended Info")));
    auto* info = dynamic_cast<TSubControllerRecommendedInfo*>(C().tempSubControllerUsesARC.get());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->dto.tranformationID, QStringLiteral("T-3"));
    Tap(info->Frame()->btnDone);
    EXPECT_TRUE(Settle());
    Leave();
}

// ---- a user's way through -------------------------------------------------------------------------------------

TEST_F(AllItemsRowActions, RemovingAnAreaAndCompletingAChecklistRowIsStored) {
    StartWithMappings();
    // A template of a class the file lacks, and one its lamps qualify for.
    TIBF_Program* program = ChecklistProgram(
        {{QStringLiteral("T-FAN"), QStringLiteral("Fan swap"), QStringLiteral("FAN-1"), QStringLiteral("Fans"),
          QStringLiteral("Fan"), QString(), QStringLiteral("Fan"), QString()},
         {QStringLiteral("T-LED"), QStringLiteral("LED retrofit"), QStringLiteral("LED-1"), QStringLiteral("Lighting"),
          QStringLiteral("Lamp"), QString(), QStringLiteral("Lamp"), QString()}});
    testsupport::StoredFile file = files->File(QStringLiteral("Acme"))
                                       .Kind(5)
                                       .Program(program)
                                       .Stage(1)
                                       .Area(QStringLiteral("Kitchen"), 1)
                                       .Area(QStringLiteral("Office"), 1)
                                       .Save();
    il::SetItem(file.items[0], QStringLiteral("LED lamp"), QStringLiteral("H-LED"), 2);
    // The lamps get different values here, and the removal of the office below takes its lamp out
    // of the checklist's reach.
    MakeLamp(file.items[0], 20);
    il::SetItem(file.items[1], QStringLiteral("T8 lamp"), QStringLiteral("H-T8"), 3);
    MakeLamp(file.items[1], 5);
    file.file->ClientInfo()->SetClassIdentifier(QStringLiteral("ClientInfo"));
    // F1 is the column behind the Households field edited below. At 0 it counts as missing, which
    // gives the checklist the one row this test completes.
    file.file->ClientInfo()->SetF1(0.0);
    const QString office = il::AreaID(file.areas[1]);
    il::EditMeasures(file.file, [&](TMeasures& measures, Proposals&) {
        Measure* m = NewMeasure(measures, QStringLiteral("M-1"), QStringLiteral("Collection"));
        TransformationV1* t =
            il::Exchange(*m, QStringLiteral("T-1"), QStringLiteral("H-T8"), QStringLiteral("unused"), {{office, 3}});
        // Replaces the plain item text given by the exchange, whose name "unused" never shows, by
        // that of a lamp.
        t->actionV1->jsonObject = il::LampText(QStringLiteral("40 W lamp"), QStringLiteral("N-40"), 40);
    });
    il::Store(*app);
    Open(file.file);
    TListViewDisplay& s = S();

    // The office goes through its menu and the screen's box.
    Show(Rendering::Areas);
    ASSERT_TRUE(TapRowButton(QStringLiteral("Office"), kMore));
    Screenshot(QStringLiteral("itemlist_area_menu"));
    ASSERT_TRUE(TapEntry(QStringLiteral("Remove")));
    ASSERT_TRUE(s.rectDialog->Visible());
    Tap(s.btnDialogOk);
    EXPECT_TRUE(Settle());
    EXPECT_EQ(RowTexts(), QStringList{QStringLiteral("Kitchen")});

    // The checklist: the client's households are missing; completed in the item info.
    TSubControllerExitCheckList* checklist = OpenChecklist();
    ASSERT_NE(checklist, nullptr);
    TSubViewFrmExitChecklist& frame = *checklist->Frame();
    // Taps the middle of the tab's header as a user would, with the header's rectangle turned into
    // window coordinates first. It returns whether the tab is then the active one, so a tap that
    // missed fails the caller's ASSERT.
    const auto showTab = [&](ui::TabItem* tab) {
        ui::TabControl* tabs = tab->TabControl();
        const ui::RectF header = tabs->TabRect(tabs->IndexOf(tab));
        const ui::PointF at =
            tabs->LocalToAbsolute(ui::PointF((header.left + header.right) / 2, (header.top + header.bottom) / 2));
        TapAt(QPointF(at.x, at.y));
        return tabs->ActiveTab() == tab;
    };
    ASSERT_TRUE(showTab(frame.TIMissingBuildingObjects));
    Screenshot(QStringLiteral("itemlist_checklist_missing_objects"));
    ASSERT_TRUE(showTab(frame.TIQualificationDetails));
    Screenshot(QStringLiteral("itemlist_checklist_qualification"));
    ASSERT_TRUE(showTab(frame.TIMissingDetailData));
    Screenshot(QStringLiteral("itemlist_checklist_missing_detail"));
    std::vector<RowProbe> rows = screentest::ProbeRows(*frame.lvMissingDetailData);
    QStringList texts;
    for (const RowProbe& row : rows) texts << row.Text;
    ASSERT_EQ(texts, QStringList{QStringLiteral("Client Info")});
    EXPECT_EQ(frame.TIMissingDetailData->GetText(), QStringLiteral("Missing Detail Data (1)"));
    ASSERT_TRUE(clickRowButton(frame.lvMissingDetailData, 0, QStringLiteral("ButtonMiddleRight")));
    EXPECT_TRUE(SettleList(frame.lvMissingDetailData));
    // The item info is held by the checklist and not by the list's controller, since it was opened
    // from within the checklist.
    auto* info = dynamic_cast<TSubControllerItemInfo*>(checklist->TempSubController());
    ASSERT_NE(info, nullptr);
    // The popup works on the client info object itself, given as the other object, as the row
    // stands for no area item.
    EXPECT_EQ(info->dto.otherObject, file.file->ClientInfo());
    ASSERT_NE(info->existingItem, nullptr);
    ASSERT_NE(info->existingItem->generatedViewController, nullptr);
    TDetailViewBOEditorAdapter* adapter = info->existingItem->generatedViewController->LayoutGenerator().GetBOEditorAdapter();
    ASSERT_NE(adapter, nullptr);
    // The editor is looked up by property name, which does not depend on its place in the
    // generated layout.
    TBOEditorAdpaterItem* households = adapter->FindByPropertyName(QStringLiteral("Households"));
    ASSERT_NE(households, nullptr);
    TypeInto(households->editor, QStringLiteral("3"));
    Screenshot(QStringLiteral("itemlist_checklist_item_info"));
    Tap(info->Frame()->btnDone);
    Drain();
    // The row goes and the tab's count drops to 0 with Done, without the checklist being opened
    // again.
    EXPECT_TRUE(screentest::ProbeRows(*frame.lvMissingDetailData).empty());
    EXPECT_EQ(frame.TIMissingDetailData->GetText(), QStringLiteral("Missing Detail Data (0)"));
    EXPECT_TRUE(Settle());
    Tap(frame.btnDone);
    EXPECT_TRUE(Settle());
    Leave();

    // Read back from the store, past the objects in memory.
    const QString clientID = file.file->ClientInfo()->ID.ToString();
    const QString areaID = file.areas[1]->ID.ToString();
    const QString fileID = file.file->ID.ToString();
    // The 3 typed as Households must have reached the F1 column. Text such as "<null>" or "<no
    // row>" would convert to 0 and fail here too.
    EXPECT_EQ(Stored(QStringLiteral("SELECT F1 FROM IBF_CLIENT_INFO WHERE IBF_ClientInfo_ID = '%1'").arg(clientID)).toDouble(), 3.0);
    const QString history = Stored(QStringLiteral("SELECT HISTORY FROM IBF_AREA WHERE IBF_Area_ID = '%1'").arg(areaID));
    // The area's row stays in the table; its removal is recorded as a mark in the history column.
    EXPECT_TRUE(history.contains(QStringLiteral("isDeleted\":true"))) << history.toStdString();
    // The measures are stored as one text with the file, where the office's target of T-1 carries
    // the same mark.
    const QString measures = Stored(QStringLiteral("SELECT FILE_MEASURES FROM IBF_FILE WHERE IBF_File_ID = '%1'").arg(fileID));
    EXPECT_TRUE(measures.contains(QStringLiteral("isDeleted\":true"))) << measures.toStdString();

    // Opened again, the area stays removed and the checklist has nothing missing.
    Open(file.file);
    Show(Rendering::Areas);
    EXPECT_EQ(RowTexts(), QStringList{QStringLiteral("Kitchen")});
    // Fetched anew, as the first checklist was closed together with the screen. An empty list
    // shows that the households were read back and not just held by the old popup.
    checklist = OpenChecklist();
    ASSERT_NE(checklist, nullptr);
    EXPECT_TRUE(screentest::ProbeRows(*checklist->Frame()->lvMissingDetailData).empty());
    Tap(checklist->Frame()->btnDone);
    EXPECT_TRUE(Settle());
    Leave();
}

}  // namespace allitemsrowactionstest
