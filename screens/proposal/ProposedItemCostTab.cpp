// The proposed item cost tab of the proposal workspace: the grid over the view model in
// either grouping, its values and backgrounds, usage taps and the cost dialog, the
// filters, the price editor panel (funding source, margin, tax, incentive) and the
// write-back of the rows into the proposal's measures.

#include "screens/proposal/ControllerProposalNew.h"

#include "app/ApplicationObject.h"
#include "app/RestServiceModel.h"
#include "app/StyledButtons.h"
#include "documents/MeasuresAndProposals.h"
#include "documents/ProposalResults.h"
#include "engine/proposal/FundingSources.h"
#include "engine/proposal/MeasuresEngine.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Grid.h"
#include "platform/ui/NumberText.h"
#include "platform/ui/TextControl.h"
#include "screens/frames/NullEntry.h"
#include "screens/proposal/ProposalDialogs.h"
#include "screens/proposal/ProposalViewNew.h"

#include <QSet>

namespace {

// Grid cells and the incentive label both format their amounts here, so an amount reads the same
// in either place.
QString Money(double value) { return rtl::Format(QStringLiteral("%m"), {rtl::Variant(value)}); }

// Lists the columns where a value of 0 gets the red mark. The tax and total columns are left out,
// so a row with no tax is not marked for it.
bool IsPriceOrCostColumn(int col) {
    return col == TControllerProposalNew::colPiPriceMaterial || col == TControllerProposalNew::colPiPriceLabor ||
           col == TControllerProposalNew::colPiCostMaterial || col == TControllerProposalNew::colPiCostLabor;
}

// The unit values of a row by column (3 to 9).
struct RowValues {
    // The fields are filled by position in the two ValuesOf overloads. All six are doubles, so a
    // changed order here still compiles and silently swaps values there.
    double priceMaterial, priceLabor, taxMaterial, taxInstallation, costMaterial, costLabor;
    // The tax and total columns are computed on request, not stored. With prices 100 and 50, taxes
    // 8 and 4 and costs 60 and 30, the tax column gives 12, the price total 162 (tax included) and
    // the cost total 90.
    double Value(int col) const {
        switch (col) {
        case TControllerProposalNew::colPiPriceMaterial: return priceMaterial;
        case TControllerProposalNew::colPiPriceLabor: return priceLabor;
        case TControllerProposalNew::colPiPriceTax: return taxMaterial + taxInstallation;
        case TControllerProposalNew::colPiPriceTotal: return priceMaterial + priceLabor + taxMaterial + taxInstallation;
        case TControllerProposalNew::colPiCostMaterial: return costMaterial;
        case TControllerProposalNew::colPiCostLabor: return costLabor;
        case TControllerProposalNew::colPiCostTotal: return costMaterial + costLabor;
        // The checkbox, name and quantity columns end here. The grid methods deal with those
        // columns before they ask for a value.
        default: return 0;
        }
    }
};

// Returns a copy, so changing the result does not change the row. The two row types name their
// taxes differently (materialTax here, taxMaterial below), and these overloads hide that from the
// grid and the dialog.
RowValues ValuesOf(const TProposalItemCostDTO& row) {
    return {row.priceMaterial, row.priceLabor, row.materialTax, row.installationTax, row.costMaterial, row.costLabor};
}
RowValues ValuesOf(const TGroupedByAreaItem& row) {
    return {row.priceMaterial, row.priceLabor, row.taxMaterial, row.taxInstallation, row.costMaterial, row.costLabor};
}

// The targets of the transformation in the area (exactly) take the usage.
void SetUsage(TMeasuresEngine& engine, const QString& measureID, const QString& transformationID, const QString& areaID,
              bool used) {
    // A row can name a transformation that the engine does not find or that has no actionV1. Its
    // usage is then skipped without a message.
    TransformationV1* transformation = engine.GetTransformation(measureID, transformationID);
    if (!transformation || !transformation->actionV1) return;
    // The NullEntry test comes first because the area comparison dereferences the target. Targets
    // of other areas keep their usage, so one transformation can be used in one area and unused in
    // another.
    for (AreaTarget* target : transformation->actionV1->targets)
        if (!frames::NullEntry(target, QStringLiteral("Proposal: targets of a transformation")) &&
            target->areaCompareID == areaID)
            target->usedInProposal = used;
}

// The transformations of an ungrouped row's instances (measure id, transformation id),
// each once, in order.
std::vector<std::pair<QString, QString>> RowTransformations(const TProposalItemCostDTO& row) {
    std::vector<std::pair<QString, QString>> transformations;
    // The set answers whether a pair was already taken, while the vector keeps the order of first
    // appearance. Instances (M1,T1), (M1,T2), (M1,T1) give two entries, so T1 is written once
    // instead of twice.
    QSet<QPair<QString, QString>> seen;
    const auto add = [&](const QString& measureID, const QString& transformationID) {
        if (seen.contains({measureID, transformationID})) return;
        seen.insert({measureID, transformationID});
        transformations.emplace_back(measureID, transformationID);
    };
    // isAssociatedItem decides which of the two instance lists is read; the other list is ignored
    // for that row.
    if (row.isAssociatedItem)
        for (const TAssociationSimilarityInstance* instance : row.associatedInstances)
            add(instance->responsibleMeasureID, instance->transformationID);
    else
        for (const TOptionalFileReplacementSimilarityInstanceItem* instance : row.instances)
            add(instance->responsibleMeasureID, instance->transformationID);
    return transformations;
}

}  // namespace

// ---- filling --------------------------------------------------------------------------------------

void TControllerProposalNew::FillProposedItemCosts() {
    ui::Grid& grid = *view.sgProposedItems;
    // The selection is moved off the grid before the row count changes, so it cannot point past
    // the end of a list that a filter has made shorter.
    grid.SelectCell(-1, -1);
    if (!proposalDTOs) {
        grid.SetRowCount(0);
        return;
    }
    // The row count takes the same two filters as the row lookups in the value, appearance and tap
    // methods. If they differed, the grid would show rows that no lookup finds, or cut off rows
    // that exist. The area grouping clears the ambiguity label, because there usage is set per
    // area.
    if (proposalDTOs->grouping == TProposalDTOGrouping::grpByArea) {
        grid.SetRowCount(proposalDTOs->GetAreaCollectionItemCount(filterItems, searchFilterItems));
        view.lblAmbiguous->SetText(QString());
    } else {
        grid.SetRowCount(proposalDTOs->GetTotalItemCostOptionsCount(filterItems, searchFilterItems));
        view.lblAmbiguous->SetText(proposalDTOs->isAmbiguous ? QString::fromLatin1(kAmbiguous) : QString());
    }
    grid.Repaint();
}

void TControllerProposalNew::RepaintGrid() { view.sgProposedItems->Repaint(); }

QString TControllerProposalNew::CellText(int col, int row) {
    rtl::Variant value;
    // Goes through the grid's own value method, so the text equals what the cell shows, with the
    // same filters, prefixes and money format. A cell without a value becomes an empty string.
    GridProposedItemCostGetValue(col, row, value);
    return value.IsEmptyOrNull() ? QString() : rtl::VarToStr(value);
}

// The value is left untouched where a cell has nothing to show: no view model, no row at that
// index under the filters, an unused item's checkbox, or an area heading outside the name column.
void TControllerProposalNew::GridProposedItemCostGetValue(int col, int row, rtl::Variant& value) {
    if (!proposalDTOs) return;
    if (proposalDTOs->grouping == TProposalDTOGrouping::grpByArea) {
        // The area lookup counts rows from 1 and the grid from 0, so grid row 0 asks for row 1.
        // The ungrouped lookup further down takes the grid's row unchanged.
        const TGroupedByAreaItem* item = proposalDTOs->GetAreaCollectionItemByRow(row + 1, filterItems, searchFilterItems);
        if (!item) return;
        if (item->isArea) {
            if (col == colPiProposedItem) value = QStringLiteral("Area: %1").arg(item->areaName);
            return;
        }
        // The three leading columns return on their own; the rest falls through to RowValues,
        // which picks the amount by column number.
        switch (col) {
        case colPiCheckbox:
            if (item->usedInProposal) value = int(TProposalViewNew::kGlyphCheck);
            return;
        case colPiProposedItem: value = item->itemName; return;
        case colPiQty: value = QString::number(item->count); return;
        default: value = Money(ValuesOf(*item).Value(col)); return;
        }
    }
    const TProposalItemCostDTO* item = proposalDTOs->GetProposalItemCostDTOByRow(row, filterItems, searchFilterItems);
    if (!item) return;
    switch (col) {
    case colPiCheckbox:
        // Both flags set means a mixed state, shown with the lighter check. The combined test has
        // to come before the plain one, which would also match it. A row with use unset stays
        // empty, whatever useNot holds.
        if (item->use && item->useNot) value = int(TProposalViewNew::kGlyphLightCheck);
        else if (item->use) value = int(TProposalViewNew::kGlyphCheck);
        return;
    case colPiProposedItem:
        // The tests run in order: an associated row gets its prefix even if it also has options,
        // and the first option of an item shows its plain name, so that only the alternatives
        // below it read as optional.
        if (item->isAssociatedItem) value = QStringLiteral("   (associated) %1").arg(item->proposedItemName);
        else if (item->hasOptions && !item->isFirstOption) value = QStringLiteral("(optional) %1").arg(item->proposedItemName);
        else value = item->proposedItemName;
        return;
    case colPiQty: value = QString::number(item->quantity); return;
    default: value = Money(ValuesOf(*item).Value(col)); return;
    }
}

void TControllerProposalNew::GridProposedItemCostCellAppearance(int col, int row, ui::CellAppearance& appearance) {
    if (!proposalDTOs) return;
    if (proposalDTOs->grouping == TProposalDTOGrouping::grpByArea) {
        const TGroupedByAreaItem* item = proposalDTOs->GetAreaCollectionItemByRow(row + 1, filterItems, searchFilterItems);
        if (!item) return;
        // A heading is filled before the zero test, so its own amounts are not examined. Other
        // area rows get either the translucent red mark or an opaque white.
        if (item->isArea) appearance.Fill(0xFFEEEEEE);
        else if (IsPriceOrCostColumn(col) && ValuesOf(*item).Value(col) == 0) appearance.Fill(0xFFCC0000, 0.3f);
        else appearance.Fill(0xFFFFFFFF);
        return;
    }
    // In the ungrouped view the first match wins: the zero mark covers the green of associated
    // rows, and green covers the grey of rows with options. A row matching none of them keeps the
    // appearance it was passed.
    const TProposalItemCostDTO* item = proposalDTOs->GetProposalItemCostDTOByRow(row, filterItems, searchFilterItems);
    if (!item) return;
    // A price or cost of exactly 0 is marked, used or not.
    if (IsPriceOrCostColumn(col) && ValuesOf(*item).Value(col) == 0) appearance.Fill(0xFFCC0000, 0.3f);
    else if (item->isAssociatedItem) appearance.Fill(0xFF009900, 0.3f);
    else if (item->hasOptions) appearance.Fill(0xFFEEEEEE, 0.3f);
}

// ---- taps -------------------------------------------------------------------------------------------

void TControllerProposalNew::StampProposal() {
    // Without an engine or a current proposal this does nothing, so callers need not test for
    // them. The lock lasts for this block; callers that lock for their own change release it
    // before they stamp.
    if (measureEngine && currentProposal) {
        EngineLock lock(*this);
        measureEngine->UpdateLastChanged(currentProposal->id);
    }
}

// Expects proposalDTOs to be set, which the tap handler has checked. With options A (used) and B
// of one item, tapping B sets A's use to false and B's to true. Associated rows in the same group
// keep their usage, as they accompany the item and are not alternatives to it.
void TControllerProposalNew::AddUsage(TProposalItemCostDTO* row) {
    // Several exchanged options of one item are alternatives: using one drops the others.
    if (TProposedItemCostOptionsDTO* group = proposalDTOs->GetOptionsGroupByOption(row))
        for (const auto& other : group->options)
            if (other.get() != row && !other->isAssociatedItem && other->hasOptions) other->use = false;
    row->use = true;
    // useNot has to be cleared as well: a row with both flags set would show the lighter check of
    // a mixed state.
    row->useNot = false;
}

// Other options of the group are not touched, so an item can end up with none of its options used.
void TControllerProposalNew::RemoveUsage(TProposalItemCostDTO* row) {
    row->use = false;
    row->useNot = true;
}

void TControllerProposalNew::GridProposedItemCostCellClick(int col, int row) {
    // A tap is ignored while a sub-dialog is open. tempSubController owns a single dialog, and
    // assigning a second one would destroy the first while it is on screen.
    if (!proposalDTOs || tempSubController) return;
    // The dialog works on copies of the row's values. Nothing reaches the row until the close
    // handler reads the dto back, so cancelling needs no undo.
    const auto openCostDialog = [this](const QString& title, const RowValues& values, int gridRow) {
        auto dialog = std::make_unique<TSubControllerProposalItemCost>(application);
        TSubControllerProposalItemCostDTO& dto = *dialog->dto;
        dto.title = title;
        dto.priceMaterial = values.priceMaterial;
        dto.priceLabor = values.priceLabor;
        dto.costMaterial = values.costMaterial;
        dto.costLabor = values.costLabor;
        dto.taxMaterial = values.taxMaterial;
        dto.taxInstallation = values.taxInstallation;
        // The grid row, counted from 0, is kept instead of a pointer. The close handler looks the
        // row up again under the filters and adds 1 itself for the area lookup.
        dto.row = gridRow;
        dialog->OnClose = [this](rtl::TObject*) { DoProposalItemCostClose(); };
        // costDialog is a plain pointer for typed access and owns nothing. It is taken before the
        // move, after which the local dialog pointer is empty.
        costDialog = dialog.get();
        tempSubController = std::move(dialog);
        costDialog->Present(&view);
    };
    switch (proposalDTOs->grouping) {
    // Rows grouped by name take no taps at all, neither for usage nor for costs.
    case TProposalDTOGrouping::grpByName: return;
    case TProposalDTOGrouping::grpByArea: {
        TGroupedByAreaItem* item = proposalDTOs->GetAreaCollectionItemByRow(row + 1, filterItems, searchFilterItems);
        if (!item || item->isArea) return;
        if (col == colPiCheckbox) {
            isModified = true;
            item->usedInProposal = !item->usedInProposal;
            // The flag is copied to the linked replacement and associated items where they exist.
            // The engine's measures are not changed by the tap; UpdateMeasureEngine finds the
            // change later by comparing with wasUsedInProposal.
            if (item->replacementItem) item->replacementItem->usedInProposal = item->usedInProposal;
            if (item->associatedItem) item->associatedItem->usedInProposal = item->usedInProposal;
            RepaintGrid();
            StampProposal();
        } else {
            openCostDialog(item->itemName, ValuesOf(*item), row);
        }
        return;
    }
    case TProposalDTOGrouping::grpnone: break;
    }
    // While some option is used in some areas only, the area grouping must be used.
    if (proposalDTOs->isAmbiguous) return;
    TProposalItemCostDTO* item = proposalDTOs->GetProposalItemCostDTOByRow(row, filterItems, searchFilterItems);
    if (!item) return;
    if (col == colPiCheckbox) {
        isModified = true;
        // Toggles on use alone. Adding may also drop other options of the item, so the whole grid
        // is repainted instead of this one row.
        if (item->use) RemoveUsage(item);
        else AddUsage(item);
        RepaintGrid();
        StampProposal();
    } else if (isProposalItemTabSimple) {
        // In the simple tab the price and cost columns have no width, so there are no amounts to
        // edit and a tap outside the checkbox asks for an update of the proposal instead.
        UpdateProposal();
    } else {
        openCostDialog(item->proposedItemName, ValuesOf(*item), row);
    }
}

void TControllerProposalNew::DoProposalItemCostClose() {
    // Covers a close that arrives when no cost dialog is registered or the view model is gone; the
    // code below needs both.
    if (!costDialog || !proposalDTOs) return;
    // Closed without new values (Cancel, a tap beside it, Done on the values it was
    // given): nothing is written and nothing stamped.
    if (!costDialog->TookNewValues()) {
        // The plain pointer is dropped before the controller it points to is closed, so it is not
        // left dangling.
        costDialog = nullptr;
        CloseTempSubController();
        return;
    }
    // v refers to data inside the dialog. The dialog therefore has to stay open until the last use
    // of v, which is why it is closed at the very end.
    const TSubControllerProposalItemCostDTO& v = *costDialog->dto;
    // The costs the user typed (they differ from the row's) go to the measure as well:
    // equalising brings the measure's costs into every proposal on each refresh.
    std::vector<std::pair<QString, QString>> typedCosts;
    if (proposalDTOs->grouping == TProposalDTOGrouping::grpByArea) {
        TGroupedByAreaItem* item = proposalDTOs->GetAreaCollectionItemByRow(v.row + 1, filterItems, searchFilterItems);
        if (item && !item->isArea && measureEngine) {
            EngineLock lock(*this);
            // Taken out of the row first, because the loop below compares every shown row with
            // them, including the edited one.
            const QString measureID = item->measureID, transformationID = item->transformationID;
            // The comparison must run before the loop, which overwrites this row too. With a row
            // cost of 40 and 45 in the dialog the cost counts as typed; if only a price or tax was
            // edited, the list stays empty.
            if (item->costMaterial != v.costMaterial || item->costLabor != v.costLabor)
                typedCosts.emplace_back(measureID, transformationID);
            const int shown = proposalDTOs->GetAreaCollectionItemCount(filterItems, searchFilterItems);
            // One transformation can appear under several areas, and its costs are held per
            // transformation, not per area. All shown rows with the same pair of ids therefore
            // take the new values, or the areas would contradict each other. Rows count from 1
            // here.
            for (int r = 1; r <= shown; ++r) {
                TGroupedByAreaItem* other = proposalDTOs->GetAreaCollectionItemByRow(r, filterItems, searchFilterItems);
                if (!other || other->isArea || other->measureID != measureID || other->transformationID != transformationID)
                    continue;
                other->priceMaterial = v.priceMaterial;
                other->priceLabor = v.priceLabor;
                other->costMaterial = v.costMaterial;
                other->costLabor = v.costLabor;
                other->taxMaterial = v.taxMaterial;
                other->taxInstallation = v.taxInstallation;
            }
            // In this grouping the measure receives the values at once. The ungrouped branch
            // changes its row and leaves the prices and taxes to the next UpdateMeasureEngine.
            const TransformationV1* transformation = measureEngine->GetTransformation(measureID, transformationID);
            if (transformation && transformation->actionV1)
                measureEngine->UpdateItemCosts(transformationID, v.costMaterial, v.costLabor, 0, 0, 0, v.priceMaterial,
                                               v.priceLabor, v.taxMaterial, v.taxInstallation, measureID,
                                               item->fundingSourceName);
        }
    } else if (TProposalItemCostDTO* item = proposalDTOs->GetProposalItemCostDTOByRow(v.row, filterItems, searchFilterItems)) {
        // Compared before the row is overwritten. An ungrouped row can stand for many instances,
        // so the typed cost goes to every distinct transformation behind it.
        if (item->costMaterial != v.costMaterial || item->costLabor != v.costLabor) typedCosts = RowTransformations(*item);
        item->priceMaterial = v.priceMaterial;
        item->priceLabor = v.priceLabor;
        item->costMaterial = v.costMaterial;
        item->costLabor = v.costLabor;
        item->materialTax = v.taxMaterial;
        item->installationTax = v.taxInstallation;
    }
    // Skipped when just prices or taxes were changed: those belong to this proposal, so the others
    // need not be equalised.
    if (!typedCosts.empty()) WriteTypedCosts(typedCosts, v.costMaterial, v.costLabor);
    StampProposal();
    isModified = true;
    RepaintGrid();
    costDialog = nullptr;
    CloseTempSubController();
}

// ---- grouping and filters -----------------------------------------------------------------------------

void TControllerProposalNew::DoOnGroupingChange() {
    if (!proposalDTOs) return;
    // Must run before the grouping changes. UpdateMeasureEngine chooses the rows to write by the
    // current grouping, so after the switch it would write the other grouping's rows and the edits
    // just made would be lost.
    UpdateMeasureEngine();
    // No selection (index -1) counts as 0. The order of the combo box entries has to match the
    // enum's values 0 and 1.
    proposalDTOs->grouping = TProposalDTOGrouping(std::clamp(view.cbGrouping->ItemIndex(), 0, 1));
    CompleteProposalUpdate();
}

void TControllerProposalNew::DoOnSearchChange() {
    // The list is rebuilt from the whole text on each change. "Led  Tube" gives "led" and "tube":
    // the double space adds no empty word, and lower case is what the view model gets to search
    // with. An empty field leaves no words.
    searchFilterItems.clear();
    for (const QString& word : view.edtSearch->GetText().split(QLatin1Char(' '), Qt::SkipEmptyParts))
        searchFilterItems << word.toLower();
    FillProposedItemCosts();
}

void TControllerProposalNew::DoChangeClassTypeFilter() {
    // Shares the single dialog slot with the cost dialog, so the filter cannot open on top of it
    // or the other way round.
    if (tempSubController || !proposalDTOs) return;
    auto dialog = std::make_unique<TSubControllerProposalFilter>(application);
    dialog->dto->filterString = view.edtFilterClassType->GetText();
    dialog->OnClose = [this](rtl::TObject*) { DoProposalFilterClose(); };
    filterDialog = dialog.get();
    tempSubController = std::move(dialog);
    filterDialog->Present(&view);
}

void TControllerProposalNew::DoProposalFilterClose() {
    if (!filterDialog) return;
    // Copied by value, because the dialog that holds the string is closed further down.
    const QString filter = filterDialog->dto->filterString;
    view.edtFilterClassType->SetText(filter);
    filterItems = rtl::SplitCommaText(filter);
    if (currentProposal) {
        EngineLock lock(*this);
        // The filter is kept in the proposal as well as in this controller, joined again from the
        // parsed list, so both hold the same entries.
        currentProposal->classIdentifierFilter = rtl::JoinCommaText(filterItems);
    }
    filterDialog = nullptr;
    CloseTempSubController();
    // The new filter changes how many rows match, so the row count has to be set anew; a repaint
    // alone would keep the old count.
    FillProposedItemCosts();
}

void TControllerProposalNew::DoOnEditPriceClick() {
    const bool shown = !view.layPopupPriceEditor->Visible();
    view.layPopupPriceEditor->SetVisible(shown);
    // The caption names what the next tap will do, not the present state.
    view.btnEditPrice->SetText(shown ? QStringLiteral("Hide Price") : QStringLiteral("Edit Price"));
}

// ---- funding sources and incentives ----------------------------------------------------------------------

namespace {

// The position of the first funding source with exactly that name, -1 when none.
int FundingSourceIndex(const TFundingSourceHelper* helper, const QString& name) {
    // The comparison is case-sensitive, and with duplicate names the first wins. A missing helper
    // or source list also gives -1, and callers rely on that to avoid using a null helper.
    const TFundingSources* sources = helper ? helper->fundingSources() : nullptr;
    if (!sources) return -1;
    for (int i = 0; i < sources->fundingSources.Count(); ++i)
        if (sources->fundingSources[i] && sources->fundingSources[i]->name == name) return i;
    return -1;
}

}  // namespace

void TControllerProposalNew::DoFundingSourceChange() {
    isModified = true;
    // Prices go into the rows first, since the write-back at the end of this method carries the
    // rows into the measures.
    InitializeViewModelProposedItemPriceFromFundingSource();
    StampProposal();
    RepaintGrid();
    const QString name = view.cbFundingSource->SelectedText();
    // The source's default incentive, or 0 without a helper, is just put into the field here. The
    // proposal's own percentage is set in DoApplyFundingSourceIncentivePercentage.
    const double incentive = fundingSourceHelper ? fundingSourceHelper->GetFundingSourceDefaultIncentive(name) : 0;
    view.edtFundingSourceIncentivePercentage->SetText(rtl::FloatToStr(incentive));
    view.lblFundingSourcePrompt->SetVisible(false);
    // The source and its prices go into the proposal, which is calculated on them.
    WriteBackAndCalculate();
}

void TControllerProposalNew::InitializeViewModelProposedItemPriceFromFundingSource() {
    if (!proposalDTOs || view.cbFundingSource->ItemIndex() < 0) return;
    const QString name = view.cbFundingSource->SelectedText();
    proposalDTOs->fundingSourceName = name;
    const int source = FundingSourceIndex(fundingSourceHelper.get(), name);
    const auto costRow = [&](const QString& itemName) -> FundingSourceCost* {
        // The test for a negative source also protects the helper: without a helper the index is
        // -1, so the pointer is not dereferenced.
        return source < 0 ? nullptr : fundingSourceHelper->GetCostItemsForCatalogIDAndFundingSource(itemName, source);
    };
    if (proposalDTOs->grouping == TProposalDTOGrouping::grpByArea) {
        // Walks the rows that pass the filters, from 1, and skips headings. The ungrouped branch
        // below goes through all item rows instead.
        const int shown = proposalDTOs->GetAreaCollectionItemCount(filterItems, searchFilterItems);
        for (int r = 1; r <= shown; ++r) {
            TGroupedByAreaItem* item = proposalDTOs->GetAreaCollectionItemByRow(r, filterItems, searchFilterItems);
            if (!item || item->isArea) continue;
            // An item the source has no cost row for keeps its price and its previous funding
            // source name in this grouping.
            if (const FundingSourceCost* cost = costRow(item->itemName)) {
                item->priceMaterial = cost->materialPrice;
                item->priceLabor = cost->installationPrice;
                item->fundingSourceName = name;
            }
        }
        return;
    }
    for (TProposalItemCostDTO* item : proposalDTOs->AllItemRows()) {
        // Ungrouped rows take the source's name even when it has no cost for the item.
        // fundingSourceItem is then null and the old prices stay.
        item->fundingSourceItem = costRow(item->proposedItemName);
        item->fundingSourceName = name;
        if (item->fundingSourceItem) {
            item->priceMaterial = item->fundingSourceItem->materialPrice;
            item->priceLabor = item->fundingSourceItem->installationPrice;
        }
    }
}

// Returns the rows whose prices were changed, so the caller can write exactly those to the
// measures. Without a chosen source the list is empty and no row is touched.
std::vector<TProposalItemCostDTO*> TControllerProposalNew::UpdateMissingCostItemsWithFundingSource() {
    std::vector<TProposalItemCostDTO*> priced;
    if (!proposalDTOs || proposalDTOs->fundingSourceName.isEmpty()) return priced;
    const QString name = proposalDTOs->fundingSourceName;
    const int source = FundingSourceIndex(fundingSourceHelper.get(), name);
    for (TProposalItemCostDTO* item : proposalDTOs->AllItemRows()) {
        // The link to the cost row is renewed ahead of the name check, so rows that keep their
        // prices get it too.
        item->fundingSourceItem =
            source < 0 ? nullptr : fundingSourceHelper->GetCostItemsForCatalogIDAndFundingSource(item->proposedItemName, source);
        // Rows already priced from the selected source keep their prices.
        if (item->fundingSourceName == name) continue;
        // The name is set before the missing cost is tested, so a row the source does not know is
        // not priced again on the next call.
        item->fundingSourceName = name;
        if (!item->fundingSourceItem) continue;
        // With source prices 12 and 5, a row holding 12 and 5 just takes the source's name, while
        // a row holding 10 and 5 is set to 12 and 5 and returned.
        const double material = item->fundingSourceItem->materialPrice;
        const double labor = item->fundingSourceItem->installationPrice;
        // Only prices that differ from what the measures hold are written at once.
        if (item->priceMaterial == material && item->priceLabor == labor) continue;
        item->priceMaterial = material;
        item->priceLabor = labor;
        priced.push_back(item);
    }
    return priced;
}

bool TControllerProposalNew::PriceRowsFromFundingSource() {
    const std::vector<TProposalItemCostDTO*> priced = UpdateMissingCostItemsWithFundingSource();
    // Returns true when the measures were changed. Without an engine the rows may have new prices,
    // but nothing is written and the result is false.
    if (priced.empty() || !measureEngine) return false;
    // WriteRowCosts takes the lock again while it is held here, so EngineLock has to allow nesting
    // on one thread.
    EngineLock lock(*this);
    for (const TProposalItemCostDTO* row : priced) WriteRowCosts(*row);
    measureEngine->UpdateFile();
    // The rows of both groupings show what the measures now hold; the rows priced carry
    // the funding source's name, so pricing them again finds nothing.
    InitializeViewModelProposedItemCost();
    // The second pass sets fundingSourceItem on the rows again; the list it returns is not needed.
    UpdateMissingCostItemsWithFundingSource();
    return true;
}

void TControllerProposalNew::UpdateProposalFundingSourceIncentives() {
    // Shows the percentage stored in the proposal, not the source's default, and leaves the field
    // empty when no proposal is current.
    view.edtFundingSourceIncentivePercentage->SetText(
        currentProposal ? rtl::FloatToStr(currentProposal->fundingSourceIncentivePercentage) : QString());
    ShowFundingSourceIncentiveAmount();
}

void TControllerProposalNew::ShowFundingSourceIncentiveAmount() {
    double amount = 0;
    // Any missing link in the chain leaves the amount at 0. The figure comes from the last
    // calculation, so a caller that changed rows has to calculate before calling this.
    if (const ProposalResultProjections* projections = measureEngine ? measureEngine->ResultProjections() : nullptr)
        if (projections->fileProjection && projections->fileProjection->proposalFundingSourceIncentiveAmount)
            amount = projections->fileProjection->proposalFundingSourceIncentiveAmount->totalCost;
    view.lblFundingSourceIncentiveAmkount->SetText(Money(amount));
}

void TControllerProposalNew::DoApplyFundingSourceIncentivePercentage() {
    double percentage = 0;
    // All three conditions must hold before the proposal is touched. The text is trimmed for the
    // conversion, and a value that does not convert leaves the stored percentage as it was.
    if (!currentProposal ||
        !ui::CheckNumberField(QStringLiteral("Allocation Incentive [%]"), *view.edtFundingSourceIncentivePercentage) ||
        !rtl::TryStrToFloat(view.edtFundingSourceIncentivePercentage->GetText().trimmed(), percentage))
        return;
    {
        EngineLock lock(*this);
        currentProposal->fundingSourceIncentivePercentage = percentage;
    }
    StampProposal();
    // The rows are written to the measures before the update is completed, so pending edits in the
    // grid are part of it.
    UpdateMeasureEngine();
    CompleteProposalUpdate();
}

// ---- margin and tax ------------------------------------------------------------------------------------

void TControllerProposalNew::ApplyToShownRows(
    const std::function<void(double& priceMaterial, double& priceLabor, double& taxMaterial, double& taxInstallation,
                             double costMaterial, double costLabor)>& change) {
    // The callback gets references to the row's prices and taxes and edits them in place; costs
    // are passed by value and cannot change. Passing single numbers lets one callback serve both
    // row types, whose tax fields have different names.
    if (!proposalDTOs) return;
    if (proposalDTOs->grouping == TProposalDTOGrouping::grpByArea) {
        const int shown = proposalDTOs->GetAreaCollectionItemCount(filterItems, searchFilterItems);
        // Area rows run from 1 to shown, while the ungrouped rows below run from 0 to shown - 1,
        // following what each lookup expects. Rows hidden by a filter are not changed.
        for (int r = 1; r <= shown; ++r) {
            TGroupedByAreaItem* item = proposalDTOs->GetAreaCollectionItemByRow(r, filterItems, searchFilterItems);
            if (item && !item->isArea)
                change(item->priceMaterial, item->priceLabor, item->taxMaterial, item->taxInstallation, item->costMaterial,
                       item->costLabor);
        }
    } else if (proposalDTOs->grouping == TProposalDTOGrouping::grpnone) {
        const int shown = proposalDTOs->GetTotalItemCostOptionsCount(filterItems, searchFilterItems);
        for (int r = 0; r < shown; ++r)
            if (TProposalItemCostDTO* item = proposalDTOs->GetProposalItemCostDTOByRow(r, filterItems, searchFilterItems))
                change(item->priceMaterial, item->priceLabor, item->materialTax, item->installationTax, item->costMaterial,
                       item->costLabor);
    }
    RepaintGrid();
    StampProposal();
    isModified = true;
    WriteBackAndCalculate();
}

void TControllerProposalNew::WriteBackAndCalculate() {
    // The rows go into the proposal's measures and the proposal is calculated again at
    // once: the incentive amount and the report server's projections follow them (the
    // page itself reloads on the deferred update), and so do the results the
    // workspace stores when it saves.
    UpdateMeasureEngine();
    // Calculates on the measures just written, and the label after it reads the new projections.
    // In another order the label would show the amount from before the edit.
    CalculateCostAndSavings();
    ShowFundingSourceIncentiveAmount();
    UpdateProposal();
}

void TControllerProposalNew::DoApplyMargin() {
    double m = 0;
    if (!ui::CheckNumberField(QStringLiteral("Margin [%]"), *view.edtMargin)) return;
    if (!rtl::TryStrToFloat(view.edtMargin->GetText().trimmed(), m)) return;
    // m is captured by value, because the answer may arrive after this method has returned. The
    // number is thus the one that was checked, even if the field is edited meanwhile.
    ui::Dialogs::MessageDlg(QString::fromLatin1(kMarginQuestion), ui::MsgDlgType::Confirmation, ui::mbYesNo, ui::mbYes,
                            [this, m](ui::TModalResult result) {
                                // The view model is tested again since it may be gone by the time
                                // the question is answered.
                                if (result != ui::mrYes || !proposalDTOs) return;
                                // The selector is read when the answer arrives, not when the
                                // question was put.
                                const int k = view.cbMarginSelector->ItemIndex();
                                const bool material = MaterialSelected(k), labor = LaborSelected(k);
                                ApplyToShownRows([&](double& priceMaterial, double& priceLabor, double&, double&,
                                                     double costMaterial, double costLabor) {
                                    // The margin is added to the cost, not to the present price:
                                    // cost 200 with margin 25 gives 200 * 1.25 = 250, and applying
                                    // it twice still gives 250. A price entered by hand is
                                    // replaced. Taxes are not recalculated.
                                    if (material) priceMaterial = costMaterial * (m / 100 + 1);
                                    if (labor) priceLabor = costLabor * (m / 100 + 1);
                                });
                            });
}

void TControllerProposalNew::DoApplyTax() {
    double t = 0;
    if (!ui::CheckNumberField(QStringLiteral("Tax [%]"), *view.edtTax)) return;
    if (!rtl::TryStrToFloat(view.edtTax->GetText().trimmed(), t)) return;
    ui::Dialogs::MessageDlg(QString::fromLatin1(kTaxQuestion), ui::MsgDlgType::Confirmation, ui::mbYesNo, ui::mbYes,
                            [this, t](ui::TModalResult result) {
                                if (result != ui::mrYes || !proposalDTOs) return;
                                const int k = view.cbTaxSelector->ItemIndex();
                                const bool material = MaterialSelected(k), labor = LaborSelected(k);
                                ApplyToShownRows([&](double& priceMaterial, double& priceLabor, double& taxMaterial,
                                                     double& taxInstallation, double, double) {
                                    // Tax is taken from the present price: 8 percent of 250 gives
                                    // 20. Since a later margin leaves this amount as it is, the
                                    // tax has to be applied after the margin to match the final
                                    // price.
                                    if (material) taxMaterial = t / 100 * priceMaterial;
                                    if (labor) taxInstallation = t / 100 * priceLabor;
                                });
                            });
}

// ---- the write-back --------------------------------------------------------------------------------------

void TControllerProposalNew::WriteRowCosts(const TProposalItemCostDTO& row) {
    if (!measureEngine) return;
    EngineLock lock(*this);
    TMeasuresEngine& engine = *measureEngine;
    // The row's values are per unit, so every transformation behind the row takes the same figures
    // undivided. One that is missing or has no actionV1 is passed over and the others are still
    // written.
    for (const auto& [measureID, transformationID] : RowTransformations(row)) {
        const TransformationV1* transformation = engine.GetTransformation(measureID, transformationID);
        if (!transformation || !transformation->actionV1) continue;
        engine.UpdateItemCosts(transformationID, row.costMaterial, row.costLabor, 0, 0, 0, row.priceMaterial,
                               row.priceLabor, row.materialTax, row.installationTax, measureID, row.fundingSourceName);
    }
}

void TControllerProposalNew::WriteTypedCosts(const std::vector<std::pair<QString, QString>>& transformations,
                                             double costMaterial, double costLabor) {
    if (!measureEngine) return;
    EngineLock lock(*this);
    // Passes on the two costs alone. Prices and taxes stay with each proposal and travel through
    // UpdateItemCosts instead.
    for (const auto& [measureID, transformationID] : transformations)
        measureEngine->UpdateCollectorItemCosts(transformationID, costMaterial, costLabor, measureID);
    // Every proposal holding the measure takes the cost now, so that what the next save
    // stores (each proposal's results are calculated on its measures) and uploads
    // agrees in every proposal, whichever is shown when the workspace is left.
    EqualizeProposals();
}

void TControllerProposalNew::UpdateMeasureEngine() {
    // Without an engine, a view model or a current proposal nothing is written, so the callers do
    // not check for these themselves.
    if (!measureEngine || !proposalDTOs || !currentProposal) return;
    EngineLock lock(*this);
    TMeasuresEngine& engine = *measureEngine;
    // The grouping decides which set of rows holds the user's edits, and just that set is written.
    // Grouped by name, no rows are written, but the funding source name and the file update below
    // still happen.
    if (proposalDTOs->grouping == TProposalDTOGrouping::grpByArea) {
        // Every item row, shown or filtered out.
        for (const TGroupedByAreaItem& row : proposalDTOs->areaCollectionItems) {
            // Headings and rows not marked valid carry no transformation to write to.
            if (!row.isValidRow || row.isArea) continue;
            const TransformationV1* transformation = engine.GetTransformation(row.measureID, row.transformationID);
            if (!transformation || !transformation->actionV1) continue;
            engine.UpdateItemCosts(row.transformationID, row.costMaterial, row.costLabor, 0, 0, 0, row.priceMaterial,
                                   row.priceLabor, row.taxMaterial, row.taxInstallation, row.measureID,
                                   row.fundingSourceName);
            // Usage is written when it differs from the state at loading, and for this row's area
            // alone; the same transformation in other areas has rows of its own.
            if (row.usedInProposal != row.wasUsedInProposal)
                SetUsage(engine, row.measureID, row.transformationID, row.areaCompareID, row.usedInProposal);
        }
    } else if (proposalDTOs->grouping == TProposalDTOGrouping::grpnone) {
        const std::vector<TProposalItemCostDTO*> rows = proposalDTOs->AllItemRows();
        // The usage first ...
        for (const TProposalItemCostDTO* row : rows) {
            // A row with both flags unchanged is skipped, which protects mixed usage. If an item
            // is used in one area and not in another, use and useNot are both true, and writing
            // use would mark it as used in all its areas.
            if (row->wasUsed == row->use && row->wasNotUsed == row->useNot) continue;
            if (row->isAssociatedItem)
                for (const TAssociationSimilarityInstance* instance : row->associatedInstances)
                    SetUsage(engine, instance->responsibleMeasureID, instance->transformationID, instance->areaID, row->use);
            else
                for (const TOptionalFileReplacementSimilarityInstanceItem* instance : row->instances)
                    SetUsage(engine, instance->responsibleMeasureID, instance->transformationID, instance->areaID, row->use);
        }
        // ... then the costs.
        for (const TProposalItemCostDTO* row : rows) WriteRowCosts(*row);
    }
    // Stored after the rows so that UpdateFile, the last step, follows every change made here.
    currentProposal->selectedFundingSourceName = proposalDTOs->fundingSourceName;
    engine.UpdateFile();
}

// ---- column sizes ------------------------------------------------------------------------------------------

void TControllerProposalNew::ScaleColumnSizes() {
    ui::Grid& grid = *view.sgProposedItems;
    // Widths are shares of the grid's width. Checkbox and quantity (0.05 each), the name (0.3) and
    // seven amount columns (0.082 each) add up to 0.974, so 1000 units fill 974 and leave a little
    // room at the right edge.
    const float w = grid.Width();
    for (int col = 0; col < kColumnCount; ++col) {
        float fraction = 0.082f;
        if (col == colPiCheckbox || col == colPiQty) fraction = 0.05f;
        else if (col == colPiProposedItem) fraction = 0.3f;
        grid.Columns(col)->SetWidth(w * fraction);
    }
    ScaleAdditionalColumnSizes();
}

void TControllerProposalNew::ApplySimpleItemColumns() {
    ui::Grid& grid = *view.sgProposedItems;
    // Fixed widths replace the scaled ones, so this has to run after ScaleColumnSizes, which would
    // otherwise bring the hidden columns back.
    grid.Columns(colPiProposedItem)->SetWidth(600);
    // The loop relies on the amount columns being numbered without gaps from the material price to
    // the cost total. The columns stay in the grid at width 0, so column numbers elsewhere remain
    // valid.
    for (int col = colPiPriceMaterial; col <= colPiCostTotal; ++col) {
        grid.Columns(col)->SetHeader(QString());
        grid.Columns(col)->SetWidth(0);
    }
}

void TControllerProposalNew::LayoutFilters() {
    // The two filters share what the "Edit Price" button leaves of the row.
    const ui::Bounds padding = view.layFilters->Padding();
    const ui::Bounds margins = view.btnEditPrice->Margins();
    // With a row 1000 wide, padding of 10 on both sides, a button of 120 and margins of 5 on both
    // sides, (1000 - 20 - 120 - 10) / 2 gives 425 for each filter. A row too narrow for the button
    // gives 0 instead of a negative width.
    const float half = std::max(0.f, (view.layFilters->Width() - padding.left - padding.right -
                                      view.btnEditPrice->Width() - margins.left - margins.right) /
                                         2);
    view.laySearchFilter->SetWidth(half);
    view.layClassFilter->SetWidth(half);
}

void TControllerProposalNew::LayoutColumns() {
    // The order matters: scaling sets the general widths, the simple tab then overrides some of
    // them, and the headline labels are placed last because they add up the final widths.
    ScaleColumnSizes();
    if (isProposalItemTabSimple) ApplySimpleItemColumns();
    PositionHeadlineLabels();
}

void TControllerProposalNew::PositionHeadlineLabels() {
    ui::Grid& grid = *view.sgProposedItems;
    // Gives the left edge of a column by adding the widths before it to the grid's own position.
    // Columns of 50, 300 and 50 put the fourth one 400 to the right of the grid's edge.
    const auto left = [&](int col) {
        float x = grid.Position().x;
        for (int i = 0; i < col; ++i) x += grid.Columns(i)->Width();
        return x;
    };
    // Just the horizontal position follows the columns; each label keeps its own height on the
    // page.
    view.lblPrice->SetPosition({left(colPiPriceLabor), view.lblPrice->Position().y});
    view.lblCost->SetPosition({left(colPiCostLabor), view.lblCost->Position().y});
}
