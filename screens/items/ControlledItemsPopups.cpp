/*
 * Runs two pop-ups that let the user tick which items of a file a control item controls. In both,
 * FillView turns the file's areas into candidate entries owned by the controller, SortCandidates
 * orders them, and ShowCandidates hands them to the lookup and wires the grid, the search and
 * Done. Ticks and typed numbers change only those entries; the stored data changes in Done, which
 * compares the entries with the stored links or control targets. FillView therefore has to run
 * before any grid handler or Done. The two pop-ups differ in where candidates come from and where
 * ticks are kept: links on the item, or control targets in the measures.
 */
#include "screens/items/ControlledItemsPopups.h"

#include "app/StyledButtons.h"
#include "documents/HistoryDocuments.h"
#include "documents/MeasuresAndProposals.h"
#include "casefile/StageHelpers.h"
#include "engine/proposal/MeasuresEngine.h"
#include "engine/proposal/ReplacementOptions.h"
#include "model/ApplicationServices.h"
#include "model/ClassMappings.h"
#include "model/ProjectFile.h"
#include "model/objectgraph/AreaItemTransport.h"
#include "platform/log/Log.h"
#include "platform/orm/ObjectManager.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextControl.h"
#include "screens/frames/NullEntry.h"
#include "screens/items/PopupParts.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

using ExistingEntry = TSubControllerControlledItemsExistingSearchEntry;
using RecommendedEntry = TSubControllerControlledItemsRecommendedSearchEntry;

// Indexes follow the order in which the columns are added, so reordering the AddControlColumn
// calls means changing these too. Index 1 is the quantity in the existing pop-up but the savings
// in the recommended one. The caption column has no constant: it is 3 in the first and 2 in the
// second, and GetCellValue reaches it as the remaining case.
constexpr int kColCheck = 0;
constexpr int kColExistingQty = 1;
constexpr int kColExistingCount = 2;
constexpr int kColRecommendedSavings = 1;

// The check mark of the "Ctl" column: a green tick, 28 by 28 points at twice the pixels.
ui::ImageList* CreateControlCheckGlyphs(ui::Component* owner) {
    // The drawing uses coordinates within 28 by 28, and the bitmap scale of 2 maps them to the 56
    // pixels: the corner at (12, 21) lands on pixel (24, 42). Both lines share that corner, and
    // the round caps close the joint between them. The tick is the only image added, so its index
    // is 0, the value the grid handler returns for a ticked row.
    auto* images = new ui::ImageList(owner);
    images->SetName(QStringLiteral("ilControlCheck"));
    ui::Bitmap bitmap(56, 56);
    bitmap.Clear(0x00000000);
    bitmap.SetBitmapScale(2);
    ui::Stroke stroke = ui::Stroke::Solid(0xFF2E8B57, 4);
    stroke.cap = ui::StrokeCap::Round;
    stroke.join = ui::StrokeJoin::Round;
    bitmap.GetCanvas().DrawLine({6, 15}, {12, 21}, 1, stroke);
    bitmap.GetCanvas().DrawLine({12, 21}, {23, 7}, 1, stroke);
    bitmap.Image();
    images->Add(bitmap);
    return images;
}

// Returns the column so that a caller can chain further settings, as the right-aligned number
// columns do. The column is fully set up before the grid receives it.
ui::Column* AddControlColumn(ui::Grid* grid, ui::Column* column, const QString& name, const QString& header, float width,
                             bool readOnly) {
    column->SetName(name);
    column->SetHeader(header);
    column->SetWidth(width);
    column->SetReadOnly(readOnly);
    grid->AddColumn(column);
    return column;
}

// The controllable classes of a class mapping, lower-cased; empty: every class.
QStringList ControllableClasses(const QString& classIdentifier) {
    // A missing mapping and a mapping whose list holds nothing but commas and blanks both end as
    // an empty list, which ControllableClassAllowed reads as no restriction. For example "Pump,
    // ,Fan" becomes "pump" and "fan".
    QStringList classes;
    if (std::shared_ptr<const TAreaItemClassMapping> mapping = AreaItemClassMappings().GetMapping(classIdentifier))
        for (const QString& part : mapping->ControllableClassIdentifiers().split(QLatin1Char(','), Qt::SkipEmptyParts))
            if (!part.trimmed().isEmpty()) classes << part.trimmed().toLower();
    return classes;
}

// Expects a list from ControllableClasses: only the identifier is lower-cased here, so an entry
// with capitals in the list would never match.
bool ControllableClassAllowed(const QStringList& allowed, const QString& classIdentifier) {
    return allowed.isEmpty() || allowed.contains(classIdentifier.toLower());
}

// This one text is shown in the grid, searched, sorted by and quoted in messages. Passing both
// names to a single arg call replaces the markers in one pass, so an area name that contains "%2"
// is not filled in by the item name.
QString CandidateCaption(const QString& areaName, const QString& itemName) {
    return QStringLiteral("[%1] - %2").arg(areaName, itemName);
}

}  // namespace

// ---- frame ---------------------------------------------------------------------------------------

TSubViewControlledItemsExisting::TSubViewControlledItemsExisting(ui::Component* owner) : TSubViewFrame(owner) {
    SetName(QStringLiteral("SubViewControlledItemsExisting"));
    SetSize(690, 900);
    itempopups::TopBar top = itempopups::AddTopBar(this, this);
    lblTitle = top.title;
    btnDone = itempopups::AddBarButton(this, top.bar, QStringLiteral("btnDone"), QStringLiteral("Done"));

    lblMessage = itempopups::AddMessageLine(this, this, 40, 60);

    edtSearch = new ui::Edit(this);
    edtSearch->SetName(QStringLiteral("edtSearch"));
    edtSearch->SetAlign(ui::AlignLayout::Top);
    edtSearch->SetBounds(0, 100, 690, 40);
    edtSearch->SetMargins(ui::Bounds(10, 4, 10, 0));
    edtSearch->SetFontSize(16);
    edtSearch->SetTextPrompt(QStringLiteral("Search the Items"));
    edtSearch->SetParent(this);
    // The frame owns both buttons, while the edit is their parent, so they sit inside the search
    // field.
    auto* clear = new ui::ClearEditButton(this);
    clear->SetName(QStringLiteral("ClearEditButton1"));
    clear->SetParent(edtSearch);
    auto* search = new ui::SearchEditButton(this);
    search->SetName(QStringLiteral("SearchEditButton1"));
    search->SetParent(edtSearch);

    sgControlledItems = new ui::Grid(this);
    sgControlledItems->SetName(QStringLiteral("sgControlledItems"));
    sgControlledItems->SetAlign(ui::AlignLayout::Client);
    sgControlledItems->SetMargins(ui::Bounds(10, 6, 10, 10));
    sgControlledItems->SetRowHeight(50);
    sgControlledItems->SetEditing(true);
    sgControlledItems->SetAlternatingRowBackground(true);
    // The existing pop-up rebuilds the columns in its FillView but sets no images again, so its
    // check column relies on the list set here too.
    sgControlledItems->SetImages(CreateControlCheckGlyphs(this));
    // These three columns suit the recommended pop-up, which only adjusts them. The existing
    // pop-up clears them and adds its own four.
    AddControlColumn(sgControlledItems, new ui::GlyphColumn(sgControlledItems), QStringLiteral("colCheck"),
                     QStringLiteral("Ctl"), 50, true);
    AddControlColumn(sgControlledItems, new ui::StringColumn(sgControlledItems), QStringLiteral("colSavingsPercentage"),
                     QStringLiteral("Savings %"), 100, false)
        ->SetHorzAlign(ui::TextAlign::Trailing);
    AddControlColumn(sgControlledItems, new ui::StringColumn(sgControlledItems), QStringLiteral("colName"),
                     QStringLiteral("[Area] - Name"), 480, true);
    sgControlledItems->SetParent(this);
}

// ---- what both pop-ups share ----------------------------------------------------------------------

TSubControllerControlledItemsBase::TSubControllerControlledItemsBase()
    : TSubController(kSizeFactor, TOverlayTap::NotWired) {
    // The lookup knows its objects only as rtl::TObject, so the concrete type is tried here to
    // find the text to search. A further kind of entry needs its own branch, otherwise its search
    // text is empty.
    itemLookup.SetOnItemLookupObjectToString([](rtl::TObject* object) -> QString {
        if (const auto* existing = dynamic_cast<const ExistingEntry*>(object)) return existing->searchString;
        if (const auto* recommended = dynamic_cast<const RecommendedEntry*>(object)) return recommended->searchString;
        return QString();
    });
}

// Defined here and not in the header, because the header only forward-declares the JSON models
// held by unique_ptr, and deleting them needs the complete types.
TSubControllerControlledItemsBase::~TSubControllerControlledItemsBase() = default;

// Frame() casts the view to this class without a check, so an override has to return this frame or
// one derived from it.
TSubViewFrame* TSubControllerControlledItemsBase::CreateView(ui::Component* owner) {
    return new TSubViewControlledItemsExisting(owner);
}

// Accepts a null file: the type becomes -1, both flags stay false and an empty configuration is
// used. configItem is a plain pointer obtained from fileConfigItems, so it has to be fetched again
// whenever that object is replaced, as happens here.
void TSubControllerControlledItemsBase::ReadFileKind(const TIBF_File* file) {
    const int type = file ? int(file->FileType()) : -1;
    IsCallbackFileNoTransformations = type == 11;
    IsTransformationFile = file && IsTransformationFileType(file->FileType());
    fileConfigItems = JSONModel_FileConfigItems::FromString(file ? file->Configuration().ValueOrDefault(QString()) : QString());
    if (!fileConfigItems) fileConfigItems = std::make_unique<JSONModel_FileConfigItems>();
    configItem = fileConfigItems->GetEnsuredStage(fileConfigItems->GetLastStageID());
}

// A grid row is a position in the filtered list, not in entries, so the same row can mean another
// candidate after a search. The three grid handlers all resolve their row here and do nothing on
// null.
rtl::TObject* TSubControllerControlledItemsBase::RowObject(int row) const {
    const TItemLookupEntries& shown = itemLookup.FilteredList();
    return row >= 0 && row < int(shown.size()) ? shown[size_t(row)].object : nullptr;
}

// The four vectors are parallel: index i describes the same candidate in each, so they need equal
// lengths. The sort runs on a list of indexes, which leaves the flags and captions in place while
// the comparison reads them. With a ticked "[B] - Fan", an unticked "[A] - Pump" elsewhere and an
// unticked "[C] - Valve" in the control's area, the result is Fan, Valve, Pump.
void TSubControllerControlledItemsBase::SortCandidates(std::vector<rtl::TObject*>& sorted,
                                                       const std::vector<QString>& captions,
                                                       const std::vector<bool>& ticked, const std::vector<bool>& inArea) {
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseSensitive);
    std::vector<QCollatorSortKey> keys;
    keys.reserve(captions.size());
    // A sort key is computed once per caption, so the many comparisons of the sort do not collate
    // the strings anew.
    for (const QString& caption : captions) keys.push_back(collator.sortKey(caption));
    std::vector<size_t> order(sorted.size());
    std::iota(order.begin(), order.end(), size_t(0));
    // Being stable, the sort keeps candidates with equal flags and captions in the order in which
    // FillView collected them.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (ticked[a] != ticked[b]) return bool(ticked[a]);
        // The area counts only between two unticked candidates. Ticked ones are ordered by caption
        // alone, whichever area they lie in.
        if (!ticked[a] && inArea[a] != inArea[b]) return bool(inArea[a]);
        return keys[a].compare(keys[b]) < 0;
    });
    std::vector<rtl::TObject*> result;
    result.reserve(sorted.size());
    for (size_t index : order) result.push_back(sorted[index]);
    sorted.swap(result);
}

// The lookup receives plain pointers into objects that the member entries owns, so entries must
// not be cleared while the grid can still ask for values. The handlers capture this controller and
// need it alive for the same time. The row count is set last, when the lookup and the handlers are
// ready to answer for those rows.
void TSubControllerControlledItemsBase::ShowCandidates(std::vector<rtl::TObject*> sorted) {
    TSubViewControlledItemsExisting& frame = *Frame();
    itemLookup.SetItems(sorted, false);
    ui::Grid& grid = *frame.sgControlledItems;
    grid.OnGetValue = [this](rtl::TObject*, int col, int row, rtl::Variant& value) {
        if (const rtl::TObject* entry = RowObject(row)) {
            // The value is an index into the grid's image list: 0 is the tick, an empty Variant
            // stands for no image.
            if (col == kColCheck) value = IsTicked(entry) ? rtl::Variant(0) : rtl::Variant();
            else GetCellValue(col, entry, value);
        }
    };
    grid.OnSetValue = [this](rtl::TObject*, int col, int row, const rtl::Variant& value) {
        // Ticks change through OnCellClick only; a value the grid delivers for the check column is
        // ignored.
        if (col == kColCheck) return;
        if (rtl::TObject* entry = RowObject(row)) SetCellValue(col, entry, rtl::VarToStr(value));
        // The stored number can differ from the typed one, because SetCellValue may clamp or
        // refuse it. Repainting makes the grid ask for the stored value again.
        Frame()->sgControlledItems->Repaint();
    };
    grid.OnCellClick = [this](rtl::TObject*, ui::Column* column, int row) {
        // The click has to be on the check column, and CanTick may forbid it: the recommended
        // pop-up does so while it has no target to keep the ticks in.
        if (!column || column->Index() != kColCheck || !CanTick()) return;
        rtl::TObject* entry = RowObject(row);
        if (!entry) return;
        SetTicked(entry, !IsTicked(entry));
        Frame()->sgControlledItems->Repaint();
    };
    frame.edtSearch->OnChangeTracking = [this](rtl::TObject*) { ApplySearch(Frame()->edtSearch->GetText()); };
    frame.btnDone->OnClick = [this](rtl::TObject*) { Done(); };
    grid.SetRowCount(itemLookup.FilterCount());
}

// An open editor is closed before the filter changes, because edits are stored by row number:
// after filtering, the row being edited may belong to another candidate. The new row count has to
// follow the filter, since RowObject answers null beyond the filtered rows.
void TSubControllerControlledItemsBase::ApplySearch(const QString& text) {
    ui::Grid& grid = *Frame()->sgControlledItems;
    if (grid.IsEditorOpen()) grid.CloseEditor(false);
    itemLookup.Filter(text);
    grid.SetRowCount(itemLookup.FilterCount());
    grid.Repaint();
}

// The typed text comes first in the message and may itself contain something like "%2"; the single
// arg call with three values leaves that untouched. The callers return without storing anything
// after this.
void TSubControllerControlledItemsBase::ReportNotANumber(const QString& column, const QString& text, const QString& row) {
    ui::Dialogs::ShowMessage(QStringLiteral("The value \"%1\" for %2 is not a valid number. Please correct the number for %3")
                                 .arg(text, column, row));
}

// ---- existing control item ------------------------------------------------------------------------

TSubControllerControlledItemsExisting::TSubControllerControlledItemsExisting()
    : dto(std::make_unique<TSubControllerControlledItemsExistingDTO>()) {}

TSubControllerControlledItemsExisting::~TSubControllerControlledItemsExisting() = default;

// Works with a null control or file: the title then has empty names or the grid stays empty, but
// the frame is still wired so that Done can close it.
void TSubControllerControlledItemsExisting::FillView() {
    TSubViewControlledItemsExisting& frame = *Frame();
    TIBF_AreaItem* control = dto->currentControlItem;
    TIBF_File* file = dto->currentFile;
    IApplicationServices* application = Application();
    ReadFileKind(file);
    if (control) {
        // An absent or unreadable history is replaced by an empty one, so aiStage can be fetched
        // in any case. Done writes this object back to the control item whether or not a tick has
        // changed. Without an application the stage ID falls back to 0.
        aiHistory = JSONModel_AreaItemHistoryItems::FromString(control->History().ValueOrDefault(QString()));
        if (!aiHistory) aiHistory = std::make_unique<JSONModel_AreaItemHistoryItems>();
        aiStage = aiHistory->GetEnsuredStage(application ? application->GetLastFileStageID() : 0);
    }
    const TIBF_Area* controlArea = control ? control->Area() : nullptr;
    frame.lblTitle->SetText(QStringLiteral("Controlled Items of [%1] - %2")
                                .arg(controlArea ? controlArea->Name() : QString(), control ? control->Name() : QString()));

    // The four columns of this pop-up: tick, controlled quantity, the item's count, name.
    ui::Grid& grid = *frame.sgControlledItems;
    // The frame came with the three columns of the other pop-up. They are replaced before
    // ShowCandidates installs the handlers, whose column numbers assume the new order.
    grid.ClearColumns();
    AddControlColumn(&grid, new ui::GlyphColumn(&grid), QStringLiteral("colCheck"), QStringLiteral("Ctl"), 50, true);
    AddControlColumn(&grid, new ui::StringColumn(&grid), QStringLiteral("colControlledQty"), QStringLiteral("Qty"), 80, false)
        ->SetHorzAlign(ui::TextAlign::Trailing);
    AddControlColumn(&grid, new ui::StringColumn(&grid), QStringLiteral("colItemCount"), QStringLiteral("Count"), 80, true)
        ->SetHorzAlign(ui::TextAlign::Trailing);
    // The other columns take 50 + 80 + 80 = 210, and 230 leaves 20 to spare. A grid 670 wide gives
    // the name 440; one only 300 wide would give 70, so the minimum of 100 applies.
    AddControlColumn(&grid, new ui::StringColumn(&grid), QStringLiteral("colName"), QStringLiteral("[Area] - Name"),
                     std::max(100.0f, grid.Width() - 230), true);

    const QStringList allowed = ControllableClasses(control ? control->ClassIdentifier() : QString());
    std::vector<rtl::TObject*> candidates;
    std::vector<QString> captions;
    std::vector<bool> ticked;
    std::vector<bool> inArea;
    if (file && control) {
        for (TIBF_Area* area : *file->Areas()) {
            if (!area) continue;
            for (TIBF_AreaItem* item : *area->AreaItems()) {
                // The control item is left out so that it cannot be made to control itself.
                if (!item || item == control || !ControllableClassAllowed(allowed, item->ClassIdentifier())) continue;
                auto entry = std::make_unique<ExistingEntry>();
                entry->itemLink = item;
                // The item's full count is the suggested quantity until a link says otherwise. An
                // item with count 4 and a link for 2 appears ticked with 2; without a link it
                // appears unticked with 4. Links refer to items by ID, and the first one that
                // matches decides.
                entry->controlledQty = item->ItemCount().ValueOrDefault(0);
                for (const TIBF_ControlAreaItem* link : *control->ControlledItems())
                    if (link && link->AreaItemLinkID() == item->ID) {
                        entry->isControlled = true;
                        entry->controlledQty = link->ControlledCount().ValueOrDefault(0);
                        break;
                    }
                entry->searchString = CandidateCaption(area->Name(), item->Name());
                entry->inControlArea = area == controlArea;
                captions.push_back(entry->searchString);
                ticked.push_back(entry->isControlled);
                inArea.push_back(entry->inControlArea);
                // The plain pointer is taken before the unique_ptr is moved. It stays valid,
                // because moving the owner or growing the vector does not move the entry itself.
                candidates.push_back(entry.get());
                entries.push_back(std::move(entry));
            }
        }
    }
    SortCandidates(candidates, captions, ticked, inArea);
    ShowCandidates(std::move(candidates));
}

// The unchecked casts in this class hold because its FillView puts nothing but ExistingEntry
// objects into the lookup.
bool TSubControllerControlledItemsExisting::IsTicked(const rtl::TObject* entry) const {
    return static_cast<const ExistingEntry*>(entry)->isControlled;
}

// Changes the entry only. The control item's links stay as they are until Done.
void TSubControllerControlledItemsExisting::SetTicked(rtl::TObject* entry, bool on) {
    static_cast<ExistingEntry*>(entry)->isControlled = on;
}

// The check column never arrives here, as the grid handler answers it through IsTicked. The count
// is read from the item, while the quantity comes from the entry and so shows edits not yet
// stored.
void TSubControllerControlledItemsExisting::GetCellValue(int col, const rtl::TObject* object, rtl::Variant& value) const {
    const auto* entry = static_cast<const ExistingEntry*>(object);
    if (col == kColExistingQty) value = QString::number(entry->controlledQty);
    else if (col == kColExistingCount) value = QString::number(entry->itemLink->ItemCount().ValueOrDefault(0));
    else value = entry->searchString;
}

// Setting a quantity does not tick the row; the number is stored only if the entry is ticked when
// Done runs.
void TSubControllerControlledItemsExisting::SetCellValue(int col, rtl::TObject* object, const QString& text) {
    if (col != kColExistingQty) return;
    auto* entry = static_cast<ExistingEntry*>(object);
    bool ok = false;
    // An empty text, "2.5" and a number too large for an int all fail here, and the entry keeps
    // its old quantity.
    const int typed = text.trimmed().toInt(&ok);
    if (!ok) {
        ReportNotANumber(QStringLiteral("Qty"), text, entry->searchString);
        return;
    }
    const int count = entry->itemLink->ItemCount().ValueOrDefault(0);
    // The upper limit is applied before the lower one, so 1 wins when the two conflict. With a
    // count of 5, typing 9 gives 5 and typing 0 gives 1; with a count of 0, typing 3 gives first 0
    // and then 1. std::clamp would not do here, since it requires the lower limit not to exceed
    // the upper one.
    int quantity = typed > count ? count : typed;
    if (quantity < 1) quantity = 1;
    entry->controlledQty = quantity;
}

// Brings the control item's links in line with the ticks in two steps: links without a ticked
// candidate go first, then ticked candidates update their link or receive a new one. The anchor is
// saved and the pop-up closed even when there is no control item.
void TSubControllerControlledItemsExisting::Done() {
    TSubViewControlledItemsExisting& frame = *Frame();
    DisableForClosing({frame.btnDone});
    TIBF_AreaItem* control = dto->currentControlItem;
    IApplicationServices* application = Application();
    if (control) {
        // An unticked entry matches no link, so clearing a tick is what makes its link count as
        // unmatched.
        auto matches = [](const TIBF_ControlAreaItem* link, const ExistingEntry* entry) {
            return link && entry->isControlled && link->AreaItemLinkID() == entry->itemLink->ID;
        };
        // The links to drop are gathered first, because removing them inside the loop would change
        // the list being walked. A link whose item is not among the candidates matches nothing
        // either and is dropped as well, as is a null entry in the list.
        std::vector<TIBF_ControlAreaItem*> unmatched;
        for (TIBF_ControlAreaItem* link : *control->ControlledItems()) {
            bool kept = false;
            for (const TItemLookupEntry& e : itemLookup.UnFilteredList())
                kept = kept || matches(link, static_cast<const ExistingEntry*>(e.object));
            if (!kept) unmatched.push_back(link);
        }
        // Links taken out or added report no change: the control's hash update marks the
        // file for upload.
        bool linksChanged = !unmatched.empty();
        // Links leave the control item's list before they are deleted, so the loops further down
        // never meet a freed pointer.
        for (TIBF_ControlAreaItem* link : unmatched) control->ControlledItems()->Remove(link);
        orm::TObjectManager* manager = application ? application->ObjectManager() : nullptr;
        for (TIBF_ControlAreaItem* link : unmatched) {
            // A link attached to the object manager has to be removed through it. One it does not
            // hold, or any link when there is no manager, is simply freed; a null link ends up
            // there too, where delete does nothing.
            if (manager && link && manager->IsAttached(link)) manager->Remove(link);
            else delete link;
        }
        // Walks the unfiltered list, so ticks hidden by the current search are stored as well.
        for (const TItemLookupEntry& e : itemLookup.UnFilteredList()) {
            const auto* entry = static_cast<const ExistingEntry*>(e.object);
            if (!entry->isControlled) continue;
            TIBF_ControlAreaItem* found = nullptr;
            for (TIBF_ControlAreaItem* link : *control->ControlledItems())
                if (link && link->AreaItemLinkID() == entry->itemLink->ID) {
                    found = link;
                    break;
                }
            if (found) {
                // An existing link is kept and only its quantity is set, so the item does not end
                // up with a second link.
                found->SetControlledCount(entry->controlledQty);
            } else {
                // The new link is filled in completely before it joins the list. It names the
                // controlled item by ID, which is what FillView compares when the pop-up is opened
                // again.
                auto* link = new TIBF_ControlAreaItem();
                link->SetControl(control);
                link->SetAreaItemLinkID(entry->itemLink->ID);
                link->SetControlledCount(entry->controlledQty);
                control->ControlledItems()->Add(link);
                linksChanged = true;
            }
        }
        if (aiHistory) control->SetHistory(JSONModel_AreaItemHistoryItems::ToString(aiHistory.get()));
        if (linksChanged && application) application->UpdateHash(control, true, true);
    }
    if (application) application->SaveAnchor();
    Close();
}

// ---- recommended control item ---------------------------------------------------------------------

TSubControllerControlledItemsRecommended::TSubControllerControlledItemsRecommended()
    : dto(std::make_unique<TSubControllerControlledItemsRecommendedDTO>()) {}

TSubControllerControlledItemsRecommended::~TSubControllerControlledItemsRecommended() = default;

// Looks for the first control target in the given area whose filter fits. The filter's mode
// decides what is compared: in "hash" mode the item hash, in "transformation" mode the
// transformation ID, and any other mode never matches. Measure and class take no part. FillView
// uses the result to set ticks and Done to find what to change, so both must pass the same three
// values of an entry.
ControlTarget* TSubControllerControlledItemsRecommended::FindControlTarget(const QString& areaID, const QString& itemHash,
                                                                           const QString& transformationID) const {
    if (!controlTargetItem) return nullptr;
    for (ControlTarget* target : controlTargetItem->controlTargets) {
        if (frames::NullEntry(target, QStringLiteral("Controlled items: control targets"))) continue;
        if (!target->filter || target->areaCompareID != areaID) continue;
        const Filter& filter = *target->filter;
        if ((filter.filterMode == QLatin1String("hash") && filter.filterHash == itemHash) ||
            (filter.filterMode == QLatin1String("transformation") && filter.transformationID == transformationID))
            return target;
    }
    return nullptr;
}

// Finds where ticks are kept, works out a default savings percentage and then builds the
// candidates from the engine's rows. The target has to be known before the rows are read, because
// FindControlTarget searches in it to decide which of them are ticked.
void TSubControllerControlledItemsRecommended::FillView() {
    TSubViewControlledItemsExisting& frame = *Frame();
    TIBF_File* file = dto->currentFile;
    TMeasuresEngine* engine = dto->measureEngine;
    ReadFileKind(file);
    frame.lblTitle->SetText(QStringLiteral("Controlled Items of [%1] - %2").arg(dto->controlAreaName, dto->controlname));

    // Without an engine or a matching transformation, controlTargetItem stays null, and that alone
    // switches off ticking, editing and storing. When found, it points into the transformation
    // obtained from the engine, so Done edits the measures directly.
    controlTransformation = engine ? engine->GetTransformation(dto->controlMeasureID, dto->controlTransformationID) : nullptr;
    if (controlTransformation && controlTransformation->actionV1)
        for (AreaTarget* target : controlTransformation->actionV1->targets)
            if (!frames::NullEntry(target, QStringLiteral("Controlled items: targets of the control's transformation")) &&
                target->areaCompareID == dto->controlAreaID) {
                controlTargetItem = target;
                break;
            }

    // Rows without a stored percentage start with the one of the control item serialised in the
    // transformation. If that item does not read or has no value, the default stays 0; a failed
    // read is logged and the pop-up opens all the same.
    double defaultSavings = 0;
    if (controlTransformation && controlTransformation->actionV1) {
        try {
            std::unique_ptr<TIBF_AreaItem> item =
                TDeSerializeStringToAreaItem::DeSerializeStringToAreaItem(controlTransformation->actionV1->jsonObject);
            if (item) defaultSavings = item->ControlEnergyConsumptionRateSavingsPercentage().ValueOrDefault(0);
        } catch (const std::exception& e) {
            LogMessage(ltInfo, QStringLiteral("Controlled items: the control item of transformation %1 does not read: %2")
                                   .arg(dto->controlTransformationID, rtl::MessageOf(e)));
        }
    }

    ui::Grid& grid = *frame.sgControlledItems;
    // The tick and savings columns take 50 + 100 = 150, and 170 leaves 20 to spare: a grid 670
    // wide gives the name 500.
    grid.Columns(2)->SetWidth(std::max(100.0f, grid.Width() - 170));
    if (!controlTargetItem) {
        frame.lblMessage->SetText(kNoControlTarget);
        frame.lblMessage->SetVisible(true);
        grid.Columns(kColRecommendedSavings)->SetReadOnly(true);
    }

    const QStringList allowed = ControllableClasses(dto->controlClassIdentifier);
    std::vector<rtl::TObject*> candidates;
    std::vector<QString> captions;
    std::vector<bool> ticked;
    std::vector<bool> inArea;
    if (file && engine) {
        for (TIBF_Area* area : *file->Areas()) {
            if (!area) continue;
            const QString areaID = CompareIDText(area);
            // The collected options live for one area's pass only. Entries therefore copy texts
            // and numbers and keep no pointer to a row or option.
            std::unique_ptr<TAreaItemsAndOptions> aio =
                engine->CollectItemsAndReplacementOptionsForArea(areaID, false, QString(), QString());
            if (!aio) continue;
            for (const std::unique_ptr<TFlattenedAreaItemsAndOptions>& row : engine->FlattenItemsAndReplacementOptionsForArea(*aio)) {
                if (!row || !ControllableClassAllowed(allowed, row->classIdentifier)) continue;
                using Kind = TFlattenedAreaItemsAndOptionsType;
                // Skipped before an entry is made; the branch for this kind in the switch below is
                // never reached and only completes the list of kinds.
                if (row->kind == Kind::isAssociatedToExisting) continue;
                auto entry = std::make_unique<RecommendedEntry>();
                entry->areaID = areaID;
                entry->classIdentifier = row->classIdentifier;
                // Stays null when the row has no item link or its index lies outside the list, and
                // the target IDs of the entry are then left unset.
                const TOptionalReplacement* option =
                    row->itemLink && row->optionIndex >= 0 && size_t(row->optionIndex) < row->itemLink->optionalReplacements.size()
                        ? row->itemLink->optionalReplacements[size_t(row->optionIndex)].get()
                        : nullptr;
                QString name;
                // The kind decides how the entry is recognised again later: an existing item by
                // its hash, the other kinds by the transformation that brings them in.
                switch (row->kind) {
                case Kind::isExisting:
                    name = row->name;
                    entry->itemCount = row->itemCount;
                    entry->areaItemHash = row->itemLink && row->itemLink->areaItem ? row->itemLink->areaItem->AreaItemHashID() : QString();
                    break;
                // The row stands for the recommended replacement, so name and count come from the
                // recommendation fields and not from the item being replaced.
                case Kind::isExistingWithRecommendation:
                    name = row->recommendationName;
                    entry->itemCount = row->recommendationCount;
                    entry->isTransformationTarget = true;
                    if (option) {
                        entry->targetMeasureID = option->responsibleMeasureID;
                        entry->targetTransformationID = option->transformationID;
                    }
                    break;
                // An associated item carries its own measure and transformation IDs, which are
                // used here in place of those of the option it belongs to.
                case Kind::isAssociated: {
                    name = row->name;
                    entry->itemCount = row->itemCount;
                    entry->isTransformationTarget = true;
                    const TAssociatedItem* associated =
                        option && row->associationIndex >= 0 && size_t(row->associationIndex) < option->associatedItems.size()
                            ? option->associatedItems[size_t(row->associationIndex)].get()
                            : nullptr;
                    if (associated) {
                        entry->targetMeasureID = associated->responsibleMeasureID;
                        entry->targetTransformationID = associated->transformationID;
                    }
                    break;
                }
                case Kind::isAdded:
                    name = row->name;
                    entry->itemCount = row->itemCount;
                    entry->isTransformationTarget = true;
                    if (option) {
                        entry->targetMeasureID = option->responsibleMeasureID;
                        entry->targetTransformationID = option->transformationID;
                    }
                    break;
                case Kind::isAssociatedToExisting: break;
                }
                // The control item itself is no candidate.
                if (entry->isTransformationTarget && entry->targetMeasureID == dto->controlMeasureID &&
                    entry->targetTransformationID == dto->controlTransformationID)
                    continue;
                entry->searchString = CandidateCaption(area->Name(), name);
                // A stored target both ticks the row and supplies its percentage. With 12.5 stored
                // and a default of 30, a matching row shows 12.5 and the others show 30.
                if (const ControlTarget* found = FindControlTarget(entry->areaID, entry->areaItemHash, entry->targetTransformationID)) {
                    entry->isControlled = true;
                    entry->savingsPercentage = found->controlSavingsPercentage;
                } else {
                    entry->savingsPercentage = defaultSavings;
                }
                captions.push_back(entry->searchString);
                ticked.push_back(entry->isControlled);
                inArea.push_back(entry->areaID == dto->controlAreaID);
                candidates.push_back(entry.get());
                entries.push_back(std::move(entry));
            }
        }
    }
    SortCandidates(candidates, captions, ticked, inArea);
    ShowCandidates(std::move(candidates));
}

bool TSubControllerControlledItemsRecommended::IsTicked(const rtl::TObject* entry) const {
    return static_cast<const RecommendedEntry*>(entry)->isControlled;
}

// The grid handler calls this only after CanTick, so it is not reached while there is no control
// target.
void TSubControllerControlledItemsRecommended::SetTicked(rtl::TObject* entry, bool on) {
    static_cast<RecommendedEntry*>(entry)->isControlled = on;
}

void TSubControllerControlledItemsRecommended::GetCellValue(int col, const rtl::TObject* object, rtl::Variant& value) const {
    const auto* entry = static_cast<const RecommendedEntry*>(object);
    if (col == kColRecommendedSavings) value = rtl::FloatToStr(entry->savingsPercentage);
    else value = entry->searchString;
}

// Checks for the control target itself in addition to the read-only column, so no percentage is
// taken that could not be stored.
void TSubControllerControlledItemsRecommended::SetCellValue(int col, rtl::TObject* object, const QString& text) {
    if (col != kColRecommendedSavings || !controlTargetItem) return;
    auto* entry = static_cast<RecommendedEntry*>(object);
    double typed = 0;
    if (!itempopups::ReadNumber(text, typed)) {
        ReportNotANumber(QStringLiteral("Savings %"), text, entry->searchString);
        return;
    }
    // Fractions are kept and only the range is limited: 12.5 stays, 120 becomes 100 and -5 becomes
    // 0.
    entry->savingsPercentage = std::clamp(typed, 0.0, 100.0);
}

// Removes the targets of unticked candidates first and then updates or adds those of ticked ones.
// A control target that fits no candidate is left as it is, unlike in the existing pop-up, where
// such links are dropped.
void TSubControllerControlledItemsRecommended::Done() {
    TSubViewControlledItemsExisting& frame = *Frame();
    DisableForClosing({frame.btnDone});
    // With nowhere to keep ticks, the pop-up closes without updating the measures or saving the
    // anchor.
    if (!controlTargetItem) {
        Close();
        return;
    }
    const TItemLookupEntries& all = itemLookup.UnFilteredList();
    // This pass has to come before the next one. Two items with the same hash in one area share a
    // control target; if only one of them is ticked, the target is removed here and created again
    // below with the ticked row's percentage. In the opposite order the ticked row would lose it.
    for (const TItemLookupEntry& e : all) {
        const auto* entry = static_cast<const RecommendedEntry*>(e.object);
        if (entry->isControlled) continue;
        if (ControlTarget* found = FindControlTarget(entry->areaID, entry->areaItemHash, entry->targetTransformationID))
            controlTargetItem->controlTargets.Remove(found);
    }
    for (const TItemLookupEntry& e : all) {
        const auto* entry = static_cast<const RecommendedEntry*>(e.object);
        if (!entry->isControlled) continue;
        if (ControlTarget* found = FindControlTarget(entry->areaID, entry->areaItemHash, entry->targetTransformationID)) {
            // The target found is reused, so of two ticked rows that share it, the later one in
            // the list sets the percentage.
            found->controlSavingsPercentage = entry->savingsPercentage;
            continue;
        }
        auto* target = new ControlTarget();
        target->controlSavingsPercentage = entry->savingsPercentage;
        target->areaCompareID = entry->areaID;
        // FindControlTarget passes over targets without a filter, so the new one needs it to be
        // found again.
        target->filter = std::make_unique<Filter>();
        // The mode texts and the field filled for each must agree with the comparison in
        // FindControlTarget, otherwise the tick is missing the next time the pop-up opens and a
        // second target would be added.
        if (entry->isTransformationTarget) {
            target->filter->filterMode = QStringLiteral("transformation");
            target->filter->transformationID = entry->targetTransformationID;
        } else {
            target->filter->filterMode = QStringLiteral("hash");
            target->filter->filterHash = entry->areaItemHash;
            target->filter->classIdentifier = entry->classIdentifier;
        }
        controlTargetItem->controlTargets.Add(target);
    }
    // The targets were changed in the engine's measures, so these go back to the file before the
    // anchor is saved.
    if (dto->measureEngine) dto->measureEngine->UpdateFile();
    if (IApplicationServices* application = Application()) application->SaveAnchor();
    // Nothing repaints the released entries.
    frame.sgControlledItems->OnGetValue = nullptr;
    frame.sgControlledItems->ClearColumns();
    Close();
}
