// Picking a row of the add-items tab's search list and landing the picked existing
// item in the area: the count dialog under the row, the area found, recovered or
// made, the item copied from the file or the catalogue, named, counted, given its
// history and run through the add-to-area scripts; duplicates counted up or renamed;
// the file's measures that replace the same item extended to the new area; then the
// file saved, the lists refreshed and the item info pop-up asked for when the item
// still needs the auditor's attention.

#include "screens/items/ItemListController.h"

#include "app/ApplicationObject.h"
#include "app/AreaItemLookup.h"
#include "app/PresentationController.h"
#include "app/StyledButtons.h"
#include "casefile/AreaItemLookup.h"
#include "casefile/StageHelpers.h"
#include "casefile/UniqueAreasAndItems.h"
#include "controls/listview/ListItemControls.h"
#include "controls/listview/ListView.h"
#include "controls/listview/MultiDetailAppearance.h"
#include "documents/HistoryDocuments.h"
#include "documents/MeasuresAndProposals.h"
#include "engine/expression/ItemHooks.h"
#include "engine/expression/PropertyValidation.h"
#include "engine/proposal/MeasuresEngine.h"
#include "engine/proposal/ReplacementOptions.h"
#include "model/ObjectCloner.h"
#include "model/ProjectFile.h"
#include "model/programlibrary/CatalogueImport.h"
#include "platform/log/Log.h"
#include "platform/orm/ObjectManager.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Timer.h"
#include "screens/frames/ItemCount.h"
#include "screens/items/AreasOfItemPopup.h"
#include "screens/items/ItemListView.h"

#include <cmath>

using namespace listview;

namespace {

const QString kPickSameSpecificItem =
    QStringLiteral("The same specific item already exists in this Area.\r\nThe count was updated.");
const QString kPickSameItemRenamed =
    QStringLiteral("The same item already exists in this Area.\r\nThe new item was renamed.");

bool IsGenericItem(const TIBF_AreaItem* item) { return item && item->MustBeChanged().ValueOrDefault(false); }

// The catalogue item of a row, read from its class file; null (logged) when it cannot
// be read.
std::unique_ptr<TIBF_AreaItem> ReadCatalogueItem(const QString& id, const QString& className) {
    try {
        return LoadLibraryAreaItemFromCSV(rtl::TGUID::FromString(id), className);
    } catch (const std::exception& e) {
        LogMessage(ltInfo, QStringLiteral("Add items: catalogue item %1 of class %2 does not read: %3")
                               .arg(id, className, rtl::MessageOf(e)));
        return nullptr;
    }
}

}  // namespace

// ---- the area of a pick ------------------------------------------------------------------------------

TIBF_Area* TControllerListViewDisplay::GetAreaByCompareID(const QString& compareIDText) const {
    const TIBF_File* file = application.CurrentFile();
    if (!file) return nullptr;
    for (TIBF_Area* area : *file->Areas())
        if (area && CompareIDText(area) == compareIDText) return area;
    return nullptr;
}

TIBF_Area* TControllerListViewDisplay::AreaOfPick() {
    TIBF_File* file = application.CurrentFile();
    if (!file) return nullptr;
    const QString name = view.edtAddAdrea->GetText();
    if (TIBF_Area* area = FindAreaByName(name)) {
        if (!IsAreaNotDeleted(area)) {
            application.RecoverDeletedArea(file, area);
            RefreshAreaLookup();
        }
        return area;
    }
    auto* area = new TIBF_Area();
    area->SetCompareID(rtl::TGUID::NewGuid());
    area->SetName(name);
    area->SetDefault_Operating_Schedule(file->Default_Operating_Schedule().ValueOrDefault(0));
    file->Areas()->Add(area);
    area->Set_File(file);
    InitializeNewAreaHistory(area, application.GetLastFileStageID());
    return area;
}

// ---- duplicates ---------------------------------------------------------------------------------------

bool TControllerListViewDisplay::IsItemPresentInStage(const TIBF_AreaItem* item) const {
    if (!item) return false;
    if (const TIBF_Area* area = item->Area(); area && !IsAreaNotDeleted(area)) return false;
    std::unique_ptr<JSONModel_AreaItemHistoryItems> history;
    try {
        history = JSONModel_AreaItemHistoryItems::FromString(item->History().ValueOrDefault());
    } catch (const std::exception& e) {
        LogMessage(ltInfo, QStringLiteral("Add items: the history of item \"%1\" does not read: %2")
                               .arg(item->Name(), rtl::MessageOf(e)));
    }
    if (history && history->itemState == JSONModel_AreaItemObjectState::iosDeleted) return false;
    const TIBF_File* file = application.CurrentFile();
    if (!file) return false;
    using State = JSONModel_AreaItemHistoryItemState;
    const auto stageIn = [&](std::initializer_list<State> states) {
        if (!history) return false;
        const int32_t stageID = application.GetLastFileStageID();
        for (const JSONModel_AreaItemHistoryStage* stage : history->stages)
            if (stage && stage->stageID == stageID)
                for (State state : states)
                    if (stage->state == state) return true;
        return false;
    };
    switch (file->FileType()) {
    case TEnumFileType::SiteAssessmentData:
    case TEnumFileType::SiteAssessmentDataNoTransformations: return true;
    case TEnumFileType::InstallationData:
    case TEnumFileType::InstallationDataNoTransformations:
        return stageIn({State::hisNotInstalled, State::hisInstalled, State::hisInstallFailed});
    case TEnumFileType::VerificationData:
    case TEnumFileType::VerificationDataNoTransformations:
        return stageIn({State::hisNotInspected, State::hisInspected, State::hisInspectFailed});
    case TEnumFileType::CallbackNoTransformations:
        return stageIn({State::hisNotInstalledCallback, State::hisInstalledCallback, State::hisInstallCallbackFailed});
    default: return false;
    }
}

TIBF_AreaItem* TControllerListViewDisplay::FindSameItemInArea(const TIBF_AreaItem* item, const TIBF_Area* area) const {
    if (!item || !area) return nullptr;
    for (TIBF_AreaItem* present : *area->AreaItems())
        if (present && present != item && IsItemPresentInStage(present) &&
            present->AreaItemHashID() == item->AreaItemHashID() &&
            present->ClassIdentifier() == item->ClassIdentifier())
            return present;
    return nullptr;
}

bool TControllerListViewDisplay::IsSameItemInArea(const TIBF_AreaItem* item, const TIBF_Area* area) const {
    return FindSameItemInArea(item, area) != nullptr;
}

void TControllerListViewDisplay::RenameDuplicateInArea(TIBF_AreaItem* item, TIBF_Area* area) {
    const QString name = item->Name();
    for (int n = 1;; ++n) {
        const QString before = item->AreaItemHashID();
        item->SetName(QStringLiteral("%1 - %2").arg(name).arg(n));
        application.UpdateHash(item, true, false);
        if (!IsSameItemInArea(item, area)) return;
        // A hash that does not follow the name would never change: the first new
        // name stays.
        if (item->AreaItemHashID() == before) {
            LogMessage(ltInfo, QStringLiteral("Add items: renaming \"%1\" does not change its hash; it keeps the name "
                                              "\"%2\"")
                                   .arg(name, item->Name()));
            return;
        }
    }
}

// ---- the count dialog ------------------------------------------------------------------------------

void TControllerListViewDisplay::ShowItemCountDialog(TKOListView* list, TKOListViewItem* item,
                                                     const ui::RectF& itemRect, std::function<void()> onDone,
                                                     std::function<void()> onEdit, int count, bool bypass) {
    (void)item;
    if (itemCountDialog) {
        itemCountDialog->SetParent(nullptr);
        itemCountDialog.reset();
    }
    itemCountDialog = std::make_unique<TfrmItemCount>(nullptr);
    TfrmItemCount& dialog = *itemCountDialog;
    dialog.edtCount->SetText(QString::number(count));
    if (!bypass) {
        dialog.SetParent(list);
        dialog.SetWidth(float(std::lround(itemRect.Width())));
        float top = itemRect.bottom;
        if (list->Height() < dialog.Height() + itemRect.bottom) top = itemRect.top - dialog.Height();
        dialog.SetPosition(ui::PointF{itemRect.left, top});
        dialog.BringToFront();
        view.btnAddItemsBack->SetVisible(false);
        dialog.btnEdit->SetVisible(bool(onEdit));
    } else {
        dialog.edtCount->SetText(QStringLiteral("1"));
    }
    dialog.btnDone->OnClick = [onDone](rtl::TObject*) {
        if (onDone) onDone();
    };
    dialog.btnEdit->OnClick = [onEdit](rtl::TObject*) {
        if (onEdit) onEdit();
    };
    if (bypass) delayCountDoneTimer->SetEnabled(true);
}

// ---- picking a search row -------------------------------------------------------------------------

std::shared_ptr<TViewModelReplacementTableData>
TControllerListViewDisplay::NewCatalogueReplacement(const TBOSearchItem& row) const {
    auto replacement = std::make_shared<TViewModelReplacementTableData>();
    replacement->itemType = TViewModelReplacementTableDataType::fromCatalog;
    replacement->title = row.objectCaption;
    replacement->catalogID = row.itemID;
    replacement->classIdentifier = row._classIdentifier;
    replacement->needsManualDelete = true;
    if (const std::unique_ptr<TIBF_AreaItem> item = ReadCatalogueItem(row.itemID.ToString(), row._classIdentifier)) {
        replacement->UnitCost = item->MaterialCost().ValueOrDefault(0);
        replacement->InstallationCost = item->LaborCost().ValueOrDefault(0);
    }
    return replacement;
}

const TBOSearchItem* TControllerListViewDisplay::GuardedCatalogueRow(int index) {
    const QString searchText = view.edtAddSearchCatalog->GetText();
    const auto fileRows = [this] { return vmAddItem ? vmAddItem->addItemSearchLookup.FilterCount() : 0; };
    const int f = fileRows();
    if (f == 0) {
        if (vmAddItem) vmAddItem->addItemSearchLookup.Filter(searchText);
        LogMessage(ltInfo, QStringLiteral("vmAddItem.addItemSearchLookup.FilterCount = 0 ... trapped and handled out of "
                                          "bounds"));
    }
    std::vector<const TBOSearchItem*> rows = CatalogueRows();
    int k = index - f;
    if (rows.empty()) LogMessage(ltInfo, QStringLiteral("GApplication.areaItemlookup.FilteredList count = 0"));
    if (k >= int(rows.size())) {
        k = index - fileRows();
        LogMessage(ltInfo, QStringLiteral("GApplication.areaItemlookup.FilteredList index out of bounds"));
    }
    if (k >= int(rows.size()) || k < 0) {
        if (auto* catalogue = dynamic_cast<TCatalogueLookup*>(application.AreaItemLookup()))
            catalogue->Catalogue().ClearFilter();
        FillExistingAndMeasureLookup(false);
        if (vmAddItem) vmAddItem->addItemSearchLookup.Filter(searchText);
        // The catalogue as the search field asks for it, so the rows match the text.
        FilterCatalogue(searchText, GetCurrentAreaAllowedModule(), true, true, QString(), false);
        rows = CatalogueRows();
        k = index - fileRows();
    }
    if (k < 0 || k >= int(rows.size())) {
        LogMessage(ltInfo, QStringLiteral("GApplication.areaItemlookup.FilteredList.Count... trapped and handled out of "
                                          "bounds"));
        LeaveAddItemsMode();
        return nullptr;
    }
    return rows[size_t(k)];
}

void TControllerListViewDisplay::DoAddItemsSearchButtonClick(TKOListViewItem* item, const QString& objectName) {
    view.btnAllItemsAdd->SetVisible(!_isAddItemBackButtonHidden);
    view.btnAllItemsAdd->SetEnabled(!_isAddItemBackButtonHidden);
    if (!item) return;
    const bool add = objectName == TKOMultiDetailAppearanceNames::ButtonMiddleRight;
    const bool areas = objectName == TKOMultiDetailAppearanceNames::ButtonMiddleLeft;
    if (!add && !areas) return;

    TKOListView& list = *view.lvAddItemsSearch;
    const int index = item->Index();
    const int f = vmAddItem ? vmAddItem->addItemSearchLookup.FilterCount() : 0;
    rtl::TObject* fileRow =
        index >= 0 && index < f ? vmAddItem->addItemSearchLookup.FilteredList()[size_t(index)].object : nullptr;
    const ui::RectF rect = list.GetItemRect(index);
    const auto openCount = [&](int count, bool forItem) {
        std::function<void()> done = forItem ? std::function<void()>([this] { DoAddItemCountDone(); })
                                             : std::function<void()>([this] { DoAddMeasureCountDone(); });
        ShowItemCountDialog(&list, item, rect, std::move(done), nullptr, count, _isAddItemCountButtonBypassed);
    };
    const auto showAreas = [&](rtl::TObject* object) {
        auto popup = std::make_unique<TSubControllerAllItemsExistingAreas>(application);
        if (const auto* group = dynamic_cast<const TExistingFileItemRow*>(object)) {
            if (!group->group || group->group->areaItems.empty()) return;
            popup->dto.title = group->group->areaItems.front()->Name();
            popup->dto.itemHash = group->group->hash;
            for (const TIBF_AreaItem* areaItem : group->group->areaItems) {
                popup->dto.areaIDs << CompareIDText(areaItem->Area());
                popup->dto.areaCounts.push_back(areaItem->ItemCount().ValueOrDefault(0));
            }
        } else if (const auto* row = dynamic_cast<const TViewModelReplacementTableData*>(object)) {
            const TransformationV1* t =
                measureEngine ? measureEngine->GetTransformation(row->measureID, row->transformationID) : nullptr;
            if (!t || !t->actionV1) return;
            popup->dto.title = row->title;
            popup->dto.itemHash = row->hash;
            popup->dto.areaIDs = row->occurenceAreas;
            popup->dto.areaCounts = row->occurenceCount;
        } else {
            return;
        }
        popup->SetOnClose([this](rtl::TObject* sender) { DoExistingAreasClose(sender); });
        TSubController* shown = popup.get();
        tempSubControllerUsesARC = std::move(popup);
        shown->Present(&view);
    };

    if (addItemModeData.mode == TAddItemMode::aiModeAddExisting) {
        if (areas) {
            if (fileRow) showAreas(fileRow);
            return;
        }
        if (fileRow) {
            if (auto replacement = vmAddItem->ReplacementRow(fileRow)) {
                addItemModeData.itemReplacement = std::move(replacement);
                addItemModeData.mode = TAddItemMode::aiModeRecommendAdditional;
                openCount(1, false);
            } else if (const auto* group = dynamic_cast<const TExistingFileItemRow*>(fileRow)) {
                if (!group->group || group->group->areaItems.empty()) return;
                addItemData = std::make_unique<TViewModelNewItemOriginal>();
                addItemData->itemType = TViewModelNewItemOriginalType::newItemOriginalFromFile;
                addItemData->reference = group->group->areaItems.front();
                openCount(1, true);
                view.btnAddItemsBack->SetVisible(false);
            }
            return;
        }
        const TBOSearchItem* row = GuardedCatalogueRow(index);
        if (!row) return;
        if (row->isRecommendedItem) {
            addItemModeData.itemReplacement = NewCatalogueReplacement(*row);
            addItemModeData.mode = TAddItemMode::aiModeRecommendAdditional;
            openCount(1, false);
            return;
        }
        addItemData = std::make_unique<TViewModelNewItemOriginal>();
        addItemData->itemType = TViewModelNewItemOriginalType::newItemOriginalFromCatalog;
        addItemData->id = row->itemID.ToString();
        addItemData->_className = row->_classIdentifier;
        openCount(1, true);
        view.btnAddItemsBack->SetVisible(false);
        return;
    }

    // The recommend modes.
    if (areas) {
        if (fileRow && dynamic_cast<const TViewModelReplacementTableData*>(fileRow)) showAreas(fileRow);
        return;
    }
    std::shared_ptr<TViewModelReplacementTableData> replacement;
    if (fileRow) {
        replacement = vmAddItem->ReplacementRow(fileRow);
        if (!replacement) return;
    } else {
        const TBOSearchItem* row = GuardedCatalogueRow(index);
        if (!row) return;
        replacement = NewCatalogueReplacement(*row);
    }
    addItemModeData.itemReplacement = std::move(replacement);
    int count = 1;
    if (addItemModeData.mode == TAddItemMode::aiModeRecommend && addItemModeData.areaItemExisting)
        count = std::max<int32_t>(addItemModeData.areaItemExisting->ItemCount().ValueOrDefault(0), 1);
    openCount(count, false);
    view.btnAddItemsBack->SetVisible(false);
}

void TControllerListViewDisplay::DoExistingAreasClose(rtl::TObject* sender) {
    auto* popup = dynamic_cast<TSubControllerAllItemsExistingAreas*>(sender);
    if (popup && !popup->dto.returnAreaID.isEmpty()) {
        if (const TIBF_Area* area = GetAreaByCompareID(popup->dto.returnAreaID)) {
            const QString name = area->Name();
            EnterAddItemsMode();
            view.edtAddAdrea->SetText(QString());
            view.edtAddAdrea->SetText(name);
        }
    }
    ReleasePopupDeferred();
    if (modeAddItemAddAdditionalRecommendation) DoAddAdditionalItemClick();
}

// ---- landing the pick ---------------------------------------------------------------------------------

void TControllerListViewDisplay::RequestItemInfo(const TIBF_AreaItem* item, bool forceRecommendations) {
    auto request = std::make_unique<TSubControllerItemInfoDTO>();
    request->measureEngine = measureEngine.get();
    request->areaItemHash = item->AreaItemHashID();
    request->areaIDs << CompareIDText(item->Area());
    request->isForceShowRecommendation = forceRecommendations;
    automationData.addItemItemInfo = std::move(request);
}

void TControllerListViewDisplay::FinishItemAdd(TIBF_Area* area, TIBF_AreaItem* item) {
    TIBF_File* file = application.CurrentFile();
    if (area) application.UpdateHash(area, true, true);
    if (file) {
        // The measures go into the file with the items, so no save leaves them apart.
        if (measureEngine && measureEngine->FileRef() == file) measureEngine->UpdateFile();
        application.UpdateHash(file, true, true);
    }
    application.SaveAnchor();
    addItemModeData.currentArea = area;
    RefreshItemsInArea();
    addItemModeData.areaItemExisting = item;
    FillExistingAndMeasureLookup(false);
    FillExistingSearchListForSearchText();
    CloseItemCountDialogDeferred();
}

void TControllerListViewDisplay::DoAddItemCountDone() {
    if (!itemCountDialog || !itemCountDialog->CountWritten()) return;
    itemCountDialog->btnDone->SetEnabled(false);
    itemCountDialog->btnEdit->SetEnabled(false);
    bool numeric = false;
    const int count = itemCountDialog->edtCount->GetText().trimmed().toInt(&numeric);
    TIBF_File* file = application.CurrentFile();
    if (!numeric || count <= 0 || !file || !addItemData || view.edtAddAdrea->GetText().isEmpty()) {
        CloseItemCountDialogDeferred();
        return;
    }
    double schedule = file->Default_Operating_Schedule().ValueOrDefault(0);
    TIBF_Area* area = AreaOfPick();
    if (!area) {
        CloseItemCountDialogDeferred();
        return;
    }
    if (area->Default_Operating_Schedule().HasValue()) schedule = area->Default_Operating_Schedule().Value();
    const int32_t stageID = application.GetLastFileStageID();
    const orm::TMappingExplorer& explorer = application.ObjectManager()->Explorer();
    IItemHooks& hooks = *application.ItemHooks();

    // A copy of `source` put into the area with the count, the schedule and a new history.
    const auto land = [&](std::unique_ptr<TIBF_AreaItem> copy) {
        copy->SetItemCount(count);
        copy->SetOperating_Schedule(schedule);
        copy->SetMaterialCost(0.0);
        copy->SetLaborCost(0.0);
        InitializeNewAreaItemHistory(copy.get(), stageID);
        TIBF_AreaItem* item = copy.release();
        area->AreaItems()->Add(item);
        item->SetArea(area);
        return item;
    };
    // A specific item: a copy, or the count of the same item in the area raised.
    const auto addSpecific = [&](const TIBF_AreaItem* source) {
        TIBF_AreaItem* item = nullptr;
        if (TIBF_AreaItem* present = FindSameItemInArea(source, area)) {
            present->SetItemCount(present->ItemCount().ValueOrDefault(0) + count);
            ui::Dialogs::ShowMessage(kPickSameSpecificItem);
            item = present;
        } else {
            item = land(TObjectCloner::Clone(explorer, source));
        }
        hooks.HandleOnItemAdd(file, area, item, nullptr, nullptr, QString());
        return item;
    };

    TIBF_AreaItem* added = nullptr;
    const TViewModelNewItemOriginalType origin = addItemData->itemType;
    if (origin == TViewModelNewItemOriginalType::newItemOriginalFromFile && addItemData->reference) {
        const TIBF_AreaItem* reference = addItemData->reference;
        if (!IsGenericItem(reference)) {
            added = addSpecific(reference);
        } else {
            std::unique_ptr<TIBF_AreaItem> copy = TObjectCloner::Clone(explorer, reference);
            if (!IsSameItemInArea(copy.get(), area)) {
                copy->SetName(copy->Name() + QStringLiteral(" in ") + area->Name());
            } else {
                ui::Dialogs::ShowMessage(kPickSameItemRenamed);
                RenameDuplicateInArea(copy.get(), area);
            }
            application.UpdateHash(copy.get(), true, false);
            if (IsSameItemInArea(copy.get(), area)) {
                ui::Dialogs::ShowMessage(kPickSameItemRenamed);
                RenameDuplicateInArea(copy.get(), area);
            }
            added = land(std::move(copy));
            hooks.HandleOnItemAdd(file, area, added, nullptr, nullptr, QString());
        }
    } else if (origin == TViewModelNewItemOriginalType::newItemOriginalFromCatalog) {
        std::unique_ptr<TIBF_AreaItem> catalogueItem = ReadCatalogueItem(addItemData->id, addItemData->_className);
        if (catalogueItem) {
            application.UpdateHash(catalogueItem.get(), true, false);
            if (!IsGenericItem(catalogueItem.get())) {
                added = addSpecific(catalogueItem.get());
            } else {
                view.btnAllItemsAdd->SetVisible(!_isAddItemBackButtonHidden);
                view.btnAllItemsAdd->SetEnabled(!_isAddItemBackButtonHidden);
                if (!_isAddAreaNameToAreaItemNameDisabled)
                    catalogueItem->SetName(catalogueItem->Name() + QStringLiteral(" in ") + area->Name());
                application.UpdateHash(catalogueItem.get(), true, false);
                if (IsSameItemInArea(catalogueItem.get(), area)) {
                    ui::Dialogs::ShowMessage(kPickSameItemRenamed);
                    RenameDuplicateInArea(catalogueItem.get(), area);
                }
                added = land(TObjectCloner::Clone(explorer, catalogueItem.get()));
                hooks.HandleOnItemAdd(file, area, added, nullptr, nullptr, QString());
            }
        }
    }

    if (added) {
        // The file's measures, hash and save follow once, in FinishItemAdd, with the
        // target counts the options below add.
        application.UpdateHash(added, true, true);
        application.UpdateHash(area, true, true);

        if (origin == TViewModelNewItemOriginalType::newItemOriginalFromCatalog) {
            TValidation validation;
            if (!validation.IsValidProperties(added, false) || IsGenericItem(added))
                RequestItemInfo(added, false);
            else if (measureEngine && measureEngine->CheckProgramHasAutomaticReplacementItemsForAreaItem(added))
                RequestItemInfo(added, true);
        } else if (measureEngine) {
            // The measures that replace this item elsewhere follow it into the area: the
            // file's items that have options, grouped by their options (only those of
            // the item's hash are collected).
            const QString hash = added->AreaItemHashID();
            const std::unique_ptr<TFileItemsAndOptionsForProposal> options =
                CollectItemsAndReplacementOptionsForHash(*measureEngine, hash);
            std::vector<const TFileItemWithOptions*> matching;
            for (const auto& fileItem : options->itemsAndOptions)
                if (fileItem && fileItem->areaItemHash == hash) matching.push_back(fileItem.get());
            const TFileItemWithOptions* withOptions = nullptr;
            for (const TFileItemWithOptions* m : matching)
                if (!m->similarityGroup->items.empty()) {
                    withOptions = m;
                    break;
                }
            if (matching.size() == 1 && withOptions) {
                const QString areaID = CompareIDText(area);
                for (const auto& option : withOptions->similarityGroup->items)
                    measureEngine->AppendAreaTargetCount(option->transformationID, option->measureID, areaID,
                                                         added->ItemCount().ValueOrDefault(0));
            }
            if (IsGenericItem(added)) RequestItemInfo(added, false);
        }
    }
    FinishItemAdd(area, added);
}

void TControllerListViewDisplay::DoCloseItemCountDialogTimer() {
    application.PresentationController().ResetControlMover();
    if (itemCountDialog) {
        itemCountDialog->SetParent(nullptr);
        view.btnAddItemsBack->SetVisible(!_isAddItemBackButtonHidden);
        view.btnAddItemsBack->SetEnabled(!_isAddItemBackButtonHidden);
        itemCountDialog.reset();
    }
    if (std::unique_ptr<TSubControllerItemInfoDTO> request = std::move(automationData.addItemItemInfo)) {
        if (itemInfoPresenter)
            itemInfoPresenter(*request);
        else
            LogMessage(ltInfo, QStringLiteral("Add items: no item info pop-up for item %1").arg(request->areaItemHash));
    }
    PresentRecommendedInfoRequest();
}
