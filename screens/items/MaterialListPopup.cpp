/*
 * Lets the user tick off the additional materials of a file's configuration and note what was used
 * or lost, then stores this with the file. The grid is filled from three stored texts: the
 * configuration gives the rows, the history the amounts, the file state the ticks. From then on
 * the grid is the working copy: a tapped row is copied into a detail panel, closing the panel
 * copies the editable cells back, and finishing reads the whole grid before the model changes.
 * Owning members hold the parsed trees while plain pointers look into them, so both are dropped
 * together.
 */
#include "screens/items/MaterialListPopup.h"

#include "app/StyledButtons.h"
#include "casefile/FileStates.h"
#include "documents/HistoryDocuments.h"
#include "documents/InstallationDocuments.h"
#include "model/ApplicationServices.h"
#include "model/FileInfo.h"
#include "model/ProjectFile.h"
#include "model/Settings.h"
#include "platform/json/JsonBinding.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Grid.h"
#include "platform/ui/NumberText.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/TextControl.h"
#include "screens/frames/NullEntry.h"
#include "screens/items/PopupParts.h"

#include <vector>

namespace {

using MaterialView = TSubViewMaterialList;

// A number cell: empty for -1 (not given).
QString MaterialNumberText(double value) { return value == -1 ? QString() : rtl::FloatToStr(value); }

// Places the fields in two columns, counting left to right and then down: even indexes start at x
// 20, odd ones at 260, and each pair sits 64 below the one before. Index 5 gives x 260 and y 16 +
// 2 * 64 = 144, with the edit 22 below its caption, at 166.
ui::Edit* AddDetailEdit(ui::Component* owner, ui::Control* panel, const QString& name, const QString& caption, int index,
                        bool readOnly) {
    const float x = index % 2 == 0 ? 20 : 260;
    const float y = 16 + float(index / 2) * 64;
    itempopups::AddCaption(owner, panel, caption, x, y, 220);
    auto* edit = new ui::Edit(owner);
    edit->SetName(name);
    edit->SetBounds(x, y + 22, 220, 34);
    edit->SetFontSize(15);
    edit->SetReadOnly(readOnly);
    if (readOnly) edit->SetFontColor(0xFF666666);  // shown only
    edit->SetParent(panel);
    return edit;
}

// The order of the calls decides the column's index, so it has to agree with the sc constants that
// address the cells and with the width list in FillView. The column is returned so that the caller
// can set more on it, such as hiding it.
ui::Column* AddMaterialColumn(ui::Grid* grid, ui::Column* column, const QString& name, const QString& header,
                              bool readOnly) {
    column->SetName(name);
    column->SetHeader(header);
    column->SetReadOnly(readOnly);
    grid->AddColumn(column);
    return column;
}

}  // namespace

// ---- frame ---------------------------------------------------------------------------------------

TSubViewMaterialList::TSubViewMaterialList(ui::Component* owner) : TSubViewFrame(owner) {
    SetName(QStringLiteral("SubViewMaterialList"));
    SetSize(690, 900);
    itempopups::TopBar top = itempopups::AddTopBar(this, this);
    lblTitle = top.title;
    btnDone = itempopups::AddBarButton(this, top.bar, QStringLiteral("btnDone"), QStringLiteral("Done"));

    lblMessage = itempopups::AddMessageLine(this, this, 40);

    sgItems = new ui::StringGrid(this);
    sgItems->SetName(QStringLiteral("sgItems"));
    sgItems->SetAlign(ui::AlignLayout::Client);
    sgItems->SetMargins(ui::Bounds(10, 4, 10, 10));
    sgItems->SetAlternatingRowBackground(true);
    // Editing is switched on for the tick column; the other columns are added read-only.
    sgItems->SetEditing(true);
    AddMaterialColumn(sgItems, new ui::CheckColumn(sgItems), QStringLiteral("scCheck"), QString(), false);
    AddMaterialColumn(sgItems, new ui::StringColumn(sgItems), QStringLiteral("scQty"), QStringLiteral("Qty"), true);
    AddMaterialColumn(sgItems, new ui::StringColumn(sgItems), QStringLiteral("scUnit"), QStringLiteral("Unit"), true);
    AddMaterialColumn(sgItems, new ui::StringColumn(sgItems), QStringLiteral("scName"), QStringLiteral("Name"), true);
    AddMaterialColumn(sgItems, new ui::StringColumn(sgItems), QStringLiteral("scLoc"), QStringLiteral("Bin Loc."), true);
    AddMaterialColumn(sgItems, new ui::StringColumn(sgItems), QStringLiteral("scSKU"), QStringLiteral("SKU"), true);
    AddMaterialColumn(sgItems, new ui::StringColumn(sgItems), QStringLiteral("scLocation"), QStringLiteral("Location"), true);
    // The lost facts change in the detail panel only.
    AddMaterialColumn(sgItems, new ui::StringColumn(sgItems), QStringLiteral("scLostQty"), QStringLiteral("Lost Qty"), true);
    // Hidden but needed: the reason is kept in this column on its way between the stored record,
    // the detail panel and Done.
    AddMaterialColumn(sgItems, new ui::StringColumn(sgItems), QStringLiteral("scLostReason"), QStringLiteral("Reason"), true)
        ->SetVisible(false);
    AddMaterialColumn(sgItems, new ui::StringColumn(sgItems), QStringLiteral("scUsedQty"), QStringLiteral("Used Qty"), true);
    sgItems->SetParent(this);

    itempopups::CoverPanel detail = itempopups::AddCoverPanel(this, this, QStringLiteral("rectDetail"), 500, 430, 0xFFFFFABD);
    rectDetail = detail.cover;
    ui::Control* panel = detail.panel;
    edtDetailName = AddDetailEdit(this, panel, QStringLiteral("edtDetailName"), QStringLiteral("Name"), 0, true);
    EdtDetailBinLocation =
        AddDetailEdit(this, panel, QStringLiteral("EdtDetailBinLocation"), QStringLiteral("Bin Location"), 1, true);
    EdtDetailLocation = AddDetailEdit(this, panel, QStringLiteral("EdtDetailLocation"), QStringLiteral("Location"), 2, true);
    EdtDetailSKU = AddDetailEdit(this, panel, QStringLiteral("EdtDetailSKU"), QStringLiteral("SKU"), 3, true);
    EdtDetailUnit = AddDetailEdit(this, panel, QStringLiteral("EdtDetailUnit"), QStringLiteral("Unit"), 4, true);
    edtDetailQuantity = AddDetailEdit(this, panel, QStringLiteral("edtDetailQuantity"), QStringLiteral("Quantity"), 5, true);
    EdtDetailQuantityUsed =
        AddDetailEdit(this, panel, QStringLiteral("EdtDetailQuantityUsed"), QStringLiteral("Quantity Used*"), 6, false);
    EdtDetailReason = AddDetailEdit(this, panel, QStringLiteral("EdtDetailReason"), QStringLiteral("Reason*"), 7, false);
    EdtDetailLostQuantity =
        AddDetailEdit(this, panel, QStringLiteral("EdtDetailLostQuantity"), QStringLiteral("Quantity Lost*"), 8, false);
    // The permitted characters have no minus sign, while -1 stands for "not given" in the code
    // below.
    for (ui::Edit* quantity : {EdtDetailQuantityUsed, EdtDetailLostQuantity}) {
        ui::SetNumberFilter(*quantity, QStringLiteral("0123456789."));
        quantity->SetKeyboardType(ui::VirtualKeyboardType::NumbersAndPunctuation);
    }
    itempopups::AddCaption(this, panel, QStringLiteral("*could be edited"), 260, 360, 220);
    btnCloseDetail = itempopups::AddPlacedButton(this, panel, QStringLiteral("btnCloseDetail"), QStringLiteral("Ok"),
                                                 20, 370, 120);
}

// ---- pop-up --------------------------------------------------------------------------------------

TSubControllerMaterialList::TSubControllerMaterialList()
    : TSubController(kSizeFactor, TOverlayTap::NotWired), dto(std::make_unique<TSubControllerMaterialListDTO>()) {}

// Defined here, where the includes make the held types complete, as unique_ptr needs in order to
// delete them.
TSubControllerMaterialList::~TSubControllerMaterialList() = default;

TSubViewFrame* TSubControllerMaterialList::CreateView(ui::Component* owner) { return new TSubViewMaterialList(owner); }

// Builds the working state and wires the events. The file, its state and the application may each
// be null; the pop-up then still opens, with empty models in place of what could not be read.
void TSubControllerMaterialList::FillView() {
    MaterialView& frame = *Frame();
    TIBF_File* file = dto->currentFile;
    IApplicationServices* application = Application();
    // A click without a column is passed on as -1, which differs from the tick column, so it opens
    // the detail panel if the row is valid.
    frame.sgItems->OnCellClick = [this](rtl::TObject*, ui::Column* column, int row) {
        CellTapped(column ? column->Index() : -1, row);
    };
    frame.btnCloseDetail->OnClick = [this](rtl::TObject*) { CloseDetail(); };
    frame.rectDetail->SetVisible(false);

    // Without a file the type is -1, so both flags become false; they can't both be true.
    const int fileType = file ? int(file->FileType()) : -1;
    IsInstallationFile = fileType == 5;
    IsInstallationFileNoTransformations = fileType == 9 || fileType == 11;
    const TIBF_ClientInfo* client = file ? file->ClientInfo() : nullptr;
    frame.lblTitle->SetText(QStringLiteral("Material List for %1").arg(client ? client->Company() : QString()));

    fileHistoryItems = JSONModel_FileHistoryItems::FromString(file ? file->History().ValueOrDefault(QString()) : QString());
    if (!fileHistoryItems) fileHistoryItems = std::make_unique<JSONModel_FileHistoryItems>();
    JSONModel_FileHistoryItem* stage = fileHistoryItems->GetEnsuredStage(application ? application->GetLastFileStageID() : 0);
    // lostMaterials does not own what it points to. It looks either into the history tree or at a
    // separate new object, which stays outside the tree until Done moves it in, so merely opening
    // the pop-up adds no record to the stage.
    if (stage->lostMaterial) {
        lostMaterials = stage->lostMaterial.get();
    } else {
        ownLostMaterials = std::make_unique<JSONModel_LostMaterials>();
        lostMaterials = ownLostMaterials.get();
    }

    fileConfigItems = JSONModel_FileConfigItems::FromString(file ? file->Configuration().ValueOrDefault(QString()) : QString());
    if (!fileConfigItems) fileConfigItems = std::make_unique<JSONModel_FileConfigItems>();
    // The stage here is the configuration's own last one, whereas the history above uses the last
    // file stage that the application reports.
    configItem = fileConfigItems->GetEnsuredStage(fileConfigItems->GetLastStageID());

    fso = file ? GetFileState(file) : nullptr;
    const QString stored = fso ? fso->InstallationCheckListState().ValueOrDefault(QString()) : QString();
    // Empty text is not parsed. It leaves checkStates null, as does a parse that returns nothing,
    // and the next line then supplies a fresh set.
    if (!stored.isEmpty()) checkStates = json::JsonToObject<TMaterialCheckStates>(QStringView(stored));
    if (!checkStates) checkStates = std::make_unique<TMaterialCheckStates>();
    if (!fso) {
        frame.lblMessage->SetText(kTicksNotKept);
        frame.lblMessage->SetVisible(true);
    }

    ui::StringGrid& grid = *frame.sgItems;
    grid.SetRowCount(0);
    if (configItem->additionalMaterials) {
        addMaterials = configItem->additionalMaterials.get();
        // Null entries are dropped before the rows are counted. With one null among five materials
        // the grid gets four rows, and the row counter stays in step with them.
        std::vector<const JSONModel_AdditionalMaterial*> materials;
        for (const JSONModel_AdditionalMaterial* material : addMaterials->items)
            if (!frames::NullEntry(material, QStringLiteral("Material list: additional materials of the file")))
                materials.push_back(material);
        grid.SetRowCount(int(materials.size()));
        int row = 0;
        for (const JSONModel_AdditionalMaterial* material : materials) {
            // Ticks are looked up by material name, as are the loss records below, and not by row
            // number. The text "True" or "False" is the form in which Done reads the tick back.
            grid.SetCells(MaterialView::scCheck, row, checkStates->GetOrAddState(material->name) ? QStringLiteral("True")
                                                                                          : QStringLiteral("False"));
            grid.SetCells(MaterialView::scQty, row, rtl::FloatToStr(material->quantity));
            grid.SetCells(MaterialView::scUnit, row, material->funit);
            grid.SetCells(MaterialView::scName, row, material->name);
            grid.SetCells(MaterialView::scLoc, row, material->binLocation);
            grid.SetCells(MaterialView::scSKU, row, material->sku);
            grid.SetCells(MaterialView::scLocation, row, material->location);
            // A material without a record keeps its three cells empty. In a record, an amount of
            // -1 is also shown as an empty cell, so -1 does not appear to the user.
            if (const JSONModel_LostMaterial* lost = lostMaterials->GetLostMaterial(material->name)) {
                grid.SetCells(MaterialView::scLostQty, row, MaterialNumberText(lost->quantity));
                grid.SetCells(MaterialView::scLostReason, row, lost->reason);
                grid.SetCells(MaterialView::scUsedQty, row, MaterialNumberText(lost->usedQuantity));
            }
            ++row;
        }
    }
    // Wide enough for the headers; the name takes the rest.
    const float widths[] = {24, 44, 48, 0, 80, 64, 84, 80, -1, 86};
    // Entries of 0 or below set no width: the name column gets its own below, and the reason
    // column is hidden.
    for (int col = 0; col < grid.ColumnCount(); ++col)
        if (widths[col] > 0) grid.Columns(col)->SetWidth(widths[col]);
    // The fixed widths above add up to 510, and 515 leaves 5 to spare. A grid 670 wide gives the
    // name 155; at 600 the remainder would be 85, so the minimum of 100 applies.
    grid.Columns(MaterialView::scName)->SetWidth(std::max(100.0f, grid.Width() - 515));

    frame.btnDone->OnClick = [this](rtl::TObject*) { Done(); };
}

// Copies the tapped row into the detail panel. The texts are taken from the grid and not from the
// model, so edits made earlier in the same session are shown again.
void TSubControllerMaterialList::CellTapped(int col, int row) {
    if (col == MaterialView::scCheck || row < 0) return;  // the grid toggles the tick itself
    MaterialView& frame = *Frame();
    const ui::StringGrid& grid = *frame.sgItems;
    // CloseDetail writes back to this row, so it must be set before the panel opens.
    currentRow = row;
    frame.edtDetailName->SetText(grid.Cells(MaterialView::scName, row));
    frame.EdtDetailBinLocation->SetText(grid.Cells(MaterialView::scLoc, row));
    frame.EdtDetailLocation->SetText(grid.Cells(MaterialView::scLocation, row));
    frame.EdtDetailSKU->SetText(grid.Cells(MaterialView::scSKU, row));
    frame.EdtDetailUnit->SetText(grid.Cells(MaterialView::scUnit, row));
    frame.edtDetailQuantity->SetText(grid.Cells(MaterialView::scQty, row));
    frame.EdtDetailQuantityUsed->SetText(grid.Cells(MaterialView::scUsedQty, row));
    frame.EdtDetailReason->SetText(grid.Cells(MaterialView::scLostReason, row));
    frame.EdtDetailLostQuantity->SetText(grid.Cells(MaterialView::scLostQty, row));
    frame.rectDetail->SetVisible(true);
    frame.rectDetail->BringToFront();
}

// Carries the panel's edits back to the row remembered by CellTapped and hides the panel if the
// amounts pass. If that row does not exist in the grid, the panel just closes and nothing is
// written.
void TSubControllerMaterialList::CloseDetail() {
    MaterialView& frame = *Frame();
    ui::StringGrid& grid = *frame.sgItems;
    if (currentRow < 0 || currentRow >= grid.RowCount()) {
        frame.rectDetail->SetVisible(false);
        return;
    }
    // A number written with a comma keeps the panel open, the row as it was.
    if (!ui::CheckNumberField(QStringLiteral("Quantity Used"), *frame.EdtDetailQuantityUsed) ||
        !ui::CheckNumberField(QStringLiteral("Quantity Lost"), *frame.EdtDetailLostQuantity))
        return;
    // The editable facts go back into the row; the others are shown only.
    grid.SetCells(MaterialView::scUsedQty, currentRow, frame.EdtDetailQuantityUsed->GetText());
    grid.SetCells(MaterialView::scLostReason, currentRow, frame.EdtDetailReason->GetText());
    grid.SetCells(MaterialView::scLostQty, currentRow, frame.EdtDetailLostQuantity->GetText());
    double used = -1;
    double lost = -1;
    double quantity = 0;
    // An empty or unreadable amount counts as -1, which is below any quantity from 0 up, so a
    // field left blank raises no message.
    if (!itempopups::ReadNumber(frame.EdtDetailQuantityUsed->GetText(), used)) used = -1;
    if (!itempopups::ReadNumber(frame.EdtDetailLostQuantity->GetText(), lost)) lost = -1;
    itempopups::ReadNumber(frame.edtDetailQuantity->GetText(), quantity);
    // Each amount is compared with the quantity on its own, and equal is allowed. With quantity
    // 10, used 12 shows the message and keeps the panel open; used 10 with lost left blank closes
    // it.
    if (quantity < used) ui::Dialogs::ShowMessage(QStringLiteral("Quantity Used could not be higher than Quantity"));
    else if (quantity < lost) ui::Dialogs::ShowMessage(QStringLiteral("Quantity Lost could not be higher than Quantity"));
    else frame.rectDetail->SetVisible(false);
}

// Works in two passes: first the grid is read into plain rows, then the models are changed and
// stored. The single early return lies in the first pass, before any model is touched.
void TSubControllerMaterialList::Done() {
    MaterialView& frame = *Frame();
    // Disabled while the work runs, so a second tap can't start it again; it is enabled again only
    // when a number has to be corrected.
    frame.btnDone->SetEnabled(false);
    const ui::StringGrid& grid = *frame.sgItems;

    // Every row is read first: a number that does not read leaves everything as it was.
    struct Row {
        QString name;
        bool checked = false;
        bool hasLost = false;
        double lost = -1;
        QString reason;
        double used = -1;
    };
    std::vector<Row> rows(size_t(grid.RowCount()));
    for (int r = 0; r < grid.RowCount(); ++r) {
        Row& row = rows[size_t(r)];
        row.name = grid.Cells(MaterialView::scName, r);
        // Case is ignored, so "true" counts as ticked too; other text, including an empty cell,
        // means not ticked.
        row.checked = grid.Cells(MaterialView::scCheck, r).compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
        const QString lostText = grid.Cells(MaterialView::scLostQty, r);
        const QString usedText = grid.Cells(MaterialView::scUsedQty, r);
        row.reason = grid.Cells(MaterialView::scLostReason, r);
        // One filled cell of the three is enough for a record. With lost "2" and the others empty,
        // the record holds lost 2, an empty reason and used -1.
        row.hasLost = !lostText.isEmpty() || !row.reason.isEmpty() || !usedText.isEmpty();
        if (!row.hasLost) continue;
        QString field;
        // Empty text is skipped and keeps the -1 default. If both amounts are unreadable, the lost
        // one is named first and the used one comes up at the next attempt.
        if (!lostText.isEmpty() && !itempopups::ReadNumber(lostText, row.lost)) field = QStringLiteral("Lost Qty");
        else if (!usedText.isEmpty() && !itempopups::ReadNumber(usedText, row.used)) field = QStringLiteral("Used Qty");
        if (!field.isEmpty()) {
            ui::Dialogs::ShowMessage(QStringLiteral("The value for %1 is not a valid number. Valid numbers are for example "
                                                    "\"1\", \"1.7\". Please correct the number for ")
                                         .arg(field) +
                                     row.name);
            frame.btnDone->SetEnabled(true);
            return;
        }
    }
    // Rows without any loss text are written as well, with an empty reason and -1 twice. This is
    // how clearing the cells replaces amounts that were stored earlier.
    for (const Row& row : rows) {
        checkStates->SetOrAddState(row.name, row.checked);
        if (row.hasLost) lostMaterials->SetOrAddMaterial(row.name, row.reason, row.lost, row.used);
        else lostMaterials->SetOrAddMaterial(row.name, QString(), -1, -1);
    }

    TIBF_File* file = dto->currentFile;
    IApplicationServices* application = Application();
    if (fso) fso->SetInstallationCheckListState(json::ObjectToJsonString(checkStates.get()));
    JSONModel_FileHistoryItem* stage = fileHistoryItems->GetEnsuredStage(application ? application->GetLastFileStageID() : 0);
    // Must come before the history is turned into text, or a newly created set of records would be
    // missing from it. The move hands over ownership without relocating the object. If the stage
    // already had a set, the loop above changed it in place and there is nothing to move.
    if (ownLostMaterials) stage->lostMaterial = std::move(ownLostMaterials);
    if (file) file->SetHistory(JSONModel_FileHistoryItems::ToString(fileHistoryItems.get()));
    // With the trees gone, the plain pointers into them would dangle, so they are cleared as well.
    // The configuration was only read, so it is dropped without being written back.
    fileHistoryItems.reset();
    fileConfigItems.reset();
    lostMaterials = nullptr;
    addMaterials = nullptr;
    configItem = nullptr;
    // The file is marked as modified and the anchor saved once the new ticks and history are in
    // place. Close comes last, and no member is used after it.
    if (file) SetFileModified(file);
    if (application) application->SaveAnchor();
    Close();
}
