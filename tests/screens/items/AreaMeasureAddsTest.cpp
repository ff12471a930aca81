// Recommending in the add-items tab: the "Recommend?" button's two looks, and a
// replacement row landing in an area as an exchange, an additional item or an
// accessory, for every origin of the row, with the add-to-area scripts changing the
// item or not; the one exchange per area, the custom collector measure, renaming of
// duplicates, costs and lifetime, the refusals of picks whose source is gone, and the
// recommended info request. Driven through the window where a user would tap; the
// tables set the pick as the search leaves it and tap Done of the count dialog.

#include "app/ApplicationObject.h"
#include "app/NavigationHeader.h"
#include "controls/listview/ListView.h"
#include "controls/listview/MultiDetailObjects.h"
#include "documents/MeasuresAndProposals.h"
#include "engine/proposal/MeasureTemplates.h"
#include "engine/proposal/MeasuresEngine.h"
#include "engine/proposal/ReplacementOptions.h"
#include "model/ProjectFile.h"
#include "model/objectgraph/AreaItemTransport.h"
#include "platform/ui/Edit.h"
#include "screens/frames/ItemCount.h"
#include "screens/items/ItemListController.h"
#include "screens/items/ItemListView.h"
#include "screens/items/RecommendedInfoPopup.h"
#include "tests/screens/items/support/CatalogueFixture.h"
#include "tests/screens/items/support/ItemListFiles.h"
#include "tests/screens/items/support/RecommendFixture.h"
#include "tests/support/LogCapture.h"

#include <QFile>

using screentest::ButtonProbe;
namespace il = itemlisttest;
using Origin = TViewModelReplacementTableDataType;
using Mode = TAddItemMode;

namespace {

// Both refusals are compared as whole messages, so a change to the wording in the program has to
// be made here too.
const QString kDeletedSource = QStringLiteral("Cannot add this measure, you deleted it...");
const QString kCatalogueMissing = QStringLiteral("The catalogue item could not be found.");

// Sets up and lands replacement picks in the Kitchen area of a stored file. OpenKitchen shows the
// area's rows and collects the recommended info requests in presented. Catalogue and FromFile
// build a pick, and Land puts it into the controller's addItemModeData, opens the count dialog and
// taps Done. The results are read back as short texts through M and Custom, such as "exchange LED
// tube 4ft: Kitchen x3", where the first word is the kind of transformation and the last the
// target count. A test opens the tab before it lands a pick and ends with Leave.
class AreaMeasureAdds : public il::RecommendFixture {
protected:
    // The messages shown since `from`.
    QStringList MessagesSince(qsizetype from) const { return dialogs.Texts().mid(from); }

    TListViewDisplay& S() const { return Screen(); }

    // The file with a program measure M-1 that exchanges the old lamp in the office
    // (with prices of its own) and offers an automatic item, and a program measure M-2
    // that adds a panel light in the hall.
    testsupport::StoredFile FileWithMeasures() {
        // The callback fills the measures document once the areas exist, because the targets need
        // their IDs. Here areas[1] is the office and areas[2] the hall; Kitchen is no target yet.
        return LampFile([](TMeasures& document, const testsupport::StoredFile& file) {
            Measure* m1 = NewMeasure(document, QStringLiteral("M-1"), QStringLiteral("Collection"));
            // The program ID keeps M-1 and M-2 apart from the custom collector measure, whose
            // programID is empty. Custom() therefore does not describe them.
            m1->programID = QStringLiteral("P-1");
            TransformationV1* t1 = il::Exchange(*m1, QStringLiteral("T-1"), QStringLiteral("H-OLD"),
                                                QStringLiteral("LED retrofit"), {{il::AreaID(file.areas[1]), 5}});
            // These figures differ on purpose from those of a FromFile row (cost 1, price 2,
            // lifetime 3), so a transformation overwritten from the row would be noticed.
            t1->actionV1->unitItemCost = 7;
            t1->actionV1->unitItemPrice = 99;
            t1->actionV1->unitMaterialTax = 4;
            t1->actionV1->selectedFundingSourceName = QStringLiteral("FS-A");
            t1->actionV1->estimatedUnitLifetimeYears = 12;
            // An automatic item has no transformation of its own yet. A pick of it names only the
            // measure, and landing it creates the transformation.
            auto* automatic = new AutomaticAreaItemReplacement();
            automatic->jsonObject = il::NewItemText(QStringLiteral("Auto LED"), QStringLiteral("H-AUTO"));
            automatic->arrayIndex = 0;
            m1->automaticAreaItems.Add(automatic);
            Measure* m2 = NewMeasure(document, QStringLiteral("M-2"), QStringLiteral("Collection"));
            m2->programID = QStringLiteral("P-1");
            il::Add(*m2, QStringLiteral("T-2"), QStringLiteral("Panel light"), {{il::AreaID(file.areas[2]), 1}});
        });
    }

    void OpenKitchen(const testsupport::StoredFile& file) {
        OpenAddTab(file.file);
        TypeArea(QStringLiteral("Kitchen"));
        // Fixes the row order the tests rely on: row 0 is the old lamp, row 1 the old fixture. A
        // failed ASSERT here leaves only this helper, not the test that called it.
        ASSERT_EQ(AreaRowTexts(), (QStringList{QStringLiteral("Old Lamp"), QStringLiteral("Old Fixture")}));
        // Takes the place of the pop-up, so a request is recorded and nothing opens over the list.
        // It is set after OpenAddTab, on the controller the tab is using.
        Controller().recommendedInfoRequestPresenter = [this](const TAutomationDataRecommended& request) {
            presented.push_back(request);
        };
    }

    // Builds a catalogue pick without costs or a lifetime; a test that needs them sets them on the
    // result. The catalogue ID is derived from the enum's number, so CatalogueItem and the IDs of
    // the catalogue rows must stay in step.
    static std::shared_ptr<TViewModelReplacementTableData> Catalogue(CatalogueItem item, const QString& cls) {
        auto r = std::make_shared<TViewModelReplacementTableData>();
        r->itemType = Origin::fromCatalog;
        r->title = CatalogueCaption(item);
        r->catalogID = rtl::TGUID::FromString(il::CatalogueID(int(item)));
        r->classIdentifier = cls;
        return r;
    }

    // Builds a pick that points into the file's measures by ID only, so it can be made before the
    // file exists and can outlive its source. Its class is "Lamp", the same as the old lamp's,
    // which lets the recommend mode treat it as an exchange.
    static std::shared_ptr<TViewModelReplacementTableData> FromFile(Origin origin, const char* measureID,
                                                                    const char* transformationID) {
        auto r = std::make_shared<TViewModelReplacementTableData>();
        r->itemType = origin;
        r->title = QStringLiteral("file row");
        r->measureID = QString::fromLatin1(measureID);
        r->transformationID = QString::fromLatin1(transformationID);
        r->classIdentifier = QStringLiteral("Lamp");
        r->UnitCost = 1;
        r->UnitPrice = 2;
        r->LifetimeYears = 3;
        return r;
    }

    // The pick as the search leaves it (for the recommend mode: the existing item of
    // the area row), then the count typed and Done tapped in the count dialog.
    void Land(Mode mode, std::shared_ptr<TViewModelReplacementTableData> replacement, const QString& count,
              int existingRow = 0, const std::function<void()>& beforeDone = nullptr) {
        TAddItemModeData& data = Controller().addItemModeData;
        data.mode = mode;
        // Cleared first, so that an item left from an earlier pick cannot reach a mode that uses
        // none.
        data.areaItemExisting = nullptr;
        if (mode == Mode::aiModeRecommend) {
            // The cast also catches a negative row, which becomes a huge unsigned number and fails
            // the check before the list is indexed.
            ASSERT_LT(size_t(existingRow), data.flattenedAreaItemCollection.size());
            data.areaItemExisting = data.flattenedAreaItemCollection[size_t(existingRow)]->itemLink->areaItem;
            data.lvIndexSelected = existingRow;
        }
        data.itemReplacement = std::move(replacement);
        // Opening the dialog lands nothing yet. The callback with DoAddMeasureCountDone runs when
        // CountAndDone taps Done below.
        Controller().ShowItemCountDialog(S().lvAddItemsSearch, nullptr, ui::RectF{0, 0, 400, 80},
                                         [this] { Controller().DoAddMeasureCountDone(); }, nullptr, 1, false);
        // Runs while the count dialog is open. This is how a test removes the source of a pick
        // after it was chosen but before it lands.
        if (beforeDone) beforeDone();
        CountAndDone(count);
    }

    Measure* M(const QString& id) const { return Controller().measureEngine->GetMeasure(id); }
    QStringList Custom() const {
        // Only the first custom measure is described, and an empty list stands for none. Tests
        // that care whether there is a second one check the size of CustomMeasures() themselves.
        const std::vector<Measure*> custom = CustomMeasures();
        return custom.empty() ? QStringList() : Describe(custom.front());
    }
};

// Walks one button through its states in a fixed order: start on row 0, move to row 1, cancel on
// row 1, a tap while disabled, and a start for an item counted 0. Each step begins from the mode
// the one before it left.
TEST_F(AreaMeasureAdds, TheRecommendButtonStartsMovesAndCancelsTheSearchForReplacements) {
    testsupport::StoredFile file = LampFile();
    OpenKitchen(file);
    TControllerListViewDisplay& c = Controller();
    // Probes the row anew on each call, since every tap changes how the buttons are drawn.
    const auto look = [&](int row) { return screentest::ProbeRow(*S().lvAddItemsInArea, row).Button(QStringLiteral("ButtonMiddleRight")); };
    // Both looks share the background glyph; the text, the foreground glyph and the two colours
    // tell them apart.
    const auto isRecommendLook = [](const ButtonProbe& b) {
        return b.Text == QStringLiteral("Recommend") && b.BackgroundGlyph == QStringLiteral("C") &&
               b.ForegroundGlyph == QStringLiteral("Z") && b.BackgroundGlyphColor == 0xFFEEEEEE &&
               b.ForegroundGlyphColor == 0xFF000000;
    };
    const auto isCancelLook = [](const ButtonProbe& b) {
        return b.Text == QStringLiteral("Cancel") && b.BackgroundGlyph == QStringLiteral("C") &&
               b.ForegroundGlyph == QStringLiteral("%") && b.BackgroundGlyphColor == 0xFFCC0000 &&
               b.ForegroundGlyphColor == 0xFFFFFFFF;
    };

    ASSERT_TRUE(TapRecommend(0));
    EXPECT_EQ(c.addItemModeData.mode, Mode::aiModeRecommend);
    EXPECT_EQ(c.addItemModeData.areaItemExisting, oldLamp);
    EXPECT_TRUE(isCancelLook(look(0)));
    EXPECT_EQ(S().edtAddSearchCatalog->TextPrompt(), QStringLiteral("Search Matching Measure"));
    Search(QStringLiteral("led"));
    Screenshot(QStringLiteral("AreaMeasureAdds_1_RecommendMode"));

    // The existing item's count is the preset (at least 1).
    const int tube = LastSearchRow(CatalogueCaption(LedTube));
    // A negative index means the caption is not among the search rows. The rows found are then
    // printed with the failure.
    ASSERT_GE(tube, 0) << SearchRowTexts().join(", ").toStdString();
    ASSERT_TRUE(TapSearchButton(tube));
    ASSERT_NE(c.itemCountDialog, nullptr);
    EXPECT_EQ(c.itemCountDialog->edtCount->GetText(), QStringLiteral("3"));
    // Closes the dialog without Done, so no measure is added and the recommend mode stays on for
    // the next step. The close is deferred and takes effect in Settle.
    c.CloseItemCountDialogDeferred();
    Settle();

    // Another row's button moves the cancel look and restores the first.
    ASSERT_TRUE(TapRecommend(1));
    EXPECT_TRUE(isRecommendLook(look(0)));
    EXPECT_TRUE(isCancelLook(look(1)));
    EXPECT_EQ(c.addItemModeData.areaItemExisting, oldFixture);
    // The selected index has to move together with the existing item, because both describe the
    // row being replaced.
    EXPECT_EQ(c.addItemModeData.lvIndexSelected, 1);
    // The cancel look ends recommending.
    ASSERT_TRUE(TapRecommend(1));
    EXPECT_TRUE(isRecommendLook(look(1)));
    EXPECT_EQ(c.addItemModeData.mode, Mode::aiModeAddExisting);

    // A disabled button does nothing.
    c._isAddItemRecommendButtonDisabled = true;
    ASSERT_TRUE(TapRecommend(0));
    EXPECT_EQ(c.addItemModeData.mode, Mode::aiModeAddExisting);
    EXPECT_TRUE(isRecommendLook(look(1)));
    c._isAddItemRecommendButtonDisabled = false;

    // An item counted 0 presets 1.
    oldLamp->SetItemCount(0);
    ASSERT_TRUE(TapRecommend(0));
    Search(QStringLiteral("led"));
    ASSERT_TRUE(TapSearchButton(LastSearchRow(CatalogueCaption(LedTube))));
    ASSERT_NE(c.itemCountDialog, nullptr);
    EXPECT_EQ(c.itemCountDialog->edtCount->GetText(), QStringLiteral("1"));
    c.CloseItemCountDialogDeferred();
    Settle();
    Leave();
}

// Goes through the whole recommendation by taps and typing, without Land: first a generic item,
// then a specific one for the same lamp.
TEST_F(AreaMeasureAdds, AUserRecommendsAGenericCatalogueItemForTheOldLamp) {
    testsupport::StoredFile file = LampFile();
    OpenKitchen(file);
    ASSERT_TRUE(TapRecommend(0));
    Search(QStringLiteral("led"));
    const int generic = LastSearchRow(CatalogueCaption(LedGeneric));
    ASSERT_GE(generic, 0) << SearchRowTexts().join(", ").toStdString();
    ASSERT_TRUE(TapSearchButton(generic));
    ASSERT_NE(Controller().itemCountDialog, nullptr);
    // Done is tapped without typing a count, so the preset 3 of the old lamp becomes the target in
    // "Kitchen x3".
    Tap(Controller().itemCountDialog->btnDone);
    EXPECT_TRUE(Settle());
    EXPECT_TRUE(Drain());

    // The area list shows the recommendation, and the recommended info opens for the
    // generic item.
    const screentest::RowProbe row = screentest::ProbeRow(*S().lvAddItemsInArea, 0);
    EXPECT_EQ(row.Text, CatalogueCaption(LedGeneric));
    // The row keeps its place but now shows the replacement, with the item it stands for in the
    // detail line.
    EXPECT_EQ(row.Det1, QStringLiteral("Replaces \"Old Lamp\""));
    EXPECT_EQ(Controller().addItemModeData.mode, Mode::aiModeAddExisting);
    ASSERT_EQ(CustomMeasures().size(), 1u);
    EXPECT_EQ(Custom(), QStringList{QStringLiteral("exchange LED lamp (generic): Kitchen x3")});
    ASSERT_EQ(presented.size(), 1u);
    EXPECT_EQ(presented[0].measureID, CustomMeasures().front()->id);
    EXPECT_EQ(presented[0].tranformationID, CustomMeasures().front()->transformations[0]->id);
    // The request carries the item being replaced, while its jsonString describes the replacement.
    EXPECT_EQ(presented[0].existingItem, oldLamp);
    const std::unique_ptr<TIBF_AreaItem> shown =
        TDeSerializeStringToAreaItem::DeSerializeStringToAreaItem(presented[0].jsonString);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->Name(), CatalogueCaption(LedGeneric));
    // The catalogue item's costs reach the new transformation.
    EXPECT_EQ(CustomMeasures().front()->transformations[0]->actionV1->unitItemCost, 20);
    EXPECT_EQ(CustomMeasures().front()->transformations[0]->actionV1->unitInstallationCost, 10);
    Screenshot(QStringLiteral("AreaMeasureAdds_2_AfterTheRecommendation"));

    // A second replacement of the same item in the same area retires the first
    // (one active exchange per area) and reuses the collector measure; a specific
    // item asks for no recommended info.
    ASSERT_TRUE(TapRecommend(0));
    Search(QStringLiteral("tube"));
    const int tube = LastSearchRow(CatalogueCaption(LedTube));
    ASSERT_GE(tube, 0);
    ASSERT_TRUE(TapSearchButton(tube));
    CountAndDone(QStringLiteral("3"));
    ASSERT_EQ(CustomMeasures().size(), 1u);
    // The retired exchange stays in the measure, marked as deleted, and the new one is added after
    // it.
    EXPECT_EQ(Custom(), (QStringList{QStringLiteral("exchange LED lamp (generic): Kitchen x3 deleted"),
                                     QStringLiteral("exchange LED tube 4ft: Kitchen x3")}));
    // Still the one request of the generic item.
    EXPECT_EQ(presented.size(), 1u);
    EXPECT_EQ(screentest::ProbeRow(*S().lvAddItemsInArea, 0).Text, CatalogueCaption(LedTube));
    Leave();
}

// Without a stand-in, the item list's own recommended info opens for the new generic
// item over the screen; its Done goes back into the recommendation, and the pop-up is gone.
TEST_F(AreaMeasureAdds, TheItemListsRecommendedInfoOpensForTheNewGenericItem) {
    testsupport::StoredFile file = LampFile();
    // Opens the tab directly and not through OpenKitchen, which would replace the presenter that
    // this test needs.
    OpenAddTab(file.file);
    TypeArea(QStringLiteral("Kitchen"));
    ASSERT_TRUE(TapRecommend(0));
    Search(QStringLiteral("led"));
    const int generic = LastSearchRow(CatalogueCaption(LedGeneric));
    ASSERT_GE(generic, 0);
    ASSERT_TRUE(TapSearchButton(generic));
    ASSERT_NE(Controller().itemCountDialog, nullptr);
    Tap(Controller().itemCountDialog->btnDone);
    EXPECT_TRUE(Settle());
    EXPECT_TRUE(Drain());

    // Searches the control tree depth first for the pop-up's frame. The lambda is held in a
    // std::function because it calls itself, and the cast on its last return gives all returns the
    // same type, without which the return type could not be deduced.
    std::function<TSubViewFrmRecommendedInfo*(ui::Control*)> find = [&](ui::Control* control) {
        if (auto* frame = dynamic_cast<TSubViewFrmRecommendedInfo*>(control)) return frame;
        for (int i = 0; i < control->ChildrenCount(); ++i)
            if (TSubViewFrmRecommendedInfo* found = find(control->Children(i))) return found;
        return static_cast<TSubViewFrmRecommendedInfo*>(nullptr);
    };
    TSubViewFrmRecommendedInfo* shown = find(&S());
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->lblTitle->GetText().contains(CatalogueCaption(LedGeneric)));
    Tap(shown->btnDone);
    EXPECT_TRUE(Settle());
    // The frame has left the control tree, so shown must not be used from here on.
    EXPECT_EQ(find(&S()), nullptr);
    ASSERT_EQ(CustomMeasures().size(), 1u);
    const std::unique_ptr<TIBF_AreaItem> stored = TDeSerializeStringToAreaItem::DeSerializeStringToAreaItem(
        CustomMeasures().front()->transformations[0]->actionV1->jsonObject);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->Name(), CatalogueCaption(LedGeneric));
    // The new transformation has to be in the file's own measures text too, not just in the
    // objects the controller works with.
    EXPECT_TRUE(file.file->FileMeasures().ValueOrDefault().contains(CustomMeasures().front()->transformations[0]->id));
    Leave();
}

// Runs picks from the file's measures through both modes, with and without a script that renames
// the item, and checks M-1, the collector measure and M-2 after each. Every case stores a new
// file, since landing changes M-1.
TEST_F(AreaMeasureAdds, EachOriginLandsAsTheModeAndTheScriptsDecide) {
    struct Case {
        const char* name;
        Mode mode;
        Origin origin;
        const char* measureID;
        const char* transformationID;
        bool scriptsChange;
        QStringList m1;
        QStringList custom;
    };
    const QString m1Before = QStringLiteral("exchange LED retrofit: Office x5");
    // An unchanged same-hash pick adds Kitchen to the existing T-1, even in the additional mode,
    // where it stays an exchange. Once the scripts change the item it no longer matches T-1: an
    // exchange goes to the collector measure, an additional item becomes a new transformation in
    // M-1. An automatic item gets a new transformation in its own measure, and an item used in
    // another measure is copied to the collector.
    const Case cases[] = {
        {"exchange, same hash, scripts leave it", Mode::aiModeRecommend, Origin::fromExistingMeasureWithSameHash, "M-1",
         "T-1", false, {QStringLiteral("exchange LED retrofit: Office x5 Kitchen x3")}, {}},
        {"exchange, same hash, scripts change it", Mode::aiModeRecommend, Origin::fromExistingMeasureWithSameHash,
         "M-1", "T-1", true, {m1Before}, {QStringLiteral("exchange Scripted LED: Kitchen x3")}},
        {"additional, same hash, scripts leave it", Mode::aiModeRecommendAdditional,
         Origin::fromExistingMeasureWithSameHash, "M-1", "T-1", false,
         {QStringLiteral("exchange LED retrofit: Office x5 Kitchen x3")}, {}},
        {"additional, same hash, scripts change it", Mode::aiModeRecommendAdditional,
         Origin::fromExistingMeasureWithSameHash, "M-1", "T-1", true,
         {m1Before, QStringLiteral("add Scripted LED: Kitchen x3")}, {}},
        {"exchange, automatic item", Mode::aiModeRecommend, Origin::fromExistingMeasureAutoItem, "M-1", "", false,
         {m1Before, QStringLiteral("exchange Auto LED: Kitchen x3")}, {}},
        {"additional, automatic item, scripts change it", Mode::aiModeRecommendAdditional,
         Origin::fromExistingMeasureAutoItem, "M-1", "", true, {m1Before, QStringLiteral("add Scripted LED: Kitchen x3")},
         {}},
        {"exchange, used in another measure", Mode::aiModeRecommend, Origin::fromUsedInOtherMeasure, "M-2", "T-2",
         false, {m1Before}, {QStringLiteral("exchange Panel light: Kitchen x3")}},
        {"additional, used in another measure", Mode::aiModeRecommendAdditional, Origin::fromUsedInOtherMeasure, "M-2",
         "T-2", false, {m1Before}, {QStringLiteral("add Panel light: Kitchen x3")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::StoredFile file = FileWithMeasures();
        OpenKitchen(file);
        // Replies stay set until they are cleared, so one from an earlier case would otherwise
        // change this case's item too.
        hooks.replies.clear();
        // The ItemAdd reply gives the item another name, which is how a script makes it differ
        // from its source.
        if (c.scriptsChange)
            hooks.SetReply(FakeItemHooks::THook::ItemAdd,
                           {{{QStringLiteral("Name"), meta::TValue(QStringLiteral("Scripted LED"))}}, {}});
        Land(c.mode, FromFile(c.origin, c.measureID, c.transformationID), QStringLiteral("3"));
        EXPECT_EQ(Describe(M(QStringLiteral("M-1"))), c.m1);
        EXPECT_EQ(Custom(), c.custom);
        // M-2 is only a source. A pick from it leaves its own transformation and the hall target
        // untouched.
        EXPECT_EQ(Describe(M(QStringLiteral("M-2"))),
                  QStringList{QStringLiteral("add Panel light: Hall x1")});
        // Appending an area leaves the shared transformation's figures as stored.
        const TransformationV1* t1 = Controller().measureEngine->GetTransformation(QStringLiteral("M-1"), QStringLiteral("T-1"));
        ASSERT_NE(t1, nullptr);
        // The row brings 1, 2 and 3 for cost, price and lifetime. The stored 7, 99 and 12 show
        // that these reach only new transformations and not a shared one.
        EXPECT_EQ(t1->actionV1->unitItemCost, 7);
        EXPECT_EQ(t1->actionV1->unitItemPrice, 99);
        EXPECT_EQ(t1->actionV1->unitMaterialTax, 4);
        EXPECT_EQ(t1->actionV1->selectedFundingSourceName, QStringLiteral("FS-A"));
        EXPECT_EQ(t1->actionV1->estimatedUnitLifetimeYears, 12);
        EXPECT_EQ(Controller().addItemModeData.mode, Mode::aiModeAddExisting);
        Leave();
    }
}

TEST_F(AreaMeasureAdds, AnAutomaticItemOfATemplateLandsInACopyOfTheTemplate) {
    // The built-in control template offers an automatic item while the test runs.
    Measure* templ = CustomMeasureTemplates().items[2];
    // The template is found by position, so its title is checked before it is changed.
    ASSERT_EQ(templ->title, QStringLiteral("Custom Control Measure"));
    auto* automatic = new AutomaticAreaItemReplacement();
    automatic->jsonObject = il::NewItemText(QStringLiteral("Template LED"), QStringLiteral("H-TPL"));
    templ->automaticAreaItems.Add(automatic);
    // The template list outlives this test. The destructor empties the template's automatic items
    // on every way out, including a failed ASSERT; it clears the whole list, not just the item
    // added here.
    struct Restore {
        Measure* templ;
        ~Restore() { templ->automaticAreaItems.Clear(); }
    } restore{templ};
    struct Case {
        const char* name;
        Mode mode;
        QString expected;
    };
    const Case cases[] = {
        {"exchange", Mode::aiModeRecommend, QStringLiteral("exchange Template LED: Kitchen x3")},
        {"additional item", Mode::aiModeRecommendAdditional, QStringLiteral("add Template LED: Kitchen x3")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::StoredFile file = LampFile();
        OpenKitchen(file);
        auto pick = FromFile(Origin::fromProgramMeasureAutoItem, "", "");
        // FromFile takes plain character strings, so the template's ID is set afterwards.
        pick->measureID = templ->id;
        Land(c.mode, pick, QStringLiteral("3"));
        std::vector<Measure*> copies;
        // The copy has an ID of its own and names its origin in templateMeasureID, which is how it
        // is found among the file's measures.
        for (Measure* m : Measures().items)
            if (m->templateMeasureID == templ->id) copies.push_back(m);
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(Describe(copies.front()), QStringList{c.expected});
        // A template no longer offered adds nothing.
        pick->measureID = QStringLiteral("{0000DEAD-0000-4000-8000-000000000009}");
        Land(c.mode, pick, QStringLiteral("3"));
        EXPECT_EQ(Measures().items.Count(), 1);
        Leave();
    }
}

// Both picks land in the recommend mode, but an exchange needs the class of the existing item.
// "LAMP" matches the old lamp's class because letter case is ignored, while "Sensor" does not and
// becomes an additional item.
TEST_F(AreaMeasureAdds, TheReplacementsClassDecidesBetweenExchangeAndAdditionalItem) {
    struct Case {
        const char* name;
        CatalogueItem item;
        const char* cls;
        QString expected;
    };
    const Case cases[] = {
        {"a class that differs in letter case only", LedUpper, "LAMP",
         QStringLiteral("exchange LED retrofit upper: Kitchen x3")},
        {"another class", Sensor, "Sensor", QStringLiteral("add Occupancy sensor: Kitchen x3")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::StoredFile file = LampFile();
        OpenKitchen(file);
        Land(Mode::aiModeRecommend, Catalogue(c.item, QString::fromLatin1(c.cls)), QStringLiteral("3"));
        EXPECT_EQ(Custom(), QStringList{c.expected});
        Leave();
    }
}

// The collector measure is created only when something needs it. A later pick goes into the same
// one, even when it is of another kind: first an addition, then an exchange.
TEST_F(AreaMeasureAdds, TheFirstCatalogueAddCreatesTheCollectorMeasureAndLaterAddsReuseIt) {
    testsupport::StoredFile file = LampFile();
    OpenKitchen(file);
    EXPECT_TRUE(CustomMeasures().empty());
    Land(Mode::aiModeRecommendAdditional, Catalogue(LedKit, QStringLiteral("Lamp")), QStringLiteral("2"));
    ASSERT_EQ(CustomMeasures().size(), 1u);
    const Measure* custom = CustomMeasures().front();
    EXPECT_EQ(custom->usage, QStringLiteral("Collection"));
    // An empty program ID is what sets the collector apart from the measures of a program.
    EXPECT_TRUE(custom->programID.isEmpty());
    // A typed 0 is kept as the target. The lower limit of 1 belongs to the dialog's preset, not to
    // the count that lands.
    Land(Mode::aiModeRecommend, Catalogue(LedTube, QStringLiteral("Lamp")), QStringLiteral("0"));
    ASSERT_EQ(CustomMeasures().size(), 1u);
    // A count of 0 gives a target of 0.
    EXPECT_EQ(Custom(), (QStringList{QStringLiteral("add LED lamp kit 4ft: Kitchen x2"),
                                     QStringLiteral("exchange LED tube 4ft: Kitchen x0")}));
    Leave();
}

// Every field gets a different number, so two figures swapped on the way would show at once. The
// row's MaintananceInstalationCost, for example, is the 4 that must arrive as
// unitMaintenanceLaborCost.
TEST_F(AreaMeasureAdds, TheRowsCostsAndLifetimeReachANewTransformationInOrder) {
    testsupport::StoredFile file = LampFile();
    OpenKitchen(file);
    auto r = Catalogue(LedTube, QStringLiteral("Lamp"));
    r->UnitCost = 1;
    r->InstallationCost = 2;
    r->MaintananceItemCost = 3;
    r->MaintananceInstalationCost = 4;
    r->MaintananceOtherCost = 5;
    r->UnitPrice = 6;
    r->InstallationPrice = 7;
    r->taxMaterial = 8;
    r->taxInstallation = 9;
    r->LifetimeYears = 10;
    Land(Mode::aiModeRecommend, r, QStringLiteral("3"));
    ASSERT_EQ(CustomMeasures().size(), 1u);
    const TransformationActionV1& a = *CustomMeasures().front()->transformations[0]->actionV1;
    EXPECT_EQ((std::vector<double>{a.unitItemCost, a.unitInstallationCost, a.unitMaintenanceItemCost,
                                   a.unitMaintenanceLaborCost, a.unitMaintenanceOtherCost, a.unitItemPrice,
                                   a.unitInstallationPrice, a.unitMaterialTax, a.unitInstallationTax,
                                   a.estimatedUnitLifetimeYears}),
              (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    Leave();
}

// The same tube is added twice to Kitchen, the second time always as an additional item. What
// changes between the cases is the kind of the first one, which the message must name.
TEST_F(AreaMeasureAdds, ADuplicateRecommendationInTheAreaIsRenamedNamingTheKindOfTheFirst) {
    struct Case {
        const char* name;
        std::function<void()> first;
        QString kind;
    };
    // Serves both as the first add of one case and as the duplicate in all of them.
    const auto additionalTube = [this] {
        Land(Mode::aiModeRecommendAdditional, Catalogue(LedTube, QStringLiteral("Lamp")), QStringLiteral("1"));
    };
    const Case cases[] = {
        {"after an exchange",
         [this] { Land(Mode::aiModeRecommend, Catalogue(LedTube, QStringLiteral("Lamp")), QStringLiteral("3")); },
         QStringLiteral("a recommended item")},
        {"after an additional item", additionalTube, QStringLiteral("an additional recommendation")},
        {"after an accessory",
         [this] {
             // An accessory needs a recommendation to belong to, so the kit is landed first. The
             // tube is then attached to the row selected in the area list, here row 0.
             Land(Mode::aiModeRecommend, Catalogue(LedKit, QStringLiteral("Lamp")), QStringLiteral("3"));
             S().lvAddItemsInArea->SetItemIndex(0);
             Land(Mode::aiModeAssociatedRecommendation, Catalogue(LedTube, QStringLiteral("Lamp")), QStringLiteral("1"));
         },
         QStringLiteral("an associated item")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::StoredFile file = LampFile();
        // With the classes mapped an item's hash follows its name, so a new name is enough to make
        // the duplicate a different item.
        MapClasses(file);
        OpenKitchen(file);
        const qsizetype shown = dialogs.Texts().size();
        c.first();
        // The first add must pass without a message. Otherwise the message checked below could
        // come from the setup and not from the duplicate.
        EXPECT_TRUE(MessagesSince(shown).isEmpty()) << MessagesSince(shown).join(" | ").toStdString();
        const qsizetype before = dialogs.Texts().size();
        additionalTube();
        EXPECT_EQ(MessagesSince(before), QStringList{QStringLiteral("The same item already exists in this Area as ") +
                                                     c.kind + QStringLiteral("\r\nThe new item was renamed.")});
        ASSERT_FALSE(CustomMeasures().empty());
        // The duplicate is the last transformation added; it keeps its name with " - 1" after it.
        EXPECT_EQ(ItemName(*CustomMeasures().front()->transformations.Items().back()), QStringLiteral("LED tube 4ft - 1"));
        Leave();
    }
}

TEST_F(AreaMeasureAdds, ARenameThatLeavesTheHashUnchangedStopsAtTheFirstNewName) {
    // Without class mappings the hash does not follow the name.
    testsupport::StoredFile file = LampFile();
    OpenKitchen(file);
    // Starts before the first add, so that it catches whatever the renaming logs.
    testsupport::LogCapture log;
    Land(Mode::aiModeRecommendAdditional, Catalogue(LedTube, QStringLiteral("Lamp")), QStringLiteral("1"));
    Land(Mode::aiModeRecommendAdditional, Catalogue(LedTube, QStringLiteral("Lamp")), QStringLiteral("1"));
    EXPECT_EQ(Custom(), (QStringList{QStringLiteral("add LED tube 4ft: Kitchen x1"),
                                     QStringLiteral("add LED tube 4ft - 1: Kitchen x1")}));
    // One line means one attempt. As a new name does not change the hash, trying " - 2" and
    // further would never end the clash, so the item lands as " - 1".
    EXPECT_EQ(log.LinesWith(QStringLiteral("does not change its hash")).size(), 1);
    Leave();
}

// In each case the source disappears while the count dialog is open. Done must then show one
// message and leave everything as it was, including the exchange already in place.
TEST_F(AreaMeasureAdds, APickWhoseSourceIsGoneChangesNothing) {
    struct Case {
        const char* name;
        std::shared_ptr<TViewModelReplacementTableData> pick;
        std::function<void()> removeSource;
        QString message;
    };
    // The picks hold only IDs, so they can be built before the loop has stored a file. The
    // removals run later, inside Land, on the file of their own case.
    const Case cases[] = {
        {"a catalogue item not found", Catalogue(LedTube, QStringLiteral("Lamp")),
         [this] { QFile::remove(documents->Path() + QStringLiteral("/TAVO/CSV/Lamp.csv")); }, kCatalogueMissing},
        {"a same-hash transformation deleted", FromFile(Origin::fromExistingMeasureWithSameHash, "M-1", "T-1"),
         [this] { Controller().measureEngine->DeleteTransformation(QStringLiteral("T-1"), QStringLiteral("M-1")); },
         kDeletedSource},
        {"the measure of an automatic item deleted", FromFile(Origin::fromExistingMeasureAutoItem, "M-1", ""),
         [this] { Controller().measureEngine->DeleteMeasure(QStringLiteral("M-1")); }, kDeletedSource},
        {"a transformation of another measure deleted", FromFile(Origin::fromUsedInOtherMeasure, "M-2", "T-2"),
         [this] { Controller().measureEngine->DeleteTransformation(QStringLiteral("T-2"), QStringLiteral("M-2")); },
         kDeletedSource},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case deletes the catalogue's Lamp.csv, which the kit landed at the start of
        // each later case needs.
        ResetCatalogue();
        testsupport::StoredFile file = FileWithMeasures();
        OpenKitchen(file);
        // Puts an active exchange on the old lamp. A successful pick would retire it, so a pick
        // that fails must be refused before that happens.
        Land(Mode::aiModeRecommend, Catalogue(LedKit, QStringLiteral("Lamp")), QStringLiteral("3"));
        const QStringList before = Custom();
        ASSERT_EQ(before, QStringList{QStringLiteral("exchange LED lamp kit 4ft: Kitchen x3")});
        const qsizetype shown = dialogs.Texts().size();
        // Drops whatever the setup may have requested, so the check below concerns the failed pick
        // alone.
        presented.clear();
        Land(Mode::aiModeRecommend, c.pick, QStringLiteral("3"), 0, c.removeSource);
        EXPECT_EQ(MessagesSince(shown), QStringList{c.message});
        EXPECT_EQ(Custom(), before);
        EXPECT_TRUE(presented.empty());
        // The row still shows the earlier replacement, so the area list was not changed either.
        EXPECT_EQ(screentest::ProbeRow(*S().lvAddItemsInArea, 0).Text, CatalogueCaption(LedKit));
        Leave();
    }
}

// Goes through the two kinds of add that depend on the area field: with an empty field, with a
// name no area has, without a selected row, and with a new name. The first three add nothing but
// must still take the tab out of its adding mode.
TEST_F(AreaMeasureAdds, TheAreaFieldDecidesWhetherAdditionalAndAssociatedAddsHappen) {
    testsupport::StoredFile file = LampFile();
    OpenKitchen(file);
    TControllerListViewDisplay& c = Controller();

    // The additional mode whose area field went empty: nothing added, the user told,
    // and the tab back in add-existing with the area field and the way out open.
    Tap(S().btnAddAdditionalItem);
    Settle();
    ASSERT_EQ(S().btnAddAdditionalItem->GetText(), QStringLiteral("Cancel"));
    // Emptied after the mode was started with an area typed in, so the check has to happen when
    // the pick lands.
    S().edtAddAdrea->SetText(QString());
    const qsizetype shown = dialogs.Texts().size();
    Land(Mode::aiModeRecommendAdditional, Catalogue(LedKit, QStringLiteral("Lamp")), QStringLiteral("1"));
    EXPECT_TRUE(CustomMeasures().empty());
    EXPECT_EQ(MessagesSince(shown),
              QStringList{QStringLiteral("Please choose or create an area before adding a measure.")});
    EXPECT_EQ(S().btnAddAdditionalItem->GetText(), QStringLiteral("Add Measure"));
    // The flag and the button's text have to go back together, as both tell whether the additional
    // mode is on.
    EXPECT_FALSE(c.modeAddItemAddAdditionalRecommendation);
    EXPECT_TRUE(S().edtAddAdrea->Enabled());
    EXPECT_TRUE(S().NavigationHeader1->btnLeft->Enabled());
    EXPECT_TRUE(S().btnAddItemsBack->Enabled());

    // The associated mode on an area no area has: nothing added, the controls reset.
    TypeArea(QStringLiteral("Garage"));
    Tap(S().btnAddAdditionalItem);
    Settle();
    // An associated add needs an area that already exists. It does not create Garage, as the last
    // check of this step shows.
    Land(Mode::aiModeAssociatedRecommendation, Catalogue(LedKit, QStringLiteral("Lamp")), QStringLiteral("1"));
    EXPECT_TRUE(CustomMeasures().empty());
    EXPECT_EQ(S().btnAddAdditionalItem->GetText(), QStringLiteral("Add Measure"));
    EXPECT_FALSE(c.modeAddItemAddAdditionalRecommendation);
    EXPECT_EQ(c.FindAreaByName(QStringLiteral("Garage")), nullptr);

    // An associated add without a selected row adds nothing but resets the tab.
    TypeArea(QStringLiteral("Kitchen"));
    Tap(S().btnAddAdditionalItem);
    Settle();
    // Kitchen does exist here, so the missing selection is the only reason why nothing is added.
    S().lvAddItemsInArea->SetItemIndex(-1);
    Land(Mode::aiModeAssociatedRecommendation, Catalogue(LedKit, QStringLiteral("Lamp")), QStringLiteral("1"));
    EXPECT_TRUE(CustomMeasures().empty());
    EXPECT_EQ(S().btnAddAdditionalItem->GetText(), QStringLiteral("Add Measure"));
    EXPECT_TRUE(S().edtAddAdrea->Enabled());

    // An additional add on a new area name makes the area.
    TypeArea(QStringLiteral("Porch"));
    // Unlike the associated mode, the additional mode creates the area it does not find and puts
    // the item there.
    Land(Mode::aiModeRecommendAdditional, Catalogue(LedKit, QStringLiteral("Lamp")), QStringLiteral("2"));
    ASSERT_NE(c.FindAreaByName(QStringLiteral("Porch")), nullptr);
    EXPECT_EQ(Custom(), QStringList{QStringLiteral("add LED lamp kit 4ft: Porch x2")});
    Leave();
}

// Three picks land one after another in the same open file. Only the generic item leads to a
// request; for the other two it is dropped without stopping the tests that follow in the loop.
TEST_F(AreaMeasureAdds, TheRecommendedInfoRequestIsDroppedForACompleteItemOrUnreadableText) {
    testsupport::StoredFile file = LampFile([](TMeasures& document, const testsupport::StoredFile& f) {
        Measure* m2 = NewMeasure(document, QStringLiteral("M-2"), QStringLiteral("Collection"));
        m2->programID = QStringLiteral("P-1");
        TransformationV1* t = il::Add(*m2, QStringLiteral("T-2"), QStringLiteral("Panel light"),
                                      {{il::AreaID(f.areas[2]), 1}});
        // Replaces the item text that il::Add has written, so the pick is found in M-2 but its
        // text cannot be read as an item.
        t->actionV1->jsonObject = QStringLiteral("not an item");
    });
    OpenKitchen(file);
    struct Case {
        const char* name;
        std::shared_ptr<TViewModelReplacementTableData> pick;
        size_t requests;
    };
    const Case cases[] = {
        {"a generic item", Catalogue(LedGeneric, QStringLiteral("Lamp")), 1},
        {"a specific item", Catalogue(LedTube, QStringLiteral("Lamp")), 0},
        {"text that does not read as an item", FromFile(Origin::fromUsedInOtherMeasure, "M-2", "T-2"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared in each pass, since the expected number is per pick and not a running total.
        presented.clear();
        Land(Mode::aiModeRecommend, c.pick, QStringLiteral("3"));
        EXPECT_EQ(presented.size(), c.requests);
        // Holds whether the request was presented or dropped: the controller keeps none behind for
        // the next pick.
        EXPECT_EQ(Controller().automationDataRecommended, nullptr);
    }
    Leave();
}

}  // namespace
