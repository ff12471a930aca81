// The row buttons of the all-items tab and the "More..." menus they open, by
// rendering:
// - areas: the multiplicity (count dialog), "Items" (the add-items tab on the area),
//   the menu "Area Info" and "Remove" (asked in the screen's own box);
// - existing items: the areas of the item, the recommendations, the menu "Item Info",
//   "Remove" (from every area where it occurs), "Photos..." and the operating
//   schedule of all its copies;
// - recommended items: the areas of the transformation, the menu "Recommended Info"
//   and "Remove";
// - items with options: the existing entries as above without removal and photos, the
//   other entries only "Recommended Info".
//
// Removals write the measures into the file before the store is saved, so a save
// never holds targets of items or areas it no longer holds.

#include "screens/items/ItemListController.h"

#include "app/ApplicationObject.h"
#include "app/StyledButtons.h"
#include "casefile/StageHelpers.h"
#include "controls/listview/ListItemControls.h"
#include "controls/listview/ListView.h"
#include "controls/listview/MultiDetailAppearance.h"
#include "documents/MeasuresAndProposals.h"
#include "engine/proposal/MeasuresEngine.h"
#include "engine/proposal/ReplacementOptions.h"
#include "model/ProjectFile.h"
#include "platform/log/Log.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Timer.h"
#include "screens/frames/AreaItemPhotos.h"
#include "screens/frames/ItemCount.h"
#include "screens/items/AreaInfoPopup.h"
#include "screens/items/AreasOfItemPopup.h"
#include "screens/items/ItemInfoPopup.h"
#include "screens/items/ItemListView.h"
#include "screens/items/OperatingSchedulePopup.h"
#include "screens/items/RecommendedInfoPopup.h"
#include "screens/items/RowMenu.h"

#include <QHash>
#include <algorithm>
#include <unordered_set>
#include <utility>

using listview::TKOListViewItem;
using AllItemsRowNames = listview::TKOMultiDetailAppearanceNames;

namespace {

const QString kAllItemsDeleteItemQuestion = QStringLiteral("Do you want to delete this Item?");
const QString kAllItemsReadOnlyItem =
    QStringLiteral("WARNING: Unable to Remove this Item, an associated measure is marked Read/Only.");
const QString kAllItemsReadOnlyRecommendation =
    QStringLiteral("WARNING: Unable to Remove this Item, There is a Measure that is it marked Read/Only.");
const QString kAllItemsSchedulesDiffer = QStringLiteral(
    "This item has different operating schedules in different areas.\r\nIf you click Done, this item will be set to "
    "the new value in all areas.");
const QString kAllItemsScheduleForAll =
    QStringLiteral("If you click Done, this item will be set to the new value in all areas.");

// The first item of the area with the hash that is still in the file's stage (an item
// removed earlier stays in its area, marked deleted, and is passed over), leaving out
// those already `taken`.
TIBF_AreaItem* FirstActiveItemWithHash(const TIBF_Area* area, const QString& hash, TAreaItemStageTest& inStage,
                                       const std::unordered_set<const TIBF_AreaItem*>& taken = {}) {
    if (!area) return nullptr;
    for (TIBF_AreaItem* item : *area->AreaItems()) {
        if (!item || item->AreaItemHashID() != hash) continue;
        if (taken.count(item)) continue;
        try {
            if (inStage.Contains(item)) return item;
        } catch (const std::exception& e) {
            LogMessage(ltExcept, QStringLiteral("Item list: the history of item \"%1\" does not read: %2")
                                     .arg(item->Name(), rtl::MessageOf(e)));
        }
    }
    return nullptr;
}

// The file's areas by their compare id text, the first of each id (as
// GetAreaByCompareID finds it), for the lookups of many areas at once.
QHash<QString, TIBF_Area*> AreasByCompareID(const TIBF_File* file) {
    QHash<QString, TIBF_Area*> areas;
    if (!file) return areas;
    for (TIBF_Area* area : *file->Areas()) {
        if (!area) continue;
        const QString id = CompareIDText(area);
        if (!areas.contains(id)) areas.insert(id, area);
    }
    return areas;
}

TAreaItemStageTest StageTestOf(const TIBF_File* file) {
    return TAreaItemStageTest(file ? file->FileType() : TEnumFileType::SiteAssessmentData, GetFileStageID(file));
}

// The first target of a transformation that a removal must leave alone: its first
// target marked read-only (no action or no target: not read-only).
bool RecommendationIsReadOnly(const TransformationV1* transformation) {
    if (!transformation || !transformation->actionV1) return false;
    for (const AreaTarget* target : transformation->actionV1->targets)
        if (target) return target->isReadOnly;
    return false;
}

}  // namespace

// ---- the rows' entries ------------------------------------------------------------------------------

TKOListViewItem* TControllerListViewDisplay::SelectedAllItemsRow() const { return view.lvAllItems->Selected(); }

TIBF_Area* TControllerListViewDisplay::AllItemsAreaOfRow(const TKOListViewItem* item) const {
    if (!item || shownRendering != TAllItemsRendering::Areas || !itemLookupAllAreas) return nullptr;
    const TItemLookupEntries& entries = itemLookupAllAreas->FilteredList();
    if (item->Tag < 0 || size_t(item->Tag) >= entries.size()) return nullptr;
    return dynamic_cast<TIBF_Area*>(entries[size_t(item->Tag)].object);
}

TExistingAndRecommendedDTO* TControllerListViewDisplay::AllItemsEntryOfRow(const TKOListViewItem* item) const {
    if (!item || !itemLookupAllItems) return nullptr;
    if (shownRendering != TAllItemsRendering::Items && shownRendering != TAllItemsRendering::ItemsWithOptions)
        return nullptr;
    const TItemLookupEntries& entries = itemLookupAllItems->FilteredList();
    if (item->Tag < 0 || size_t(item->Tag) >= entries.size()) return nullptr;
    return dynamic_cast<TExistingAndRecommendedDTO*>(entries[size_t(item->Tag)].object);
}

const TFileTransformationItem* TControllerListViewDisplay::AllItemsRecommendedOfRow(const TKOListViewItem* item) const {
    if (!item || shownRendering != TAllItemsRendering::RecommendedItems || !itemLookupAllItems) return nullptr;
    const TItemLookupEntries& entries = itemLookupAllItems->FilteredList();
    if (item->Tag < 0 || size_t(item->Tag) >= entries.size()) return nullptr;
    const auto* entry = dynamic_cast<const TRecommendedItemEntry*>(entries[size_t(item->Tag)].object);
    return entry ? entry->item : nullptr;
}

// ---- the buttons ------------------------------------------------------------------------------------

void TControllerListViewDisplay::DoAllItemsButtonClick(TKOListViewItem* item, const QString& objectName) {
    if (!item || !measureEngine) return;
    // The menus and their questions read the selected row: it is the tapped one.
    if (view.lvAllItems->Selected() != item) view.lvAllItems->SetSelected(item);
    switch (shownRendering) {
    case TAllItemsRendering::Areas: DoAllItemsAreaButton(item, objectName); break;
    case TAllItemsRendering::ItemsWithOptions: DoAllItemsItemWithOptionsButton(item, objectName); break;
    case TAllItemsRendering::Items: DoAllItemsExistingButton(item, objectName); break;
    case TAllItemsRendering::RecommendedItems: DoAllItemsRecommendedButton(item, objectName); break;
    case TAllItemsRendering::None: break;
    }
}

void TControllerListViewDisplay::DoAllItemsAreaButton(TKOListViewItem* item, const QString& objectName) {
    TIBF_Area* area = AllItemsAreaOfRow(item);
    if (!area) return;
    if (objectName == AllItemsRowNames::ButtonLeft) {
        listview::TKOListView& list = *view.lvAllItems;
        ShowItemCountDialog(&list, item, list.GetItemRect(item->Index()), [this] { DoAllItemsAreaCountDone(); },
                            nullptr, std::max(1, AreaCountOf(area)), false);
    } else if (objectName == AllItemsRowNames::ButtonMiddleLeft) {
        const QString name = item->Text();
        EnterAddItemsMode();
        // Emptied first, so the area is selected also when the field held its name.
        view.edtAddAdrea->SetText(QString());
        view.edtAddAdrea->SetText(name);
    } else if (objectName == AllItemsRowNames::ButtonMiddleRight) {
        TMoreMenuEntries entries;
        AddMoreMenuEntry(entries, true, QStringLiteral("c"), item->Text(), nullptr);
        AddMoreMenuEntry(entries, false, QStringLiteral("q"), QStringLiteral("Area Info"),
                         [this](rtl::TObject* sender) { DoAllItemsAreaInfo(sender); });
        AddMoreMenuEntry(entries, false, QStringLiteral("$"), QStringLiteral("Remove"),
                         [this](rtl::TObject* sender) { DoAllItemsRemoveArea(sender); });
        ShowMoreMenu(entries);
    }
}

namespace {

// The areas pop-up of an entry: its title, its areas with their counts, its hash.
std::unique_ptr<TSubControllerAllItemsExistingAreas> AllItemsAreasPopup(TKOApplication& application,
                                                                        const TExistingAndRecommendedDTO& entry) {
    auto popup = std::make_unique<TSubControllerAllItemsExistingAreas>(application);
    popup->dto.title = entry.name;
    popup->dto.areaIDs = entry.occurenceAreas;
    popup->dto.areaCounts = entry.occurenceCount;
    popup->dto.itemHash = entry.itemHash;
    return popup;
}

// The areas pop-up of a row: an area picked there opens the add-items tab on it.
void PresentAllItemsAreas(TControllerListViewDisplay& c, std::unique_ptr<TSubController> popup) {
    popup->SetOnClose([&c](rtl::TObject* sender) { c.DoExistingAreasClose(sender); });
    TSubController* shown = popup.get();
    c.tempSubControllerUsesARC = std::move(popup);
    shown->Present(&c.view);
}

}  // namespace

void TControllerListViewDisplay::DoAllItemsExistingButton(TKOListViewItem* item, const QString& objectName) {
    const TExistingAndRecommendedDTO* entry = AllItemsEntryOfRow(item);
    if (!entry) return;
    if (objectName == AllItemsRowNames::ButtonMiddleLeft) {
        PresentAllItemsAreas(*this, AllItemsAreasPopup(application, *entry));
    } else if (objectName == AllItemsRowNames::ButtonRight) {
        // Only where recommendations are allowed (checked there).
        DoAllItemsRecommendButton(item);
    } else if (objectName == AllItemsRowNames::ButtonMiddleRight) {
        TMoreMenuEntries entries;
        AddMoreMenuEntry(entries, true, QStringLiteral("c"), item->Text(), nullptr);
        AddMoreMenuEntry(entries, false, QStringLiteral("q"), QStringLiteral("Item Info"),
                         [this](rtl::TObject* sender) { DoAllItemsItemInfo(sender); });
        AddMoreMenuEntry(entries, false, QStringLiteral("$"), QStringLiteral("Remove"),
                         [this](rtl::TObject* sender) { DoAllItemsRemoveItem(sender); });
        AddMoreMenuEntry(entries, false, QStringLiteral("z"), QStringLiteral("Photos..."),
                         [this](rtl::TObject* sender) { DoAllItemsPhotos(sender); });
        if (!_isMenuItemRecommendedChangeOperatingScheduleHidden)
            AddMoreMenuEntry(entries, false, QStringLiteral("D"), QStringLiteral("4-Change Operating Schedule..."),
                             [this](rtl::TObject* sender) { DoAllItemsChangeOperatingSchedule(sender); });
        ShowMoreMenu(entries);
    }
}

void TControllerListViewDisplay::DoAllItemsRecommendedButton(TKOListViewItem* item, const QString& objectName) {
    const TFileTransformationItem* entry = AllItemsRecommendedOfRow(item);
    if (!entry) return;
    if (objectName == AllItemsRowNames::ButtonMiddleLeft) {
        const TransformationV1* transformation = measureEngine->GetTransformation(entry->measureID, entry->transformationID);
        if (!transformation || !transformation->actionV1) return;
        auto popup = std::make_unique<TSubControllerAllItemsExistingAreas>(application);
        popup->dto.title = entry->title;
        // The areas the recommendation is still planned for: a target removed with its
        // area or item is no longer one of them.
        for (const AreaTarget* target : transformation->actionV1->targets) {
            if (!target || target->isDeleted) continue;
            popup->dto.areaIDs << target->areaCompareID;
            popup->dto.areaCounts.push_back(target->count);
        }
        if (popup->dto.areaIDs.isEmpty()) return;
        PresentAllItemsAreas(*this, std::move(popup));
    } else if (objectName == AllItemsRowNames::ButtonMiddleRight) {
        TMoreMenuEntries entries;
        AddMoreMenuEntry(entries, true, QStringLiteral("c"), item->Text(), nullptr);
        AddMoreMenuEntry(entries, false, QStringLiteral("q"), QStringLiteral("Recommended Info"),
                         [this](rtl::TObject* sender) { DoAllItemsRecommendedInfo(sender); });
        AddMoreMenuEntry(entries, false, QStringLiteral("$"), QStringLiteral("Remove"),
                         [this](rtl::TObject* sender) { DoAllItemsRemoveRecommendedItem(sender); });
        ShowMoreMenu(entries);
    }
}

void TControllerListViewDisplay::DoAllItemsItemWithOptionsButton(TKOListViewItem* item, const QString& objectName) {
    const TExistingAndRecommendedDTO* entry = AllItemsEntryOfRow(item);
    if (!entry) return;
    if (objectName == AllItemsRowNames::ButtonMiddleLeft) {
        PresentAllItemsAreas(*this, AllItemsAreasPopup(application, *entry));
    } else if (objectName == AllItemsRowNames::ButtonRight) {
        // Existing entries only (checked there).
        DoAllItemsRecommendButton(item);
    } else if (objectName == AllItemsRowNames::ButtonMiddleRight) {
        TMoreMenuEntries entries;
        AddMoreMenuEntry(entries, true, QStringLiteral("c"), item->Text(), nullptr);
        if (entry->isExistingItem) {
            AddMoreMenuEntry(entries, false, QStringLiteral("q"), QStringLiteral("Item Info"),
                             [this](rtl::TObject* sender) { DoAllItemsItemInfo(sender); });
            if (!_isMenuItemRecommendedChangeOperatingScheduleHidden)
                AddMoreMenuEntry(entries, false, QStringLiteral("D"), QStringLiteral("2-Change Operating Schedule..."),
                                 [this](rtl::TObject* sender) { DoAllItemsChangeOperatingSchedule(sender); });
        } else {
            AddMoreMenuEntry(entries, false, QStringLiteral("r"), QStringLiteral("Recommended Info"),
                             [this](rtl::TObject* sender) { DoAllItemsOptionRecommendedInfo(sender); });
        }
        ShowMoreMenu(entries);
    }
}

// ---- the screen's confirmation box ------------------------------------------------------------------

void TControllerListViewDisplay::ShowAllItemsDialog(const QString& title, const QString& text,
                                                    std::function<void(rtl::TObject*)> ok,
                                                    std::function<void(rtl::TObject*)> cancel) {
    view.lblDialogTitle->SetText(title);
    view.lblDialogText->SetText(text);
    view.btnDialogOk->OnClick = std::move(ok);
    view.btnDialogCancel->OnClick = std::move(cancel);
    view.rectDialog->SetVisible(true);
    view.rectDialog->BringToFront();
    view.rectMoreMenu->SetVisible(true);
    view.rectMoreMenu->BringToFront();
}

void TControllerListViewDisplay::DoAllItemsDialogCancel(rtl::TObject*) {
    dialogAreaIDForDelete.clear();
    deferredMenuCloseTimer->SetEnabled(true);
}

// ---- area rows ----------------------------------------------------------------------------------------

void TControllerListViewDisplay::DoAllItemsAreaCountDone() {
    if (!itemCountDialog || !itemCountDialog->CountWritten()) return;
    itemCountDialog->btnDone->SetEnabled(false);
    itemCountDialog->btnEdit->SetEnabled(false);
    if (TIBF_Area* area = AllItemsAreaOfRow(SelectedAllItemsRow())) {
        bool numeric = false;
        int count = itemCountDialog->edtCount->GetText().trimmed().toInt(&numeric);
        if (!numeric) count = 1;
        area->SetAreaCount(std::max(1, count));
        RefreshFileItems();
    }
    CloseItemCountDialogDeferred();
}

void TControllerListViewDisplay::DoAllItemsAreaInfo(rtl::TObject*) {
    TIBF_Area* area = AllItemsAreaOfRow(SelectedAllItemsRow());
    if (!area) return;
    auto popup = std::make_unique<TSubControllerLVAreaInfo>(application);
    popup->dto.area = area;
    popup->dto.measureEngine = measureEngine.get();
    popup->SetOnClose([this](rtl::TObject* sender) { DoAllItemsAreaInfoClose(sender); });
    TSubController* shown = popup.get();
    tempSubControllerUsesARC = std::move(popup);
    shown->Present(&view);
}

void TControllerListViewDisplay::DoAllItemsAreaInfoClose(rtl::TObject*) {
    SaveAllItemsSelection();
    RefreshFileItems();
    RestoreAllItemsSelection();
    deferredMenuCloseTimer->SetEnabled(true);
    ReleasePopupDeferred();
}

void TControllerListViewDisplay::DoAllItemsRemoveArea(rtl::TObject*) {
    const TIBF_Area* area = AllItemsAreaOfRow(SelectedAllItemsRow());
    if (!area) return;
    dialogAreaIDForDelete = CompareIDText(area);
    ShowAllItemsDialog(QStringLiteral("Delete Area"), QStringLiteral("Do you want to delete this Area and all its content?"),
                       [this](rtl::TObject* sender) { DoAllItemsRemoveAreaOk(sender); },
                       [this](rtl::TObject* sender) { DoAllItemsDialogCancel(sender); });
}

void TControllerListViewDisplay::DoAllItemsRemoveAreaOk(rtl::TObject*) {
    // Taken once: a second tap on Ok before the box closes removes nothing more.
    const QString areaID = std::exchange(dialogAreaIDForDelete, QString());
    TIBF_File* file = application.CurrentFile();
    TIBF_Area* area = areaID.isEmpty() ? nullptr : GetAreaByCompareID(areaID);
    if (file && area && measureEngine) {
        measureEngine->RemoveOccurenceInAllTransformations(areaID);
        // The measures go into the file before the removal saves it.
        if (measureEngine->FileRef() == file) measureEngine->UpdateFile();
        application.RemoveArea(file, area);
        RefreshFileItems();
    }
    deferredMenuCloseTimer->SetEnabled(true);
}

// ---- existing-item rows -------------------------------------------------------------------------------

void TControllerListViewDisplay::DoAllItemsItemInfo(rtl::TObject*) {
    const TExistingAndRecommendedDTO* entry = AllItemsEntryOfRow(SelectedAllItemsRow());
    if (!entry || !entry->isExistingItem) return;
    auto popup = std::make_unique<TSubControllerItemInfo>(application);
    popup->dto.aiWithOptions = nullptr;
    popup->dto.areaItemHash = entry->itemHash;
    popup->dto.areaIDs = entry->occurenceAreas;
    popup->dto.measureEngine = measureEngine.get();
    popup->dto.isAllowRecommendation = false;
    popup->dto.doNotEvaluateExpressions = true;
    popup->SetOnClose([this](rtl::TObject* sender) { DoAllItemsItemInfoClose(sender); });
    TSubControllerItemInfo* shown = popup.get();
    tempSubControllerUsesARC = std::move(popup);
    if (!PresentItemInfoOrReport(*shown, &view)) {
        tempSubControllerUsesARC.reset();
        deferredMenuCloseTimer->SetEnabled(true);
    }
}

void TControllerListViewDisplay::DoAllItemsItemInfoClose(rtl::TObject*) {
    const float scrolled = view.lvAllItems->ScrollViewPos();
    RefreshFileItems();
    view.lvAllItems->SetScrollViewPos(scrolled);
    deferredMenuCloseTimer->SetEnabled(true);
    ReleasePopupDeferred();
}

void TControllerListViewDisplay::DoAllItemsRemoveItem(rtl::TObject*) {
    if (!AllItemsEntryOfRow(SelectedAllItemsRow())) return;
    ui::Dialogs::MessageDlg(
        kAllItemsDeleteItemQuestion, ui::MsgDlgType::Confirmation, ui::mbOKCancel, ui::mbCancel,
        [this](ui::TModalResult result) {
            deferredMenuCloseTimer->SetEnabled(true);
            if (result != ui::mrOk) return;
            // The entry is read again: the answer comes in a later turn.
            const TExistingAndRecommendedDTO* entry = AllItemsEntryOfRow(SelectedAllItemsRow());
            TIBF_File* file = application.CurrentFile();
            if (!entry || !entry->isExistingItem || !file || !measureEngine) return;
            const QString hash = entry->itemHash;
            const QStringList areas = entry->occurenceAreas;
            if (measureEngine->CheckForReadOnlyMeasures(hash)) {
                ui::Dialogs::ShowMessage(kAllItemsReadOnlyItem);
                return;
            }
            // The occurrences leave the measures first and the measures go into the file,
            // so the save of the removal below holds no target of a removed item.
            measureEngine->RemoveOccurencesForHashInAllTransformations(hash, areas);
            const bool bound = measureEngine->FileRef() == file;
            if (bound) measureEngine->UpdateFile();
            // The copies go together, with one save (a save walks the whole store).
            TAreaItemStageTest inStage = StageTestOf(file);
            const QHash<QString, TIBF_Area*> byID = AreasByCompareID(file);
            std::vector<TIBF_AreaItem*> copies;
            std::unordered_set<const TIBF_AreaItem*> taken;
            for (const QString& areaID : areas) {
                // An area listed twice holds two copies: the second time the next one.
                if (TIBF_AreaItem* item = FirstActiveItemWithHash(byID.value(areaID), hash, inStage, taken)) {
                    copies.push_back(item);
                    taken.insert(item);
                }
            }
            try {
                application.RemoveAreaItems(file, copies);
            } catch (const std::exception& e) {
                LogMessage(ltExcept, QStringLiteral("Item list: removing \"%1\" failed: %2")
                                         .arg(entry->name, rtl::MessageOf(e)));
                ui::Dialogs::ShowMessage(rtl::MessageOf(e));
            }
            // Without a copy left to remove, the measures are saved on their own.
            if (copies.empty()) application.SaveAnchor();
            // Only the item's copies and its measures' targets in those areas changed.
            RefreshFileItemsForHash(hash, areas);
        });
}

void TControllerListViewDisplay::DoAllItemsPhotos(rtl::TObject*) {
    const TExistingAndRecommendedDTO* entry = AllItemsEntryOfRow(SelectedAllItemsRow());
    if (!entry) return;
    TAreaItemPhotosRequest request;
    request.hash = entry->itemHash;
    request.title = entry->name;
    std::unique_ptr<TSubController> popup = MakeAreaItemPhotosPopup(request);
    if (!popup) return;
    popup->SetOnClose([this](rtl::TObject* sender) { DoAreaItemPhotosClose(sender); });
    TSubController* shown = popup.get();
    tempSubControllerUsesUNSAFE = std::move(popup);
    shown->Present(&view);
}

void TControllerListViewDisplay::DoAllItemsChangeOperatingSchedule(rtl::TObject*) {
    const TExistingAndRecommendedDTO* entry = AllItemsEntryOfRow(SelectedAllItemsRow());
    if (!entry || !entry->isExistingItem) return;
    TAreaItemStageTest inStage = StageTestOf(application.CurrentFile());
    const QHash<QString, TIBF_Area*> byID = AreasByCompareID(application.CurrentFile());
    // The first copy gives the hours shown; any other copy that differs in either
    // value gets the longer comment. Areas gone, or without a copy, are passed over.
    const TIBF_AreaItem* reference = nullptr;
    bool differs = false;
    for (const QString& areaID : entry->occurenceAreas) {
        const TIBF_AreaItem* item = FirstActiveItemWithHash(byID.value(areaID), entry->itemHash, inStage);
        if (!item) continue;
        if (!reference) {
            reference = item;
            continue;
        }
        if (item->Operating_Schedule().ValueOrDefault(0) != reference->Operating_Schedule().ValueOrDefault(0) ||
            item->Operating_ScheduleInPeak().ValueOrDefault(0) != reference->Operating_ScheduleInPeak().ValueOrDefault(0)) {
            differs = true;
            break;
        }
    }
    const double hours = reference ? reference->Operating_Schedule().ValueOrDefault(0) : 0;
    const double peak = reference ? reference->Operating_ScheduleInPeak().ValueOrDefault(0) : 0;
    ShowOperatingSchedulePopup(entry->name, differs ? kAllItemsSchedulesDiffer : kAllItemsScheduleForAll, hours, peak,
                               [this](rtl::TObject* sender) { DoAllItemsOperatingScheduleClose(sender); });
}

void TControllerListViewDisplay::DoAllItemsOperatingScheduleClose(rtl::TObject*) {
    auto* popup = dynamic_cast<TSubControllerOperatingSchedule*>(tempSubControllerUsesARC.get());
    const TExistingAndRecommendedDTO* entry = AllItemsEntryOfRow(SelectedAllItemsRow());
    TIBF_File* file = application.CurrentFile();
    if (popup && popup->dto && popup->dto->doChange && entry && file) {
        const double hours = popup->dto->operatingHoursPerYear;
        const double peak = popup->dto->operatingHoursPerYearInPeak;
        const QHash<QString, TIBF_Area*> byID = AreasByCompareID(file);
        for (const QString& areaID : entry->occurenceAreas) {
            const TIBF_Area* area = byID.value(areaID);
            if (!area) continue;
            for (TIBF_AreaItem* item : *area->AreaItems()) {
                if (!item || item->AreaItemHashID() != entry->itemHash) continue;
                item->SetOperating_Schedule(hours);
                item->SetOperating_ScheduleInPeak(peak);
            }
        }
        if (measureEngine && measureEngine->FileRef() == file) measureEngine->UpdateFile();
        application.SaveAnchor();
    }
    // The menu the pop-up was opened from closes with it.
    deferredMenuCloseTimer->SetEnabled(true);
    ReleasePopupDeferred();
}

// ---- recommended-item rows ----------------------------------------------------------------------------

namespace {

// The recommended info of a transformation: its new item and notes when the engine
// has it with an action, else empty (the pop-up then says there is nothing to edit).
std::unique_ptr<TSubControllerRecommendedInfo> AllItemsRecommendedInfoPopup(TMeasuresEngine* engine,
                                                                            const QString& measureID,
                                                                            const QString& transformationID) {
    auto popup = std::make_unique<TSubControllerRecommendedInfo>();
    const TransformationV1* transformation = engine ? engine->GetTransformation(measureID, transformationID) : nullptr;
    if (transformation && transformation->actionV1) {
        popup->dto.measureEngine = engine;
        popup->dto.jsonString = transformation->actionV1->jsonObject;
        popup->dto.note = transformation->actionV1->note;
        popup->dto.measureID = measureID;
        popup->dto.tranformationID = transformationID;
        popup->dto.doNotEvaluateExpressions = true;
    }
    return popup;
}

// Shows the recommended info as the screen's open pop-up; one that cannot be shown
// goes at once, with its error logged and shown, and the menu closes.
void PresentAllItemsRecommendedInfo(TControllerListViewDisplay& c, std::unique_ptr<TSubControllerRecommendedInfo> popup) {
    popup->SetOnClose([&c](rtl::TObject* sender) { c.DoAllItemsRecommendedInfoClose(sender); });
    TSubController* shown = popup.get();
    c.tempSubControllerUsesARC = std::move(popup);
    try {
        shown->Present(&c.view);
    } catch (const std::exception& e) {
        LogMessage(ltExcept, QStringLiteral("Recommended info: %1").arg(rtl::MessageOf(e)));
        c.tempSubControllerUsesARC.reset();
        c.deferredMenuCloseTimer->SetEnabled(true);
        ui::Dialogs::MessageDlg(rtl::MessageOf(e), ui::MsgDlgType::Error, ui::mbOK, ui::mbOK);
    }
}

}  // namespace

void TControllerListViewDisplay::DoAllItemsRecommendedInfo(rtl::TObject*) {
    const TFileTransformationItem* entry = AllItemsRecommendedOfRow(SelectedAllItemsRow());
    if (!entry) return;
    std::unique_ptr<TSubControllerRecommendedInfo> popup =
        AllItemsRecommendedInfoPopup(measureEngine.get(), entry->measureID, entry->transformationID);
    PresentAllItemsRecommendedInfo(*this, std::move(popup));
}

void TControllerListViewDisplay::DoAllItemsRecommendedInfoClose(rtl::TObject* sender) {
    // The edited item and notes go back into the transformation; an empty result (no
    // item could be read, or the transformation was not found) writes nothing.
    const auto* popup = dynamic_cast<const TSubControllerRecommendedInfo*>(sender);
    TransformationV1* transformation =
        popup && measureEngine && !popup->dto.jsonString.isEmpty()
            ? measureEngine->GetTransformation(popup->dto.measureID, popup->dto.tranformationID)
            : nullptr;
    if (transformation && transformation->actionV1) {
        transformation->actionV1->jsonObject = popup->dto.jsonString;
        transformation->actionV1->note = popup->dto.note;
        measureEngine->UpdateFile();
    }
    SaveAllItemsSelection();
    RefreshFileItems();
    RestoreAllItemsSelection();
    deferredMenuCloseTimer->SetEnabled(true);
    ReleasePopupDeferred();
}

void TControllerListViewDisplay::DoAllItemsRemoveRecommendedItem(rtl::TObject*) {
    if (!AllItemsRecommendedOfRow(SelectedAllItemsRow())) return;
    ui::Dialogs::MessageDlg(
        kAllItemsDeleteItemQuestion, ui::MsgDlgType::Confirmation, ui::mbOKCancel, ui::mbCancel,
        [this](ui::TModalResult result) {
            // Any other answer leaves the menu open.
            if (result != ui::mrOk) return;
            const TFileTransformationItem* entry = AllItemsRecommendedOfRow(SelectedAllItemsRow());
            if (entry && measureEngine) {
                // A recommendation the server marked read-only stays.
                if (RecommendationIsReadOnly(measureEngine->GetTransformation(entry->measureID, entry->transformationID))) {
                    ui::Dialogs::ShowMessage(kAllItemsReadOnlyRecommendation);
                } else {
                    measureEngine->DeleteTransformation(entry->transformationID, entry->measureID);
                    RefreshFileItems();
                }
            }
            deferredMenuCloseTimer->SetEnabled(true);
        });
}

// ---- items-with-options rows --------------------------------------------------------------------------

void TControllerListViewDisplay::DoAllItemsOptionRecommendedInfo(rtl::TObject*) {
    const TExistingAndRecommendedDTO* entry = AllItemsEntryOfRow(SelectedAllItemsRow());
    if (!entry || entry->isExistingItem) return;
    // The transformation of the option, or of its associated item.
    QString measureID;
    QString transformationID;
    if (const TFileItemWithOptions* f = entry->optionItem) {
        const auto& options = f->similarityGroup->items;
        if (entry->optionIndex >= 0 && size_t(entry->optionIndex) < options.size()) {
            const TOptionalFileReplacementSimilarityItem& option = *options[size_t(entry->optionIndex)];
            measureID = option.measureID;
            transformationID = option.transformationID;
            if (entry->isAssociatedItem) {
                measureID.clear();
                transformationID.clear();
                if (entry->associationIndex >= 0 && size_t(entry->associationIndex) < option.associatedItems.size()) {
                    const TAssociationSimilarityItem& associated = *option.associatedItems[size_t(entry->associationIndex)];
                    measureID = associated.measureID;
                    transformationID = associated.transformationID;
                }
            }
        }
    }
    std::unique_ptr<TSubControllerRecommendedInfo> popup =
        AllItemsRecommendedInfoPopup(measureEngine.get(), measureID, transformationID);
    PresentAllItemsRecommendedInfo(*this, std::move(popup));
}
