// The other cost and savings tab of the proposal workspace: the proposal's additional
// costs and additional savings in two grids, each with a last row for adding. A tap on
// the red minus removes the entry, on the plus of the last row appends a new one; the
// grids follow after the deferred refresh, which also recalculates and publishes the
// report server's model again. A tap on an entry's title or amount opens the incentive
// dialog, whose values go into the row and the proposal's entry when it closes.

#include "screens/proposal/ControllerProposalNew.h"

#include "app/RestServiceModel.h"
#include "documents/MeasuresAndProposals.h"
#include "engine/proposal/MeasuresEngine.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Timer.h"
#include "screens/proposal/AdditionalCostDialog.h"
#include "screens/proposal/ProposalViewNew.h"

namespace othercoststab {

QString MoneyText(double value) { return rtl::Format(QStringLiteral("%m"), {rtl::Variant(value)}); }

// The value of a cell of either grid: the entries' rows, then the row for adding.
template <class Row>
void AdditionalCellValue(const std::vector<std::unique_ptr<Row>>& rows, int col, int row, rtl::Variant& value) {
    if (row < 0 || row > int(rows.size())) return;
    if (row == int(rows.size())) {
        if (col == 0) value = int(TProposalViewNew::kGlyphAdd);
        return;
    }
    const Row& entry = *rows[size_t(row)];
    switch (col) {
    case 0: value = int(TProposalViewNew::kGlyphRemove); break;
    case 1: value = entry.costTypeName; break;
    case 2: value = MoneyText(entry.cost); break;
    default: break;
    }
}

}  // namespace othercoststab

void TControllerProposalNew::PrepareAdditionalIncentivesAndCosts() {
    view.sgAdditionalCosts->OnGetValue = [this](rtl::TObject*, int col, int row, rtl::Variant& value) {
        GridAddtionalCostsGetValue(col, row, value);
    };
    view.sgAdditionalCosts->OnCellClick = [this](rtl::TObject*, ui::Column* column, int row) {
        GridAddtionalCostsCellClick(column ? column->Index() : -1, row);
    };
    view.sgAdditionalSavings->OnGetValue = [this](rtl::TObject*, int col, int row, rtl::Variant& value) {
        GridAddtionalIncentivesGetValue(col, row, value);
    };
    view.sgAdditionalSavings->OnCellClick = [this](rtl::TObject*, ui::Column* column, int row) {
        GridAddtionalIncentivesCellClick(column ? column->Index() : -1, row);
    };
}

void TControllerProposalNew::ScaleAdditionalColumnSizes() {
    // Fractions of the item grid's width, as the item grid's columns are.
    const float w = view.sgProposedItems->Width();
    for (ui::Grid* grid : {view.sgAdditionalCosts, view.sgAdditionalSavings}) {
        grid->Columns(colAcGlyph)->SetWidth(w * 0.05f);
        grid->Columns(colAcType)->SetWidth(w * 0.7f);
        grid->Columns(colAcCost)->SetWidth(w * 0.24f);
    }
}

void TControllerProposalNew::GridAddtionalCostsGetValue(int col, int row, rtl::Variant& value) {
    if (proposalDTOs) othercoststab::AdditionalCellValue(proposalDTOs->additionalCostDTO, col, row, value);
}

void TControllerProposalNew::GridAddtionalIncentivesGetValue(int col, int row, rtl::Variant& value) {
    if (proposalDTOs) othercoststab::AdditionalCellValue(proposalDTOs->additionalIncentiveDTO, col, row, value);
}

void TControllerProposalNew::PresentIncentiveDialog(const QString& title, double cost, int row, bool isSaving,
                                                   const QString& itemID) {
    auto dialog = std::make_unique<TSubControllerProposalIncentive>();
    dialog->dto->title = title;
    dialog->dto->cost = cost;
    dialog->dto->row = row;
    dialog->dto->isSaving = isSaving;
    dialog->OnClose = [this](rtl::TObject*) { DoProposalIncentiveClose(); };
    incentiveItemID = itemID;
    incentiveDialog = dialog.get();
    tempSubController = std::move(dialog);
    incentiveDialog->Present(&view);
}

void TControllerProposalNew::DeferAdditionalCostsUpdate() {
    deferTimer->OnTimer = [this](rtl::TObject*) { DoDeferredUpdateAdditionalCosts(); };
    deferTimer->SetEnabled(true);
}

void TControllerProposalNew::GridAddtionalCostsCellClick(int col, int row) {
    if (!proposalDTOs || !measureEngine || !currentProposal || tempSubController) return;
    const int count = int(proposalDTOs->additionalCostDTO.size());
    if (row < 0 || row > count) return;
    {
        EngineLock lock(*this);
        // The dialog marks the workspace modified only when it takes new values.
        if (row < count) {
            const TAdditionalCostDTO& entry = *proposalDTOs->additionalCostDTO[size_t(row)];
            if (col != colAcGlyph) return PresentIncentiveDialog(entry.costTypeName, entry.cost, row, false, entry.itemID);
            isModified = true;
            measureEngine->DeleteAddtionalProposalItem(entry.proposalID, entry.itemID);
        } else {
            if (col != colAcGlyph) return;
            isModified = true;
            if (AdditionalCostItem* item = measureEngine->AddAddtionalProposalItem(currentProposal->id)) {
                item->title = QString::fromLatin1(kNewCostItem);
                item->cost = 0;
                item->marginPercent = 0;
            }
        }
        measureEngine->UpdateLastChanged(currentProposal->id);
    }
    DeferAdditionalCostsUpdate();
}

void TControllerProposalNew::GridAddtionalIncentivesCellClick(int col, int row) {
    if (!proposalDTOs || !measureEngine || !currentProposal || tempSubController) return;
    const int count = int(proposalDTOs->additionalIncentiveDTO.size());
    if (row < 0 || row > count) return;
    {
        EngineLock lock(*this);
        if (row < count) {
            const TAdditionalIncentiveDTO& entry = *proposalDTOs->additionalIncentiveDTO[size_t(row)];
            if (col != colSavGlyph) return PresentIncentiveDialog(entry.costTypeName, entry.cost, row, true, entry.itemID);
            isModified = true;
            measureEngine->DeleteAdditionalProposalIncentive(entry.proposalID, entry.itemID);
        } else {
            if (col != colSavGlyph) return;
            isModified = true;
            if (ManualIncentive* item = measureEngine->AddAdditionalProposalIncentive(currentProposal->id)) {
                item->title = QString::fromLatin1(kNewSavingsItem);
                item->amount = 0;
            }
        }
        measureEngine->UpdateLastChanged(currentProposal->id);
    }
    DeferAdditionalCostsUpdate();
}

void TControllerProposalNew::DoDeferredUpdateAdditionalCosts() {
    deferTimer->SetEnabled(false);
    if (!measureEngine || !proposalDTOs) return;
    {
        EngineLock lock(*this);
        InitializeViewModelAdditionalIncentivesAndCosts();
        CalculateCostAndSavings();
    }
    FillCostAndSavingsWebService();
    FillAdditionalIncentivesAndCosts();
    for (ui::Grid* grid : {view.sgAdditionalCosts, view.sgAdditionalSavings}) {
        grid->SelectCell(-1, -1);
        grid->Repaint();
    }
}

void TControllerProposalNew::DoProposalIncentiveClose() {
    if (!incentiveDialog) return;
    const TSubControllerProposalIncentiveDTO& v = *incentiveDialog->dto;
    const bool tookNewValues = incentiveDialog->TookNewValues();
    incentiveDialog = nullptr;
    // Closed without new values (Cancel, a tap beside it, Done on the values it was
    // given): nothing is written and nothing stamped.
    if (!tookNewValues) {
        incentiveItemID.clear();
        CloseTempSubController();
        return;
    }
    isModified = true;
    if (measureEngine && proposalDTOs && currentProposal) {
        EngineLock lock(*this);
        // The row and the entry the dialog was opened for, found by the entry's id: a
        // removal whose refresh was still pending has moved the indexes since.
        if (v.isSaving) {
            for (const auto& row : proposalDTOs->additionalIncentiveDTO)
                if (row->itemID == incentiveItemID) {
                    row->cost = v.cost;
                    row->costTypeName = v.title;
                }
            if (ManualIncentive* entry = measureEngine->GetAdditionalProposalIncentive(currentProposal->id, incentiveItemID)) {
                entry->title = v.title;
                entry->amount = v.cost;
            }
        } else {
            for (const auto& row : proposalDTOs->additionalCostDTO)
                if (row->itemID == incentiveItemID) {
                    row->cost = v.cost;
                    row->costTypeName = v.title;
                }
            if (AdditionalCostItem* entry = measureEngine->GetAddtionalProposalItem(currentProposal->id, incentiveItemID)) {
                entry->title = v.title;
                entry->cost = v.cost;
            }
        }
        StampProposal();
        measureEngine->UpdateFile();
        InitializeViewModelAdditionalIncentivesAndCosts();
        CalculateCostAndSavings();
    }
    FillCostAndSavingsWebService();
    FillAdditionalIncentivesAndCosts();
    for (ui::Grid* grid : {view.sgAdditionalCosts, view.sgAdditionalSavings}) {
        grid->SelectCell(-1, -1);
        grid->Repaint();
    }
    incentiveItemID.clear();
    CloseTempSubController();
}
