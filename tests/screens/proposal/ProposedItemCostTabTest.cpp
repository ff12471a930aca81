// The proposed item cost tab driven through the window: the price editor panel
// (margin, tax, funding source, incentive), usage taps in both groupings with the
// ambiguous usage, the cell colours, the name filter, the cost dialog from a cell, and
// what the write-back stores in the file's measures.

#include "app/ApplicationObject.h"
#include "app/PresentationController.h"
#include "app/StartupObject.h"
#include "app/StyledButtons.h"
#include "casefile/FileStates.h"
#include "documents/MeasuresAndProposals.h"
#include "documents/ProposalResults.h"
#include "engine/proposal/MeasuresEngine.h"
#include "engine/proposal/ProposalProjections.h"
#include "model/ClassMappings.h"
#include "model/LocalDatabase.h"
#include "model/ProjectFile.h"
#include "platform/json/JsonBinding.h"
#include "platform/log/WorkerThread.h"
#include "platform/orm/ObjectManager.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Form.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Host.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/NumberBox.h"
#include "platform/ui/TabControl.h"
#include "platform/ui/TextControl.h"
#include "screens/items/RecommendedInfoPopup.h"
#include "screens/proposal/AdditionalCostDialog.h"
#include "screens/proposal/ControllerProposalNew.h"
#include "screens/proposal/ProposalDialogs.h"
#include "screens/proposal/ProposalViewNew.h"
#include "sync/SyncJob.h"
#include "tests/screens/proposal/support/DayWorkspace.h"
#include "tools/fakeserver/DayFixture.h"

#include <QRegularExpression>
#include <QWidget>

using namespace proposaltest;

namespace {

using Col = TControllerProposalNew;

// A lamp in two rooms with two replacements (the LED with a wall plate), a fan and an
// added sensor.
const std::vector<AreaSpec> kTabAreas = {
    {QStringLiteral("Kitchen"), {{QStringLiteral("Lamp")}, {QStringLiteral("Fan"), QStringLiteral("Fans")}}},
    {QStringLiteral("Hall"), {{QStringLiteral("Lamp")}}},
};
const std::vector<OptionSpec> kTabOptions = {
    {QStringLiteral("T-LED"), QStringLiteral("exchange"), QStringLiteral("Lamp"), QStringLiteral("LED Lamp"),
     QStringLiteral("Lighting"), {{QStringLiteral("Kitchen"), 1}, {QStringLiteral("Hall"), 1}}, {100, 40, 0, 50, 0, 0}},
    {QStringLiteral("T-CFL"), QStringLiteral("exchange"), QStringLiteral("Lamp"), QStringLiteral("CFL Lamp"),
     QStringLiteral("Lighting"), {{QStringLiteral("Kitchen"), 1}, {QStringLiteral("Hall"), 1}}, {80, 30, 0, 0, 0, 0}},
    {QStringLiteral("T-PLATE"), QStringLiteral("associated"), QString(), QStringLiteral("Wall Plate"),
     QStringLiteral("Lighting"), {{QStringLiteral("Kitchen"), 1}, {QStringLiteral("Hall"), 1}}, {5, 2, 8, 3, 0, 0},
     QStringLiteral("T-LED")},
    {QStringLiteral("T-FAN"), QStringLiteral("exchange"), QStringLiteral("Fan"), QStringLiteral("EC Fan"),
     QStringLiteral("Fans"), {{QStringLiteral("Kitchen"), 1}}, {300, 100, 0, 0, 0, 0}},
};

// The unit values the file's proposal measures hold for a transformation (of the
// proposal's clone of it), read back from the stored documents.
struct Stored {
    double priceMaterial = -1, priceLabor = -1, taxMaterial = -1, taxInstallation = -1, costMaterial = -1;
    std::vector<bool> used;
};

class ItemTab : public ProposalFixture {
protected:
    TIBF_File* LampFile(const std::vector<FundingSourceSpec>& sources = {}) {
        if (!sources.empty()) MakeProgram(sources, {});
        return MakeFile(0, kTabAreas, kTabOptions);
    }
    // The clone of `transformationID` (its collector's id) in the proposal's measures.
    Stored StoredValues(TIBF_File* file, const QString& transformationID) {
        TMeasuresEngine engine;
        engine.SetFile(file);
        Stored stored;
        const Proposals* proposals = engine.GetProposals();
        if (!proposals || proposals->items.Count() == 0) return stored;
        for (const Measure* measure : engine.GetMeasuresForProposal(proposals->items[0]->id))
            for (const TransformationV1* t : measure->transformations)
                if (t->id == transformationID && t->actionV1) {
                    const TransformationActionV1& a = *t->actionV1;
                    stored = {a.unitItemPrice, a.unitInstallationPrice, a.unitMaterialTax, a.unitInstallationTax,
                              a.unitItemCost, {}};
                    for (const AreaTarget* target : a.targets) stored.used.push_back(target->usedInProposal);
                }
        return stored;
    }
    // The unit labor cost of the proposal's clone of the transformation.
    double StoredCostLabor(TIBF_File* file, const QString& transformationID) {
        TMeasuresEngine engine;
        engine.SetFile(file);
        const Proposals* proposals = engine.GetProposals();
        if (!proposals || proposals->items.Count() == 0) return -1;
        for (const Measure* measure : engine.GetMeasuresForProposal(proposals->items[0]->id))
            for (const TransformationV1* t : measure->transformations)
                if (t->id == transformationID && t->actionV1) return t->actionV1->unitInstallationCost;
        return -1;
    }
    void OpenPriceEditor() {
        Tap(View()->btnEditPrice);
        ASSERT_TRUE(View()->layPopupPriceEditor->Visible());
    }
    // Types the value and taps the button; a confirmation is answered Yes.
    void Apply(ui::Edit* edit, const QString& text, ui::Control* button) {
        TypeInto(edit, text);
        dialogs.Script({ui::mrYes});
        Tap(button);
        Drain();
    }
    ui::CellAppearance Look(int col, int row) {
        ui::CellAppearance look;
        Ctl().GridProposedItemCostCellAppearance(col, row, look);
        return look;
    }
    int RowOf(const QString& name) const { return int(Column(Col::colPiProposedItem).indexOf(name)); }
};

TEST_F(ItemTab, TheRowsOfEveryOptionWithTheirPrefixes) {
    Enter(LampFile());
    EXPECT_EQ(Column(Col::colPiProposedItem),
              QStringList({"LED Lamp", "(optional) CFL Lamp", "   (associated) Wall Plate", "EC Fan"}));
    EXPECT_EQ(Column(Col::colPiCheckbox), QStringList({"2", "", "", "2"}));
    EXPECT_EQ(RowText(0), QStringLiteral("LED Lamp | 2 | $0.00 | $50.00 | $0.00 | $50.00 | $100.00 | $40.00 | $140.00"));
    EXPECT_TRUE(View()->lblAmbiguous->GetText().isEmpty());
    Leave();
}

TEST_F(ItemTab, TheTabIsLaidOutAgainWhenTheWindowChangesItsWidth) {
    Enter(LampFile());
    TProposalViewNew& v = *View();
    ui::Grid& grid = *v.sgProposedItems;
    const auto right = [](const ui::Control* c) { return c->AbsoluteRect().right; };
    const auto left = [](const ui::Control* c) { return c->AbsoluteRect().left; };
    // The filters share the row beside "Edit Price" without covering it, the columns are
    // the designed fractions of the grid's width, the labels stand over their columns.
    const auto expectLaidOut = [&](float formWidth) {
        SCOPED_TRACE(formWidth);
        ASSERT_EQ(host->GetForm().Width(), formWidth);
        EXPECT_EQ(v.layFilters->Width(), formWidth);
        EXPECT_EQ(v.laySearchFilter->Width(), v.layClassFilter->Width());
        EXPECT_NEAR(right(v.btnChangeClassTypeFilter) + 2 * 4, left(v.btnEditPrice), 0.5f);
        EXPECT_LE(right(v.edtFilterClassType), left(v.btnChangeClassTypeFilter));
        EXPECT_LE(right(v.edtSearch), left(v.edtFilterClassType));
        EXPECT_NEAR(right(v.btnEditPrice) + 4 + v.layFilters->Padding().right, formWidth, 0.5f);
        EXPECT_NEAR(grid.Columns(Col::colPiProposedItem)->Width(), 0.3f * grid.Width(), 0.01f);
        EXPECT_NEAR(grid.Columns(Col::colPiCostTotal)->Width(), 0.082f * grid.Width(), 0.01f);
        float priceLabor = grid.Position().x, costLabor = grid.Position().x;
        for (int col = 0; col < Col::colPiPriceLabor; ++col) priceLabor += grid.Columns(col)->Width();
        for (int col = 0; col < Col::colPiCostLabor; ++col) costLabor += grid.Columns(col)->Width();
        EXPECT_NEAR(v.lblPrice->Position().x, priceLabor, 0.01f);
        EXPECT_NEAR(v.lblCost->Position().x, costLabor, 0.01f);
    };
    expectLaidOut(768);
    const float firstGridWidth = grid.Width();

    // The window resized as a user drags its edge: narrower, then wider.
    for (const int width : {600, 1100}) {
        host->Widget()->resize(width, 1024);
        Drain();
        expectLaidOut(float(width));
        EXPECT_NE(grid.Width(), firstGridWidth);
        Screenshot(QStringLiteral("proposal_items_width_%1").arg(width));
    }
    host->Widget()->resize(768, 1024);
    Drain();
    expectLaidOut(768);
    Leave();
}

TEST_F(ItemTab, AMarginThenATaxThroughThePriceEditor) {
    TIBF_File* file = LampFile();
    Enter(file);
    OpenPriceEditor();
    EXPECT_EQ(View()->btnEditPrice->GetText(), QStringLiteral("Hide Price"));
    EXPECT_EQ(View()->edtMargin->GetText(), QStringLiteral("15"));
    Pick(View()->cbMarginSelector, 1);  // Material Only
    Apply(View()->edtMargin, QStringLiteral("20"), View()->btnApplyMargin);
    EXPECT_EQ(LastDialog(), QString::fromLatin1(TControllerProposalNew::kMarginQuestion));
    EXPECT_EQ(dialogs.Records().back().defaultButton, ui::mbYes);
    EXPECT_EQ(RowText(0), QStringLiteral("LED Lamp | 2 | $120.00 | $50.00 | $0.00 | $170.00 | $100.00 | $40.00 | $140.00"));
    // Every shown row, used or not, associated rows included.
    EXPECT_EQ(Ctl().CellText(Col::colPiPriceMaterial, 1), QStringLiteral("$96.00"));
    EXPECT_EQ(Ctl().CellText(Col::colPiPriceMaterial, 2), QStringLiteral("$6.00"));
    EXPECT_EQ(Ctl().CellText(Col::colPiPriceLabor, 2), QStringLiteral("$3.00"));

    // The form's "Material && Labor" shows one ampersand in both selectors, in the open
    // list as in the field.
    Tap(View()->cbTaxSelector);
    ASSERT_TRUE(View()->cbTaxSelector->DroppedDown());
    Screenshot(QStringLiteral("proposal_tax_selector_open"));
    Tap(View()->cbTaxSelector->ListBox()->ItemByIndex(0));
    EXPECT_EQ(View()->cbTaxSelector->SelectedText(), QStringLiteral("Material & Labor"));
    EXPECT_EQ(View()->cbMarginSelector->Items().ToStringList(),
              QStringList({"Material & Labor", "Material Only", "Labor Only"}));
    Apply(View()->edtTax, QStringLiteral("10"), View()->btnApplyTax);
    EXPECT_EQ(LastDialog(), QString::fromLatin1(TControllerProposalNew::kTaxQuestion));
    // Taxes 12 and 5: the "Tax" column their sum, "Total" prices plus taxes.
    EXPECT_EQ(RowText(0), QStringLiteral("LED Lamp | 2 | $120.00 | $50.00 | $17.00 | $187.00 | $100.00 | $40.00 | $140.00"));

    // No keeps the prices; a text that is no number asks nothing and changes nothing.
    dialogs.Script({ui::mrNo});
    TypeInto(View()->edtMargin, QStringLiteral("50"));
    Tap(View()->btnApplyMargin);
    Drain();
    const size_t asked = dialogs.Records().size();
    const double percentage = Ctl().currentProposal->fundingSourceIncentivePercentage;
    const std::pair<ui::Edit*, ui::Control*> fields[] = {
        {View()->edtMargin, View()->btnApplyMargin},
        {View()->edtTax, View()->btnApplyTax},
        {View()->edtFundingSourceIncentivePercentage, View()->btnApplyFundingSourceIncentivePercentage}};
    for (const auto& [edit, button] : fields)
        for (const char* text : {"", "1..2"}) {
            TypeInto(edit, QString::fromLatin1(text));
            Tap(button);
        }
    Drain();
    EXPECT_EQ(dialogs.Records().size(), asked);
    EXPECT_EQ(Ctl().currentProposal->fundingSourceIncentivePercentage, percentage);
    EXPECT_EQ(RowText(0), QStringLiteral("LED Lamp | 2 | $120.00 | $50.00 | $17.00 | $187.00 | $100.00 | $40.00 | $140.00"));
    // A comma stays in the field; Apply refuses the number by the field's name and
    // changes nothing.
    const char* const captions[] = {"Margin [%]", "Tax [%]", "Allocation Incentive [%]"};
    for (size_t i = 0; i < std::size(fields); ++i)
        for (const char* text : {"17,5", "1,612.50"}) {
            SCOPED_TRACE(std::string(captions[i]) + " <- " + text);
            const qsizetype shown = dialogs.Texts().size();
            TypeInto(fields[i].first, QString::fromLatin1(text));
            EXPECT_EQ(fields[i].first->GetText(), QString::fromLatin1(text));
            Tap(fields[i].second);
            Drain();
            const QString written = QByteArray(text) == "17,5" ? QStringLiteral("17.5") : QStringLiteral("1612.50");
            EXPECT_EQ(dialogs.Texts().mid(shown),
                      QStringList{QStringLiteral("%1: \"%2\" is not a number; decimals are written with a point (%3)")
                                      .arg(QString::fromLatin1(captions[i]), QString::fromLatin1(text), written)});
        }
    EXPECT_EQ(Ctl().currentProposal->fundingSourceIncentivePercentage, percentage);
    EXPECT_EQ(RowText(0), QStringLiteral("LED Lamp | 2 | $120.00 | $50.00 | $17.00 | $187.00 | $100.00 | $40.00 | $140.00"));
    Leave();

    const Stored led = StoredValues(file, QStringLiteral("T-LED"));
    EXPECT_EQ(led.priceMaterial, 120);
    EXPECT_EQ(led.priceLabor, 50);
    EXPECT_EQ(led.taxMaterial, 12);
    EXPECT_EQ(led.taxInstallation, 5);
    EXPECT_EQ(StoredValues(file, QStringLiteral("T-PLATE")).priceMaterial, 6);
}

TEST_F(ItemTab, ZeroPricesAreRedEvenOnUnusedRowsAssociatedRowsGreen) {
    Enter(LampFile());
    const int cfl = 1, plate = 2, fan = 3;
    struct Case {
        int col, row;
        ui::TAlphaColor fill;  // 0: not filled
        float opacity;
    };
    const Case cases[] = {
        {Col::colPiPriceMaterial, cfl, 0xFFCC0000, 0.3f},  // unused and 0
        {Col::colPiPriceLabor, cfl, 0xFFCC0000, 0.3f},
        {Col::colPiPriceTax, cfl, 0xFFEEEEEE, 0.3f},  // taxes of 0 are not marked
        {Col::colPiProposedItem, cfl, 0xFFEEEEEE, 0.3f},
        {Col::colPiPriceMaterial, plate, 0xFF009900, 0.3f},
        {Col::colPiPriceMaterial, fan, 0xFFCC0000, 0.3f},
        {Col::colPiCostMaterial, fan, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.col << "/" << c.row);
        const ui::CellAppearance look = Look(c.col, c.row);
        EXPECT_EQ(look.filled, c.fill != 0);
        if (c.fill) {
            EXPECT_EQ(look.fill, c.fill);
        }
        EXPECT_FLOAT_EQ(look.opacity, c.opacity);
    }
    // In the area grouping: headers light grey, the other cells white unless a price is 0.
    Pick(View()->cbGrouping, 1);
    EXPECT_EQ(Column(Col::colPiProposedItem).first(), QStringLiteral("Area: Kitchen"));
    EXPECT_EQ(Look(Col::colPiProposedItem, 0).fill, 0xFFEEEEEEu);
    EXPECT_FLOAT_EQ(Look(Col::colPiProposedItem, 0).opacity, 1);
    EXPECT_EQ(Look(Col::colPiProposedItem, 1).fill, 0xFFFFFFFFu);
    EXPECT_EQ(Look(Col::colPiPriceMaterial, 1).fill, 0xFFCC0000u);
    Leave();
}

TEST_F(ItemTab, CheckingAnAlternativeUnchecksTheOtherAssociatedRowsAreIndependent) {
    TIBF_File* file = LampFile();
    Enter(file);
    const int cfl = 1, plate = 2, fan = 3;
    TapCell(Col::colPiCheckbox, cfl);
    EXPECT_EQ(Column(Col::colPiCheckbox), QStringList({"", "2", "", "2"}));
    TapCell(Col::colPiCheckbox, plate);
    EXPECT_EQ(Column(Col::colPiCheckbox), QStringList({"", "2", "2", "2"}));
    TapCell(Col::colPiCheckbox, fan);  // the only option: unchecked, nothing else moves
    EXPECT_EQ(Column(Col::colPiCheckbox), QStringList({"", "2", "2", ""}));
    EXPECT_TRUE(Ctl().isModified);
    // A tab switch writes the rows back and refreshes from the measures.
    ui::TabControl* tabs = View()->tcProposalView;
    const ui::RectF header = tabs->TabRect(1);
    const ui::RectF at = tabs->AbsoluteRect();
    TapAt(QPointF(at.left + (header.left + header.right) / 2, at.top + (header.top + header.bottom) / 2));
    EXPECT_EQ(tabs->ActiveTab(), View()->tabOtherCostSavings);
    EXPECT_FALSE(Ctl().isModified);
    tabs->SetActiveTab(View()->tabProposedItemCost);
    EXPECT_EQ(Column(Col::colPiCheckbox), QStringList({"", "2", "2", ""}));
    Leave();
    EXPECT_EQ(StoredValues(file, QStringLiteral("T-LED")).used, std::vector<bool>({false, false}));
    EXPECT_EQ(StoredValues(file, QStringLiteral("T-CFL")).used, std::vector<bool>({true, true}));
    EXPECT_EQ(StoredValues(file, QStringLiteral("T-PLATE")).used, std::vector<bool>({true, true}));
    EXPECT_EQ(StoredValues(file, QStringLiteral("T-FAN")).used, std::vector<bool>({false}));
}

TEST_F(ItemTab, UsageInSomeAreasOnlyIsSetByAreaAndLocksTheUngroupedGrid) {
    TIBF_File* file = LampFile();
    Enter(file);
    Pick(View()->cbGrouping, 1);
    EXPECT_EQ(Column(Col::colPiProposedItem),
              QStringList({"Area: Kitchen", "LED Lamp", "Wall Plate", "CFL Lamp", "EC Fan", "Area: Hall", "LED Lamp",
                           "Wall Plate", "CFL Lamp"}));
    EXPECT_TRUE(View()->lblAmbiguous->GetText().isEmpty());
    Screenshot(QStringLiteral("proposal_items_by_area"));
    const int hallLed = 6;
    TapCell(Col::colPiCheckbox, hallLed);
    EXPECT_EQ(Ctl().CellText(Col::colPiCheckbox, hallLed), QString());
    EXPECT_EQ(Ctl().CellText(Col::colPiCheckbox, 1), QStringLiteral("2"));

    // Ungrouped, the LED is used in one room only: the light check, the grid locked.
    Pick(View()->cbGrouping, 0);
    EXPECT_EQ(Column(Col::colPiCheckbox).first(), QStringLiteral("5"));
    EXPECT_EQ(Column(Col::colPiQty).first(), QStringLiteral("1")) << "only the room where it is used";
    EXPECT_EQ(View()->lblAmbiguous->GetText(), QStringLiteral("Grid disabled. Use Grouped by Area."));
    TapCell(Col::colPiCheckbox, 1);
    TapCell(Col::colPiPriceMaterial, 0);
    EXPECT_EQ(Column(Col::colPiCheckbox).mid(0, 2), QStringList({"5", ""}));
    EXPECT_EQ(Ctl().tempSubController, nullptr);
    Screenshot(QStringLiteral("proposal_items_ambiguous"));

    // Uniform again by area: the plain check and an open grid.
    Pick(View()->cbGrouping, 1);
    TapCell(Col::colPiCheckbox, hallLed);
    Pick(View()->cbGrouping, 0);
    EXPECT_EQ(Column(Col::colPiCheckbox).first(), QStringLiteral("2"));
    EXPECT_TRUE(View()->lblAmbiguous->GetText().isEmpty());
    Leave();
    EXPECT_EQ(StoredValues(file, QStringLiteral("T-LED")).used, std::vector<bool>({true, true}));
}

TEST_F(ItemTab, ANameFilterLimitsTheMarginTheWriteBackCoversEveryRow) {
    TIBF_File* file = LampFile();
    Enter(file);
    TapCell(Col::colPiCheckbox, 1);  // CFL instead of LED
    TypeInto(View()->edtSearch, QStringLiteral("EC fan"));
    EXPECT_EQ(Column(Col::colPiProposedItem), QStringList({"EC Fan"}));
    OpenPriceEditor();
    Pick(View()->cbMarginSelector, 0);
    Apply(View()->edtMargin, QStringLiteral("10"), View()->btnApplyMargin);
    EXPECT_EQ(RowText(0), QStringLiteral("EC Fan | 1 | $330.00 | $110.00 | $0.00 | $440.00 | $300.00 | $100.00 | $400.00"));
    TypeInto(View()->edtSearch, QString());
    EXPECT_EQ(Column(Col::colPiProposedItem).size(), 4);
    EXPECT_EQ(Ctl().CellText(Col::colPiPriceMaterial, 0), QStringLiteral("$0.00"));
    TypeInto(View()->edtSearch, QStringLiteral("lamp"));
    Leave();
    EXPECT_EQ(StoredValues(file, QStringLiteral("T-FAN")).priceMaterial, 330);
    EXPECT_EQ(StoredValues(file, QStringLiteral("T-LED")).priceMaterial, 0);
    EXPECT_EQ(StoredValues(file, QStringLiteral("T-CFL")).used, std::vector<bool>({true, true}));
    EXPECT_EQ(StoredValues(file, QStringLiteral("T-LED")).used, std::vector<bool>({false, false}));
}

TEST_F(ItemTab, AFundingSourcePricesItsItemsTheIncentiveWaitsForApply) {
    TIBF_File* file = LampFile({{QStringLiteral("Utility A"), 25, {{QStringLiteral("LED Lamp"), 90, 35}}},
                                {QStringLiteral("Utility B"), 10, {}}});
    Enter(file);
    OpenPriceEditor();
    EXPECT_EQ(View()->cbFundingSource->Items().Count(), 2);
    EXPECT_TRUE(View()->lblFundingSourcePrompt->Visible());
    Pick(View()->cbFundingSource, 0);
    EXPECT_FALSE(View()->lblFundingSourcePrompt->Visible());
    EXPECT_EQ(RowText(0), QStringLiteral("LED Lamp | 2 | $90.00 | $35.00 | $0.00 | $125.00 | $100.00 | $40.00 | $140.00"));
    EXPECT_EQ(Ctl().CellText(Col::colPiPriceMaterial, 1), QStringLiteral("$0.00")) << "not in the price list";
    EXPECT_EQ(View()->edtFundingSourceIncentivePercentage->GetText(), QStringLiteral("25"));
    EXPECT_EQ(Ctl().currentProposal->fundingSourceIncentivePercentage, 0);
    Tap(View()->btnApplyFundingSourceIncentivePercentage);
    EXPECT_EQ(Ctl().currentProposal->fundingSourceIncentivePercentage, 25);
    EXPECT_EQ(Ctl().currentProposal->selectedFundingSourceName, QStringLiteral("Utility A"));
    EXPECT_EQ(View()->edtFundingSourceIncentivePercentage->GetText(), QStringLiteral("25"));
    Screenshot(QStringLiteral("proposal_price_editor"));
    Leave();
    EXPECT_EQ(StoredValues(file, QStringLiteral("T-LED")).priceMaterial, 90);
    // The next visit selects the proposal's funding source again.
    Enter(file);
    EXPECT_EQ(View()->cbFundingSource->SelectedText(), QStringLiteral("Utility A"));
    EXPECT_EQ(Ctl().CellText(Col::colPiPriceMaterial, 0), QStringLiteral("$90.00"));
    Leave();
}

// Entering gives the rows not yet priced from the proposal's funding source its name
// and, where its price list has the item, its prices; those go into the measures at
// once only where they differ from what the measures hold, so a visit to an item
// already at those prices writes nothing on entering.
TEST_F(ItemTab, EnteringWritesTheFundingSourcesPricesOnlyWhereTheyDiffer) {
    MakeProgram({{QStringLiteral("Utility A"), 25,
                  {{QStringLiteral("LED Lamp"), 0, 50}, {QStringLiteral("EC Fan"), 250, 90}}}});
    struct Case {
        const char* transformation;
        const char* item;
        double priceMaterial, priceLabor;  // the price list's, held before entering or not
        bool written;
    };
    const Case cases[] = {{"T-LED", "LED Lamp", 0, 50, false}, {"T-FAN", "EC Fan", 250, 90, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        std::vector<OptionSpec> options;
        for (const OptionSpec& option : kTabOptions)
            if (option.id == QLatin1String(c.transformation)) options.push_back(option);
        TIBF_File* file = MakeFile(0, kTabAreas, options);
        // A proposal that prices from the funding source; its measures do not name it yet.
        WithEngine(file, [](TMeasuresEngine& engine) {
            const QString id = engine.AddProposal(QStringLiteral("Proposal 1"), QString());
            engine.UseAllFirstOptionsInProposal(id);
            engine.GetProposal(id)->selectedFundingSourceName = QStringLiteral("Utility A");
        });
        // Its results stored, as the synchronisation screen stores them.
        ASSERT_TRUE(StoreProposalResults(file));
        app->SaveAnchor();
        TKOFileState* state = GetFileState(file);
        ASSERT_NE(state, nullptr);
        state->SetIsModified(false);
        const QString measures = file->FileMeasures().ValueOrDefault();
        Enter(file);
        EXPECT_EQ(Ctl().CellText(Col::colPiPriceMaterial, 0), rtl::Format(QStringLiteral("%m"), {c.priceMaterial}));
        EXPECT_EQ(Ctl().CellText(Col::colPiPriceLabor, 0), rtl::Format(QStringLiteral("%m"), {c.priceLabor}));
        EXPECT_EQ(file->FileMeasures().ValueOrDefault() != measures, c.written);
        EXPECT_EQ(app->IsFileModified(file), c.written);
        EXPECT_EQ(StoredValues(file, QString::fromLatin1(c.transformation)).priceMaterial, c.written ? c.priceMaterial : 0);
        Leave();
        EXPECT_EQ(StoredValues(file, QString::fromLatin1(c.transformation)).priceMaterial, c.priceMaterial);
    }
}

TEST_F(ItemTab, TheCostDialogFromACellUngroupedAndByArea) {
    TIBF_File* file = LampFile();
    Enter(file);
    TapCell(Col::colPiPriceMaterial, 0);
    auto* dialog = dynamic_cast<TSubControllerProposalItemCost*>(Ctl().tempSubController.get());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->view->lblTitle->GetText(), QStringLiteral("Cost and price for LED Lamp"));
    TypeInto(dialog->view->edtPriceMaterial, QStringLiteral("135"));
    Tap(dialog->view->btnDone);
    EXPECT_TRUE(Settle());
    EXPECT_EQ(Ctl().tempSubController, nullptr);
    EXPECT_EQ(Ctl().CellText(Col::colPiPriceMaterial, 0), QStringLiteral("$135.00"));
    EXPECT_TRUE(Ctl().isModified);

    // By area the values reach the transformation at once, and every row of it.
    Pick(View()->cbGrouping, 1);
    TapCell(Col::colPiPriceLabor, 6);  // the Hall's LED
    dialog = dynamic_cast<TSubControllerProposalItemCost*>(Ctl().tempSubController.get());
    ASSERT_NE(dialog, nullptr);
    TypeInto(dialog->view->edtPriceLabor, QStringLiteral("65"));
    Tap(dialog->view->btnDone);
    EXPECT_TRUE(Settle());
    EXPECT_EQ(Ctl().CellText(Col::colPiPriceLabor, 1), QStringLiteral("$65.00"));
    EXPECT_EQ(Ctl().CellText(Col::colPiPriceMaterial, 1), QStringLiteral("$135.00"));
    TapCell(Col::colPiProposedItem, 0);  // a header opens nothing
    EXPECT_EQ(Ctl().tempSubController, nullptr);
    Leave();
    EXPECT_EQ(StoredValues(file, QStringLiteral("T-LED")).priceLabor, 65);
    EXPECT_EQ(StoredValues(file, QStringLiteral("T-LED")).priceMaterial, 135);
}

TEST_F(ItemTab, ARowWhoseTransformationVanishedIsSkippedByTheWriteBack) {
    TIBF_File* file = LampFile();
    Enter(file);
    // The LED's transformation goes from the proposal's measure behind the screen's back.
    const TProposalItemCostDTO* led = Ctl().proposalDTOs->GetProposalItemCostDTOByRow(0, {}, {});
    ASSERT_NE(led, nullptr);
    ASSERT_FALSE(led->instances.empty());
    const QString measureID = led->instances[0]->responsibleMeasureID;
    TransformationV1* gone = Ctl().measureEngine->GetTransformation(measureID, led->instances[0]->transformationID);
    ASSERT_NE(gone, nullptr);
    for (Measure* measure : Ctl().measureEngine->GetMeasuresForProposal(Ctl().currentProposal->id))
        if (measure->id == measureID) measure->transformations.Remove(gone);
    OpenPriceEditor();
    Pick(View()->cbMarginSelector, 0);
    Apply(View()->edtMargin, QStringLiteral("10"), View()->btnApplyMargin);
    Leave();
    EXPECT_EQ(StoredValues(file, QStringLiteral("T-LED")).priceMaterial, -1) << "no such transformation";
    EXPECT_EQ(StoredValues(file, QStringLiteral("T-FAN")).priceMaterial, 330);
}

// Each field of the cost dialog takes a text that reads as a number within its range,
// and an emptied field as 0 (the user cleared it); a text that is no number (a comma
// typed among the digits included), or a number below 0, is refused at Done with a message naming it: the dialog stays open
// with the text as typed and nothing reaches the row or the store (read back through a
// second object manager after leaving).
TEST_F(ItemTab, EachFieldOfTheCostDialogRefusesATextThatIsNoNumberNamingIt) {
    using Box = TProposalNumberBox * TSubViewFrmProposalItemCost::*;
    struct Case {
        const char* typed;
        Box box;
        int field;  // in Stored order: price material, price labor, tax material, tax installation, cost material, cost labor
        bool taken;
        double value;
        const char* message;
    };
    const Case cases[] = {
        {"12.5", &TSubViewFrmProposalItemCost::edtCostMaterial, 4, true, 12.5, nullptr},
        {"-3", &TSubViewFrmProposalItemCost::edtCostLabor, 5, false, 0, "Labor Cost: \"-3\" is not between 0 and 100000000."},
        {"1-2", &TSubViewFrmProposalItemCost::edtPriceMaterial, 0, false, 0, "Material Price: \"1-2\" is not a number."},
        {"-", &TSubViewFrmProposalItemCost::edtPriceLabor, 1, false, 0, "Labor Price: \"-\" is not a number."},
        {"1.2.3", &TSubViewFrmProposalItemCost::edtTaxMaterial, 2, false, 0, "Material Tax: \"1.2.3\" is not a number."},
        {"", &TSubViewFrmProposalItemCost::edtTaxInstallation, 3, true, 0, nullptr},
        // A comma is typed into the field and refused, naming the way to write the number.
        {"17,5", &TSubViewFrmProposalItemCost::edtCostMaterial, 4, false, 0,
         "Material Cost: \"17,5\" is not a number; decimals are written with a point (17.5)"},
        {"1,612.50", &TSubViewFrmProposalItemCost::edtCostMaterial, 4, false, 0,
         "Material Cost: \"1,612.50\" is not a number; decimals are written with a point (1612.50)"},
        {"17.5", &TSubViewFrmProposalItemCost::edtCostMaterial, 4, true, 17.5, nullptr},
    };
    const std::vector<double> given = {400, 150, 5, 6, 300, 100};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        TIBF_File* file = MakeFile(0, {{QStringLiteral("Kitchen"), {{QStringLiteral("Fan"), QStringLiteral("Fans")}}}},
                                   {{QStringLiteral("T-FAN"), QStringLiteral("exchange"), QStringLiteral("Fan"),
                                     QStringLiteral("EC Fan"), QStringLiteral("Fans"), {{QStringLiteral("Kitchen"), 1}},
                                     {300, 100, 400, 150, 5, 6}}});
        Enter(file);
        const QString before = RowText(0);
        TapCell(Col::colPiPriceMaterial, 0);
        auto* dialog = dynamic_cast<TSubControllerProposalItemCost*>(Ctl().tempSubController.get());
        ASSERT_NE(dialog, nullptr);
        TProposalNumberBox* box = dialog->view->*c.box;
        const qsizetype messages = dialogs.Texts().size();
        TypeInto(box, QString::fromLatin1(c.typed));
        Tap(dialog->view->btnDone);
        EXPECT_TRUE(Drain());
        if (c.taken) {
            EXPECT_EQ(dialogs.Texts().size(), messages);
            EXPECT_TRUE(Settle());
            EXPECT_EQ(Ctl().tempSubController, nullptr);
        } else {
            ASSERT_EQ(dialogs.Texts().size(), messages + 1);
            EXPECT_EQ(dialogs.Texts().back(), QString::fromUtf8(c.message));
            ASSERT_EQ(Ctl().tempSubController.get(), dialog) << "the dialog stays open";
            EXPECT_EQ(box->GetText(), QString::fromLatin1(c.typed));
            Tap(dialog->view->btnCancel);
            EXPECT_TRUE(Settle());
            EXPECT_EQ(RowText(0), before);
        }
        Leave();
        // What was stored, through a second object manager.
        TLocalDatabase second;
        auto* stored = second.ObjectManager()->Find<TIBF_File>(file->ID);
        ASSERT_NE(stored, nullptr);
        const Stored values = StoredValues(stored, QStringLiteral("T-FAN"));
        const double read[] = {values.priceMaterial, values.priceLabor, values.taxMaterial, values.taxInstallation,
                               values.costMaterial, StoredCostLabor(stored, QStringLiteral("T-FAN"))};
        for (int field = 0; field < 6; ++field)
            EXPECT_EQ(read[field], c.taken && field == c.field ? c.value : given[size_t(field)]) << "field " << field;
    }
}

// ---- the fake server's day: one figure for the funding source's incentive --------------------------

// A margin applied to the proposal's prices: the incentive follows the new material
// prices at once, the same figure in the workspace and on the report page, and in the
// results the workspace stores (30 % of six lamps at $9.50 and 42 %: $24.28).
TEST_F(DayWorkspace, AfterAMarginTheWorkspaceTheReportAndTheStoredResultsShowOneIncentive) {
    ASSERT_NO_FATAL_FAILURE(EnterTheSiteAssessment());
    ASSERT_EQ(Ctl().currentProposal->title, QStringLiteral("Lighting Upgrade"));
    EXPECT_EQ(Label(), QStringLiteral("$26.10"));
    EXPECT_DOUBLE_EQ(ReportIncentives(), 26.1);
    ASSERT_NE(ReportView(), nullptr);
    const qsizetype reportLoads = ReportView()->loads.size();

    Tap(View()->btnEditPrice);
    Pick(View()->cbMarginSelector, 0);  // Material & Labor
    TypeInto(View()->edtMargin, QStringLiteral("42"));
    dialogs.Script({ui::mrYes});
    Tap(View()->btnApplyMargin);
    Drain();
    EXPECT_EQ(RowText(0), QStringLiteral("LED Tube 4ft 18W | 6 | $13.49 | $8.52 | $0.91 | $22.92 | $9.50 | $6.00 | $15.50"));
    const double incentive = 0.3 * 6 * 9.5 * 1.42;
    EXPECT_EQ(Label(), QStringLiteral("$24.28"));
    EXPECT_NEAR(ReportIncentives(), incentive, 1e-9);
    EXPECT_EQ(View()->edtFundingSourceIncentivePercentage->GetText(), QStringLiteral("30"));
    Screenshot(QStringLiteral("proposal_day_margin_incentive"));
    // The report page reloads on the deferred update.
    Settle();
    EXPECT_GT(ReportView()->loads.size(), reportLoads);

    // Leaving saves the prices with the results of the same calculation.
    Leave();
    const std::vector<double> stored = StoredIncentives();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_NEAR(stored[0], incentive, 1e-9);
}

// The price editor's drop-down lists the file's funding sources (its comma text read as
// the program reads it), the proposal's selected and the prompt hidden; picking the
// other source prices the items from its list, and the proposal's source, the
// incentive, the report page and the stored proposal follow at once.
TEST_F(DayWorkspace, TheAllocationListsTheFilesSourcesAndAPickPricesTheProposalAndItsIncentive) {
    ASSERT_NO_FATAL_FAILURE(EnterTheSiteAssessment());
    const QString proposalID = Ctl().currentProposal->id;
    Tap(View()->btnEditPrice);
    ui::ComboBox* box = View()->cbFundingSource;
    EXPECT_EQ(box->Items().ToStringList(), QStringList({"Utility Rebate", "State Energy Fund"}));
    EXPECT_EQ(box->SelectedText(), QStringLiteral("Utility Rebate"));
    EXPECT_FALSE(View()->lblFundingSourcePrompt->Visible());
    EXPECT_EQ(Label(), QStringLiteral("$26.10"));
    Screenshot(QStringLiteral("proposal_day_allocation"));
    Tap(box);
    ASSERT_TRUE(box->DroppedDown());
    Screenshot(QStringLiteral("proposal_day_allocation_list"));
    Tap(box->ListBox()->ItemByIndex(1));
    Drain();
    EXPECT_EQ(box->SelectedText(), QStringLiteral("State Energy Fund"));
    EXPECT_FALSE(View()->lblFundingSourcePrompt->Visible());
    EXPECT_EQ(View()->edtFundingSourceIncentivePercentage->GetText(), QStringLiteral("0")) << "the source's default";
    EXPECT_EQ(RowText(0), QStringLiteral("LED Tube 4ft 18W | 6 | $15.75 | $13.50 | $0.91 | $30.16 | $9.50 | $6.00 | $15.50"));
    const double incentive = 0.3 * 6 * 15.75;  // the proposal's 30 % of the new material prices
    EXPECT_EQ(Label(), QStringLiteral("$28.35"));
    EXPECT_NEAR(ReportIncentives(), incentive, 1e-9);
    EXPECT_EQ(Ctl().currentProposal->selectedFundingSourceName, QStringLiteral("State Energy Fund"));
    Settle();

    Leave();
    EXPECT_EQ(StoredFundingSource(proposalID), QStringLiteral("State Energy Fund"));
    const ItemFigures stored = StoredProposalItem(proposalID, QStringLiteral("LED Tube 4ft 18W"));
    EXPECT_EQ(stored.priceMaterial, 15.75);
    EXPECT_EQ(stored.priceLabor, 13.5);
    const std::vector<double> incentives = StoredIncentives();
    ASSERT_EQ(incentives.size(), 1u);
    EXPECT_NEAR(incentives[0], incentive, 1e-9);

    // Entering again shows the source picked.
    ASSERT_NO_FATAL_FAILURE(EnterWorkspace());
    EXPECT_EQ(View()->cbFundingSource->SelectedText(), QStringLiteral("State Energy Fund"));
    EXPECT_FALSE(View()->lblFundingSourcePrompt->Visible());
    EXPECT_EQ(Label(), QStringLiteral("$28.35"));
    Leave();
}

// A cost typed in the cost dialog belongs to the measure, prices and taxes to the
// proposal: each stays through a tab switch, a switch of proposal, leaving and
// entering again, the recommended info of the item in the item list and a new start
// of the program; the cost reaches the file's measure (its action and its new item)
// and every proposal, whose own prices stay, ungrouped and grouped by area.
TEST_F(DayWorkspace, ATypedCostPriceAndTaxStayAndTheCostReachesTheMeasureAndEveryProposal) {
    ASSERT_NO_FATAL_FAILURE(EnterTheSiteAssessment());
    const QString led = QStringLiteral("LED Tube 4ft 18W");
    const QString first = Ctl().currentProposal->id;
    // A second proposal (the prices copied), whose labor price is its own; back to the first.
    Tap(View()->btnAddProposal);
    Drain();
    const QString second = Ctl().currentProposal->id;
    ASSERT_NE(second, first);
    TapCell(Col::colPiPriceLabor, 0);
    auto* dialog = dynamic_cast<TSubControllerProposalItemCost*>(Ctl().tempSubController.get());
    ASSERT_NE(dialog, nullptr);
    TypeInto(dialog->view->edtPriceLabor, QStringLiteral("11"));
    Tap(dialog->view->btnDone);
    Settle();
    Tap(View()->btnPreviousProposal);
    Drain();
    ASSERT_EQ(Ctl().currentProposal->id, first);

    // Material cost 20, labor price 30, material tax 1.5 on the LED row.
    TapCell(Col::colPiCostMaterial, 0);
    dialog = dynamic_cast<TSubControllerProposalItemCost*>(Ctl().tempSubController.get());
    ASSERT_NE(dialog, nullptr);
    TypeInto(dialog->view->edtCostMaterial, QStringLiteral("20"));
    TypeInto(dialog->view->edtPriceLabor, QStringLiteral("30"));
    TypeInto(dialog->view->edtTaxMaterial, QStringLiteral("1.5"));
    Tap(dialog->view->btnDone);
    Settle();
    const QString typed = QStringLiteral("LED Tube 4ft 18W | 6 | $14.50 | $30.00 | $1.50 | $46.00 | $20.00 | $6.00 | $26.00");
    EXPECT_EQ(GridRow(led), typed);
    const auto expectKept = [&](const char* when) {
        SCOPED_TRACE(when);
        ASSERT_EQ(Ctl().currentProposal->id, first);
        EXPECT_EQ(GridRow(led), typed);
        const std::unique_ptr<ProposalResultProjections> report = ReportProjections();
        const ItemFigures shown = ProjectedFigures(report.get(), led);
        EXPECT_EQ(shown.costMaterial, 20);
        EXPECT_EQ(shown.priceLabor, 30);
        EXPECT_EQ(shown.taxMaterial, 1.5);
    };

    ASSERT_NO_FATAL_FAILURE(TapTab(View()->tabOtherCostSavings));
    ASSERT_NO_FATAL_FAILURE(TapTab(View()->tabProposedItemCost));
    expectKept("after a tab switch");
    // The other proposal: the measure's cost, its own prices.
    Tap(View()->btnNextProposal);
    Drain();
    ASSERT_EQ(Ctl().currentProposal->id, second);
    EXPECT_EQ(GridRow(led), QStringLiteral("LED Tube 4ft 18W | 6 | $14.50 | $11.00 | $0.91 | $26.41 | $20.00 | $6.00 | $26.00"));
    Tap(View()->btnPreviousProposal);
    Drain();
    expectKept("after a switch of proposal");

    Leave();
    ASSERT_NO_FATAL_FAILURE(EnterWorkspace());
    expectKept("entered again");
    Leave();
    const ItemFigures stored = StoredProposalItem(first, led);
    EXPECT_EQ(stored.costMaterial, 20);
    EXPECT_EQ(stored.priceLabor, 30);
    EXPECT_EQ(stored.taxMaterial, 1.5);
    EXPECT_EQ(stored.priceMaterial, 14.5);
    EXPECT_EQ(StoredProposalItem(second, led).costMaterial, 20);
    EXPECT_EQ(StoredProposalItem(second, led).priceLabor, 11);
    EXPECT_EQ(StoredCollectorItem(led).costMaterial, 20);
    EXPECT_EQ(StoredCollectorItem(led).costLabor, 6);
    EXPECT_EQ(StoredCollectorItemCosts(led), std::make_optional(std::make_pair(20.0, 6.0)));

    // The recommended info of the item shows the measure's cost; its Done keeps it.
    ASSERT_NO_FATAL_FAILURE(OpenItemList());
    TSubControllerRecommendedInfo* info = OpenRecommendedInfo(led);
    ASSERT_NE(info, nullptr);
    ASSERT_NE(info->ShownItem(), nullptr);
    EXPECT_EQ(info->ShownItem()->MaterialCost(), rtl::Nullable<double>(20));
    Tap(info->Frame()->btnDone);
    Settle();
    ASSERT_NO_FATAL_FAILURE(LeaveItemList());
    ASSERT_NO_FATAL_FAILURE(EnterWorkspace());
    expectKept("after the recommended info");
    Leave();

    ASSERT_NO_FATAL_FAILURE(RestartTheProgram());
    ASSERT_NO_FATAL_FAILURE(EnterWorkspace());
    expectKept("after a new start");
    Leave();
    EXPECT_EQ(StoredProposalItem(first, led).costMaterial, 20);
    EXPECT_EQ(StoredProposalItem(first, led).priceLabor, 30);
    EXPECT_EQ(StoredProposalItem(first, led).taxMaterial, 1.5);

    // Grouped by area the cost goes the same way: labor cost 7 on the kitchen's row.
    ASSERT_NO_FATAL_FAILURE(EnterWorkspace());
    Pick(View()->cbGrouping, 1);
    Drain();
    const int kitchenLed = int(Column(Col::colPiProposedItem).indexOf(led));
    ASSERT_GE(kitchenLed, 0);
    TapCell(Col::colPiCostLabor, kitchenLed);
    dialog = dynamic_cast<TSubControllerProposalItemCost*>(Ctl().tempSubController.get());
    ASSERT_NE(dialog, nullptr);
    TypeInto(dialog->view->edtCostLabor, QStringLiteral("7"));
    Tap(dialog->view->btnDone);
    Settle();
    ASSERT_NO_FATAL_FAILURE(TapTab(View()->tabOtherCostSavings));
    ASSERT_NO_FATAL_FAILURE(TapTab(View()->tabProposedItemCost));
    EXPECT_EQ(GridFigures(led).costLabor, 7);
    EXPECT_EQ(GridFigures(led).priceLabor, 30);
    Pick(View()->cbGrouping, 0);
    Drain();
    Leave();
    EXPECT_EQ(StoredCollectorItemCosts(led), std::make_optional(std::make_pair(20.0, 7.0)));
    for (const QString& proposal : {first, second}) EXPECT_EQ(StoredProposalItem(proposal, led).costLabor, 7);
    EXPECT_EQ(StoredProposalItem(second, led).priceLabor, 11);
}


// ---- the fake server's day: what one proposal's edit does to the other ------------------------------

namespace {

// The site assessment's stored documents, read through a second object manager, and
// whether its stored results are those its stored measures and proposals give.
struct StoredDocuments {
    QString measures, proposals, results;
    bool resultsAgree = false;
};

StoredDocuments ReadStoredDocuments() {
    StoredDocuments stored;
    TLocalDatabase second;
    TIBF_File* file = const_cast<TIBF_File*>(second.ObjectManager()->Find<TIBF_File>(
        rtl::TGUID::FromString(fakeserver::DayFixture::SiteAssessmentID())));
    EXPECT_NE(file, nullptr);
    if (!file) return stored;
    stored.measures = file->FileMeasures().ValueOrDefault();
    stored.proposals = file->FileProposals().ValueOrDefault();
    stored.results = file->ProposalResults().ValueOrDefault();
    // Calculated afresh on this manager's copy only; nothing is saved.
    stored.resultsAgree = StoreProposalResults(file) && file->ProposalResults().ValueOrDefault() == stored.results;
    return stored;
}

QString SentText(const json::Object& sent, const char16_t* member) {
    const json::Node* node = sent.Find(member);
    return node && node->AsString() ? node->AsString()->Value() : QString();
}

}  // namespace

// The bakery with a second proposal ("Proposal 1", its prices copied from "Lighting
// Upgrade"). On one of the two, the LED row's item cost dialog keeps a new cost with
// Done, or a new labor price and then a margin, and the workspace is left at once by
// its back arrow. Read through a second object manager: a cost is in every proposal's
// copy of the measure and in every proposal's stored results, which are what the
// stored measures give; a price and a margin stay in the proposal they were made on.
// Entering the workspace again leaves the store's bytes as they were (a minute later,
// so a stamp would show), and the upload the fake server receives carries what is stored.
TEST_F(DayWorkspace, ACostKeptWithDoneReachesEveryProposalBeforeTheWorkspaceIsLeft) {
    const QString led = QStringLiteral("LED Tube 4ft 18W");
    ASSERT_NO_FATAL_FAILURE(EnterTheSiteAssessment());
    const QString first = Ctl().currentProposal->id;
    ASSERT_EQ(Ctl().currentProposal->title, QStringLiteral("Lighting Upgrade"));
    Tap(View()->btnAddProposal);
    Drain();
    const QString second = Ctl().currentProposal->id;
    ASSERT_NE(second, first);
    Leave();
    ASSERT_EQ(app->ObjectManager()->Connection().FileName(), StorePath());

    enum class Edit { MaterialCost, LaborCost, PriceAndMargin };
    const struct {
        const char* name;
        bool onSecond;
        Edit edit;
        double value;
    } cases[] = {
        {"material cost on the second", true, Edit::MaterialCost, 17},
        {"labor cost on the first", false, Edit::LaborCost, 7.25},
        {"labor price and a margin on the second", true, Edit::PriceAndMargin, 11.25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString edited = c.onSecond ? second : first;
        const QString other = c.onSecond ? first : second;
        const ItemFigures otherBefore = StoredProposalItem(other, led);
        const ItemFigures editedBefore = StoredProposalItem(edited, led);
        ASSERT_GT(otherBefore.priceMaterial, 0);

        ASSERT_NO_FATAL_FAILURE(EnterWorkspace());
        Tap(c.onSecond ? View()->btnNextProposal : View()->btnPreviousProposal);
        Drain();
        ASSERT_EQ(Ctl().currentProposal->id, edited);
        const int row = int(Column(Col::colPiProposedItem).indexOf(led));
        ASSERT_GE(row, 0);
        TapCell(c.edit == Edit::PriceAndMargin ? Col::colPiPriceLabor : Col::colPiCostMaterial, row);
        auto* dialog = dynamic_cast<TSubControllerProposalItemCost*>(Ctl().tempSubController.get());
        ASSERT_NE(dialog, nullptr);
        const QString typed = QString::number(c.value);
        TypeInto(c.edit == Edit::MaterialCost ? dialog->view->edtCostMaterial
                 : c.edit == Edit::LaborCost  ? dialog->view->edtCostLabor
                                              : dialog->view->edtPriceLabor,
                 typed);
        Tap(dialog->view->btnDone);
        Settle();
        if (c.edit == Edit::PriceAndMargin) {
            // A margin of 20 % on the material prices.
            Tap(View()->btnEditPrice);
            Pick(View()->cbMarginSelector, 1);
            TypeInto(View()->edtMargin, QStringLiteral("20"));
            dialogs.Script({ui::mrYes});
            Tap(View()->btnApplyMargin);
            Drain();
            Tap(View()->btnEditPrice);
        }
        Leave();

        const ItemFigures editedAfter = StoredProposalItem(edited, led);
        const ItemFigures otherAfter = StoredProposalItem(other, led);
        switch (c.edit) {
        case Edit::MaterialCost:
        case Edit::LaborCost: {
            const bool material = c.edit == Edit::MaterialCost;
            for (const auto& [which, figures] : {std::pair("edited", editedAfter), std::pair("other", otherAfter)}) {
                SCOPED_TRACE(which);
                EXPECT_EQ(material ? figures.costMaterial : figures.costLabor, c.value);
            }
            EXPECT_EQ(StoredCollectorItem(led).*(material ? &ItemFigures::costMaterial : &ItemFigures::costLabor), c.value);
            // The costs are the measure's; each proposal keeps its prices and taxes.
            for (const auto& [figures, before] : {std::pair(editedAfter, editedBefore), std::pair(otherAfter, otherBefore)}) {
                EXPECT_EQ(figures.priceMaterial, before.priceMaterial);
                EXPECT_EQ(figures.priceLabor, before.priceLabor);
                EXPECT_EQ(figures.taxMaterial, before.taxMaterial);
            }
            for (const QString& proposal : {first, second}) {
                const std::unique_ptr<ProposalResultProjections> results = StoredResults(proposal);
                const ItemFigures stored = ProjectedFigures(results.get(), led);
                EXPECT_EQ(material ? stored.costMaterial : stored.costLabor, c.value) << proposal.toStdString();
            }
            break;
        }
        case Edit::PriceAndMargin:
            EXPECT_EQ(editedAfter.priceLabor, c.value);
            EXPECT_DOUBLE_EQ(editedAfter.priceMaterial, editedBefore.costMaterial * 1.2);
            EXPECT_EQ(otherAfter.priceMaterial, otherBefore.priceMaterial);
            EXPECT_EQ(otherAfter.priceLabor, otherBefore.priceLabor);
            EXPECT_EQ(otherAfter.taxMaterial, otherBefore.taxMaterial);
            EXPECT_EQ(otherAfter.costMaterial, otherBefore.costMaterial);
            EXPECT_EQ(otherAfter.costLabor, otherBefore.costLabor);
            break;
        }
        const StoredDocuments stored = ReadStoredDocuments();
        EXPECT_TRUE(stored.resultsAgree) << "every proposal's stored results are what its stored measures give";

        // Entering again writes nothing.
        LaterByAMinute();
        const QByteArray before = StoreBytes();
        ASSERT_FALSE(before.isEmpty());
        ASSERT_NO_FATAL_FAILURE(EnterWorkspace());
        Leave();
        EXPECT_TRUE(StoreBytes() == before) << "entering the workspace again changed the store";

        // The upload carries what is stored.
        QString error;
        ASSERT_TRUE(Synchronise({kvessConnect, kvessPostFiles, kvessDisConnect}, &error)) << error.toStdString();
        const std::unique_ptr<json::Node> received = day->ReceivedFile(fakeserver::DayFixture::SiteAssessmentID());
        ASSERT_NE(received, nullptr);
        const json::Object* sent = fakeserver::DayFixture::FindEntity(*received, QStringLiteral("IBF_File"),
                                                                      fakeserver::DayFixture::SiteAssessmentID());
        ASSERT_NE(sent, nullptr);
        // Compared whole (the texts are long): each as stored.
        EXPECT_TRUE(fakeserver::DayFixture::DecodeBase64Member(*sent, QStringLiteral("FileMeasures")) == stored.measures)
            << "the uploaded measures are not the stored ones";
        EXPECT_TRUE(fakeserver::DayFixture::DecodeBase64Member(*sent, QStringLiteral("FileProposals")) == stored.proposals)
            << "the uploaded proposals are not the stored ones";
        EXPECT_TRUE(SentText(*sent, u"ProposalResults") == stored.results) << "the uploaded results are not the stored ones";
    }
}

// ---- the fake server's day: the cost dialogs closed without new values ----------------------------

// The bakery's item cost dialog (on the LED row) and its other costs dialog (on "Lamp
// disposal"), each closed with Cancel and with Done on the values it was given, then
// another tab shown and the workspace left: the store holds the same bytes as before the
// visit (a minute later, so a stamp would show), the rows read through a second
// connection included. The values given carry more decimals than the dialogs show (the
// LED's material tax 0.9125, the disposal's 45.125): Done keeps them as stored. A
// changed value is still written and stamped.
TEST_F(DayWorkspace, TheCostDialogsClosedWithoutNewValuesWriteAndStampNothing) {
    ASSERT_NO_FATAL_FAILURE(SynchroniseTheDay());
    {
        // The day's values, with more decimals than two.
        TIBF_File* file = SiteAssessment();
        ASSERT_NE(file, nullptr);
        const QString proposals = file->FileProposals().ValueOrDefault(QString());
        QString finer = proposals;
        finer.replace(QRegularExpression(QStringLiteral("(?<=\"cost\":)45(?![\\d.])")), QStringLiteral("45.125"));
        ASSERT_NE(finer, proposals);
        file->SetFileProposals(finer);
        const QString measures = file->FileMeasures().ValueOrDefault(QString());
        QString finerMeasures = measures;
        finerMeasures.replace(QRegularExpression(QStringLiteral("(?<=\"unitMaterialTax\":)0\\.91(?!\\d)")),
                              QStringLiteral("0.9125"));
        ASSERT_NE(finerMeasures, measures);
        file->SetFileMeasures(finerMeasures);
        app->SaveAnchor();
    }
    // The first visit stores the results; the mark is cleared as an upload clears it.
    ASSERT_NO_FATAL_FAILURE(EnterWorkspace());
    Leave();
    ASSERT_NO_FATAL_FAILURE(ClearModifiedMark());
    ASSERT_EQ(app->ObjectManager()->Connection().FileName(), StorePath());
    const auto tapDisposal = [this] {
        ui::Grid* grid = View()->sgAdditionalCosts;
        const ui::RectF cell = grid->CellRect(Col::colAcCost, 0);
        const ui::RectF at = grid->AbsoluteRect();
        TapAt(QPointF(at.left + (cell.left + cell.right) / 2, at.top + (cell.top + cell.bottom) / 2));
    };
    enum class Dialog { ItemCost, OtherCost };
    const struct {
        const char* name;
        Dialog dialog;
        bool done;
    } cases[] = {
        {"item cost, Cancel", Dialog::ItemCost, false},
        {"item cost, Done unchanged", Dialog::ItemCost, true},
        {"other cost, Cancel", Dialog::OtherCost, false},
        {"other cost, Done unchanged", Dialog::OtherCost, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LaterByAMinute();
        const QByteArray bytesBefore = StoreBytes();
        const QStringList rowsBefore = StoredRows();
        ASSERT_FALSE(bytesBefore.isEmpty());
        ASSERT_NO_FATAL_FAILURE(EnterWorkspace());
        const QString lastChanged = Ctl().currentProposal->lastChanged;
        if (c.dialog == Dialog::ItemCost) {
            ASSERT_NO_FATAL_FAILURE(TapTab(View()->tabProposedItemCost));
            TapCell(Col::colPiCostMaterial, 0);
            auto* dialog = dynamic_cast<TSubControllerProposalItemCost*>(Ctl().tempSubController.get());
            ASSERT_NE(dialog, nullptr);
            Tap(c.done ? dialog->view->btnDone : dialog->view->btnCancel);
        } else {
            ASSERT_NO_FATAL_FAILURE(TapTab(View()->tabOtherCostSavings));
            tapDisposal();
            auto* dialog = dynamic_cast<TSubControllerProposalIncentive*>(Ctl().tempSubController.get());
            ASSERT_NE(dialog, nullptr);
            ASSERT_EQ(dialog->view->edtTitle->GetText(), QStringLiteral("Lamp disposal"));
            Tap(c.done ? dialog->view->btnDone : dialog->view->btnCancel);
        }
        Settle();
        EXPECT_FALSE(Ctl().tempSubController);
        EXPECT_EQ(Ctl().currentProposal->lastChanged, lastChanged);
        // A tab change saves a workspace marked modified.
        ASSERT_NO_FATAL_FAILURE(TapTab(c.dialog == Dialog::ItemCost ? View()->tabOtherCostSavings
                                                                    : View()->tabProposedItemCost));
        Leave();
        EXPECT_EQ(StoredRows(), rowsBefore);
        EXPECT_TRUE(StoreBytes() == bytesBefore);
    }

    // A changed value is written and stamped, from either dialog.
    for (const Dialog dialogKind : {Dialog::ItemCost, Dialog::OtherCost}) {
        SCOPED_TRACE(dialogKind == Dialog::ItemCost ? "item cost changed" : "other cost changed");
        ASSERT_NO_FATAL_FAILURE(ClearModifiedMark());
        LaterByAMinute();
        const StoredMarks before = StoredSiteAssessmentMarks();
        const QString start = rtl::DateTimeToIso(rtl::NowUtc());
        ASSERT_NO_FATAL_FAILURE(EnterWorkspace());
        if (dialogKind == Dialog::ItemCost) {
            ASSERT_NO_FATAL_FAILURE(TapTab(View()->tabProposedItemCost));
            TapCell(Col::colPiCostMaterial, 0);
            auto* dialog = dynamic_cast<TSubControllerProposalItemCost*>(Ctl().tempSubController.get());
            ASSERT_NE(dialog, nullptr);
            TypeInto(dialog->view->edtCostMaterial, QStringLiteral("20"));
            Tap(dialog->view->btnDone);
        } else {
            ASSERT_NO_FATAL_FAILURE(TapTab(View()->tabOtherCostSavings));
            tapDisposal();
            auto* dialog = dynamic_cast<TSubControllerProposalIncentive*>(Ctl().tempSubController.get());
            ASSERT_NE(dialog, nullptr);
            TypeInto(dialog->view->edtIncentive, QStringLiteral("55"));
            Tap(dialog->view->btnDone);
        }
        Settle();
        Leave();
        const StoredMarks after = StoredSiteAssessmentMarks();
        EXPECT_TRUE(after.modified);
        EXPECT_GE(after.lastModifiedDate, start);
        EXPECT_NE(after.history, before.history);
        EXPECT_NE(after.proposals, before.proposals);
    }
    EXPECT_EQ(StoredCollectorItemCosts(QStringLiteral("LED Tube 4ft 18W")), std::make_optional(std::make_pair(20.0, 6.0)));
}

}  // namespace
