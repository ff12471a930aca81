// The row actions of the add-items tab: the buttons of an area row (count, check box,
// "More..."), the row menus with what their entries open, the pop-ups' close
// handlers, the removals after confirmation with the read-only refusals, the stage
// entry of an item in files without transformations, and the list's up/down split.
//
// A menu entry or pop-up handler works on the selected row of lvAddItemsInArea (the
// row is read again when a confirmation is answered) and does nothing without one.
// "Redraw the area" lists the area's rows again and refills the area drop-down;
// "redraw keeping the selection" lists the rows again with the same row selected.

#include "screens/items/ItemListController.h"

#include "app/ApplicationObject.h"
#include "app/AreaItemLookup.h"
#include "app/PresentationController.h"
#include "app/StyledButtons.h"
#include "casefile/AreaItemLookup.h"
#include "casefile/StageHelpers.h"
#include "controls/listview/ListView.h"
#include "controls/listview/MultiDetailAppearance.h"
#include "controls/listview/MultiDetailObjects.h"
#include "documents/HistoryDocuments.h"
#include "documents/InstallationDocuments.h"
#include "documents/MeasuresAndProposals.h"
#include "engine/proposal/MeasuresEngine.h"
#include "engine/proposal/ReplacementOptions.h"
#include "model/ClassMappings.h"
#include "model/ProgramLibrary.h"
#include "model/ProjectFile.h"
#include "model/objectgraph/AreaItemTransport.h"
#include "platform/json/JsonBinding.h"
#include "platform/log/Log.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Edit.h"
#include "platform/ui/TabControl.h"
#include "platform/ui/Timer.h"
#include "screens/frames/AreaItemPhotos.h"
#include "screens/frames/ItemCount.h"
#include "screens/items/ControlledItemsPopups.h"
#include "screens/items/DateTimePopups.h"
#include "screens/items/InspectionPopup.h"
#include "screens/items/InstallerTimesPopup.h"
#include "screens/items/ItemInfoDTO.h"
#include "screens/items/ItemListView.h"
#include "screens/items/OperatingSchedulePopup.h"
#include "screens/items/RecommendedInfoPopup.h"

#include <algorithm>

using listview::TKOActionButtonInstanceData;
using listview::TKOListViewItem;
using RowActionNames = listview::TKOMultiDetailAppearanceNames;
using RowKind = TFlattenedAreaItemsAndOptionsType;
using RowItemState = JSONModel_AreaItemHistoryItemState;

namespace {

const QString kRowActionDeleteItem = QStringLiteral("Do you want to delete this Item?");
const QString kRowActionDeleteRecommendation = QStringLiteral("Do you want to delete this Recommendation?");
const QString kRowActionReadOnlyAssociatedMeasure =
    QStringLiteral("WARNING: Unable to Remove this Item, an associated measure is marked Read/Only.");
const QString kRowActionReadOnlyMeasure =
    QStringLiteral("WARNING: Unable to Remove this Item, There is a Measure that is it marked Read/Only.");
const QString kRowActionReadOnlyItem = QStringLiteral("WARNING: Unable to Remove this Item, is it marked Read/Only.");
const QString kRowActionAllAreas = QStringLiteral("Make this change in all areas?");
const QString kRowActionRenamed = QStringLiteral("Item was renamed to ");
const QString kRowActionNoTarget =
    QStringLiteral("This recommendation has no target in this area, so it cannot be ticked here.");
constexpr float kRowActionListHeight = 280;

// The recommendation a row stands for: its measure, transformation and count.
struct TRowActionOption {
    bool found = false;
    QString measureID;
    QString transformationID;
    int32_t count = 0;
};

const TOptionalReplacement* RowActionReplacementAt(const TAreaItemWithOptions* link, int32_t index) {
    if (!link || index < 0 || size_t(index) >= link->optionalReplacements.size()) return nullptr;
    return link->optionalReplacements[size_t(index)].get();
}

template <class Option>
TRowActionOption RowActionOptionFrom(const Option* option) {
    TRowActionOption result;
    if (!option) return result;
    result.found = true;
    result.measureID = option->responsibleMeasureID;
    result.transformationID = option->transformationID;
    result.count = option->count;
    return result;
}

// Existing rows: the first option; added rows the option at optionIndex; associated
// rows the accessory at associationIndex of that option; accessories of an existing
// item the option at associationIndex.
TRowActionOption RowActionOptionOf(const TFlattenedAreaItemsAndOptions& row) {
    const TAreaItemWithOptions* link = row.itemLink;
    switch (row.kind) {
    case RowKind::isExisting:
    case RowKind::isExistingWithRecommendation: return RowActionOptionFrom(RowActionReplacementAt(link, 0));
    case RowKind::isAdded: return RowActionOptionFrom(RowActionReplacementAt(link, row.optionIndex));
    case RowKind::isAssociatedToExisting: return RowActionOptionFrom(RowActionReplacementAt(link, row.associationIndex));
    case RowKind::isAssociated:
        if (const TOptionalReplacement* option = RowActionReplacementAt(link, row.optionIndex))
            if (row.associationIndex >= 0 && size_t(row.associationIndex) < option->associatedItems.size())
                return RowActionOptionFrom(option->associatedItems[size_t(row.associationIndex)].get());
        return {};
    }
    return {};
}

// The first target of the recommendation's transformation is read-only; a missing
// transformation, action or target is not.
bool RowActionFirstTargetReadOnly(const TMeasuresEngine& engine, const TRowActionOption& option) {
    const TransformationV1* transformation = engine.GetTransformation(option.measureID, option.transformationID);
    if (!transformation || !transformation->actionV1 || transformation->actionV1->targets.IsEmpty()) return false;
    const AreaTarget* first = transformation->actionV1->targets[0];
    return first && first->isReadOnly;
}

TKOActionButtonInstanceData* RowActionCheckbox(TKOListViewItem* item) {
    return item ? dynamic_cast<TKOActionButtonInstanceData*>(item->GetData(RowActionNames::Checkbox).AsObject())
                : nullptr;
}

// The check box shows the glyph (a new instance, so the row draws it).
void RowActionSetCheckGlyph(TKOListViewItem* item, const QString& glyph) {
    const TKOActionButtonInstanceData* current = RowActionCheckbox(item);
    if (!current) return;
    auto data = std::make_unique<TKOActionButtonInstanceData>();
    data->Visible = current->Visible;
    data->Text = current->Text;
    data->BackgroundGlyph = current->BackgroundGlyph;
    data->ForegroundGlyph = glyph;
    data->BackgroundGlyphColor = current->BackgroundGlyphColor;
    data->ForegroundGlyphColor = current->ForegroundGlyphColor;
    data->OverrideForegroundGlyphSize = current->OverrideForegroundGlyphSize;
    data->IsOverrideTextColor = current->IsOverrideTextColor;
    data->TextColor = current->TextColor;
    item->SetData(RowActionNames::Checkbox, std::move(data));
}

// The history state of a check state for the file's kind; false for kinds without one.
bool RowActionStageState(TEnumFileType fileType, int checkState, RowItemState& state) {
    struct Row {
        TEnumFileType fileType;
        RowItemState states[3];
    };
    static const Row rows[] = {
        {TEnumFileType::SiteAssessmentDataNoTransformations,
         {RowItemState::hisAssessed, RowItemState::hisInstalled, RowItemState::hisInstallFailed}},
        {TEnumFileType::InstallationDataNoTransformations,
         {RowItemState::hisNotInstalled, RowItemState::hisInstalled, RowItemState::hisInstallFailed}},
        {TEnumFileType::VerificationDataNoTransformations,
         {RowItemState::hisNotInspected, RowItemState::hisInspected, RowItemState::hisInspectFailed}},
        {TEnumFileType::CallbackNoTransformations,
         {RowItemState::hisNotInstalledCallback, RowItemState::hisInstalledCallback,
          RowItemState::hisInstallCallbackFailed}},
    };
    if (checkState < 0 || checkState > 2) return false;
    for (const Row& row : rows)
        if (row.fileType == fileType) {
            state = row.states[checkState];
            return true;
        }
    return false;
}

// The item's history; null (logged) when its text does not read, so nothing is
// written over it.
std::unique_ptr<JSONModel_AreaItemHistoryItems> RowActionReadHistory(const TIBF_AreaItem& item) {
    try {
        if (auto history = JSONModel_AreaItemHistoryItems::FromString(item.History().ValueOrDefault()))
            return history;
        return std::make_unique<JSONModel_AreaItemHistoryItems>();
    } catch (const std::exception& e) {
        LogMessage(ltExcept, QStringLiteral("Add items: the history of item \"%1\" does not read: %2")
                                 .arg(item.Name(), rtl::MessageOf(e)));
        return nullptr;
    }
}

// A local time as the history keeps it: UTC, to the millisecond of its ISO 8601 text.
rtl::TDateTime RowActionHistoryTime(rtl::TDateTime local) {
    return rtl::IsoToDateTime(rtl::DateTimeToIso(rtl::LocalToUtc(local)));
}

}  // namespace

// ---- the row's buttons ------------------------------------------------------------------------------

void TControllerListViewDisplay::DoAddItemsInAreaButtonClick(TKOListViewItem* item, const QString& objectName) {
    if (objectName == RowActionNames::ButtonMiddleRight) {
        DoAddItemsRecommendButton(item);
        return;
    }
    if (!item || !measureEngine) return;
    const int index = item->Index();
    const auto& rows = addItemModeData.flattenedAreaItemCollection;
    if (index < 0 || size_t(index) >= rows.size() || !rows[size_t(index)]) return;
    const TFlattenedAreaItemsAndOptions& row = *rows[size_t(index)];
    const TAreaItemWithOptions* link = row.itemLink;
    if (addItemModeData.mode != TAddItemMode::aiModeAddExisting) return;

    if (objectName == RowActionNames::ButtonMiddleLeft) {
        if (_isExistingItemCountButtonHidden || IsInspectionFile || IsMonitorInspectionFile) return;
        int count = 0;
        std::function<void()> done;
        switch (row.kind) {
        case RowKind::isExisting:
        case RowKind::isExistingWithRecommendation:
            count = link && link->areaItem ? link->areaItem->ItemCount().ValueOrDefault(0) : 0;
            done = [this] { DoExistingItemCountDone(); };
            break;
        case RowKind::isAssociated:
            count = RowActionOptionOf(row).count;
            done = [this] { DoAssociatedItemCountDone(); };
            break;
        case RowKind::isAdded:
            count = RowActionOptionOf(row).count;
            done = [this] { DoAddedItemCountDone(); };
            break;
        case RowKind::isAssociatedToExisting:
            count = RowActionOptionOf(row).count;
            done = [this] { DoAssociatedToExistingCountDone(); };
            break;
        }
        addItemsCountRow = index;
        ShowItemCountDialog(view.lvAddItemsInArea, item, view.lvAddItemsInArea->GetItemRect(index), std::move(done),
                            nullptr, std::max(count, 1), false);
        return;
    }

    if (objectName == RowActionNames::Checkbox) {
        const TKOActionButtonInstanceData* check = RowActionCheckbox(item);
        if (!check) return;
        const QString glyph = check->ForegroundGlyph;
        TIBF_File* file = application.CurrentFile();
        if (IsProgressView() && link && !link->optionalReplacements.empty()) {
            const TRowActionOption option = RowActionOptionOf(row);
            TransformationV1* transformation = measureEngine->GetTransformation(option.measureID, option.transformationID);
            AreaTarget* target = nullptr;
            if (transformation && transformation->actionV1)
                for (AreaTarget* candidate : transformation->actionV1->targets)
                    if (candidate && candidate->areaCompareID == link->areaID) target = candidate;
            if (IsInspectionFile || IsMonitorInspectionFile) {
                if (!target) return;
                auto popup = std::make_unique<TSubControllerInspectionState>();
                popup->dto->trans = transformation;
                popup->dto->target = target;
                popup->dto->isMonitorInspection = IsMonitorInspectionFile;
                popup->SetOnClose([this](rtl::TObject* sender) { DoInspectionStateClose(sender); });
                TSubController* shown = popup.get();
                tempSubControllerUsesARC = std::move(popup);
                shown->Present(&view);
                return;
            }
            // Without a target nothing would be stored: the row stays as it is.
            if (!target) {
                ui::Dialogs::ShowMessage(kRowActionNoTarget);
                return;
            }
            if (glyph == QLatin1String("U") || glyph == QLatin1String("%")) {
                RowActionSetCheckGlyph(item, QString());
                target->availableIndicator = 0;
            } else {
                RowActionSetCheckGlyph(item, QStringLiteral("U"));
                target->availableIndicator = 1;
                target->installationDateTime = rtl::DateTimeToIso(rtl::NowUtc());
            }
            application.MarkCurrentFileAsChanged();
            if (UseInstallationTimeRecords) {
                auto popup = std::make_unique<TSubControllerInstallerTimes>();
                popup->dto->currentFile = file;
                popup->dto->currentAreaItem = link->areaItem;
                popup->dto->isTransformation = true;
                popup->dto->target = target;
                popup->dto->name = row.name;
                popup->SetOnClose([this](rtl::TObject*) { ReleasePopupDeferred(); });
                TSubController* shown = popup.get();
                tempSubControllerUsesARC = std::move(popup);
                shown->Present(&view);
            }
            return;
        }
        if (IsInstallerCountView() && link && link->areaItem) {
            // The next state follows the stored one: an open item's row may show "%"
            // as a failed one does, and must tick to done all the same.
            int state = 0;
            switch (GetAreaItemStageCheckState(link->areaItem)) {
            case 0:
                RowActionSetCheckGlyph(item, QStringLiteral("U"));
                state = 1;
                break;
            case 1:
                state = IsInspectionFileNoTransformations ? 2 : 0;
                RowActionSetCheckGlyph(item, state == 2 ? QStringLiteral("%") : QString());
                break;
            default: RowActionSetCheckGlyph(item, QString()); break;
            }
            SetAreaItemStageCheckState(link->areaItem, state, rtl::Now());
            application.MarkCurrentFileAsChanged();
            if (UseInstallationTimeRecords) {
                auto popup = std::make_unique<TSubControllerInstallerTimes>();
                popup->dto->currentFile = file;
                popup->dto->currentAreaItem = link->areaItem;
                popup->SetOnClose([this](rtl::TObject*) { ReleasePopupDeferred(); });
                TSubController* shown = popup.get();
                tempSubControllerUsesARC = std::move(popup);
                shown->Present(&view);
            }
        }
        return;
    }

    if (objectName != RowActionNames::ButtonRight) return;
    const TIBF_File* file = application.CurrentFile();
    const TIBF_Program* program = file ? file->_Program() : nullptr;
    const bool hideSchedules = program && program->IsHideOperatingScheduleFunctionality().ValueOrDefault(false);
    const auto on = [this](void (TControllerListViewDisplay::*handler)()) {
        return [this, handler](rtl::TObject*) { (this->*handler)(); };
    };
    const QString info = QStringLiteral("q");
    const QString schedule = QStringLiteral("D");
    const QString remove = QStringLiteral("$");
    const QString photos = QStringLiteral("z");
    const QString controls = QStringLiteral("M");
    TMoreMenuEntries entries;
    if (row.kind == RowKind::isExisting || row.kind == RowKind::isExistingWithRecommendation) {
        const bool withRecommendation = row.kind == RowKind::isExistingWithRecommendation;
        const TIBF_AreaItem* existing = link ? link->areaItem : nullptr;
        const bool control = existing && TAreaItemClassMappingHelper::IsControl(existing);
        AddMoreMenuEntry(entries, true, QStringLiteral("c"), withRecommendation ? row.name : item->Text(), nullptr);
        if (!hideSchedules)
            AddMoreMenuEntry(entries, false, schedule, QStringLiteral("Change Operating Schedule"),
                             on(&TControllerListViewDisplay::DoChangeOperatingSchedule));
        AddMoreMenuEntry(entries, false, info, QStringLiteral("Item Info"),
                         on(&TControllerListViewDisplay::DoAddItemsItemInfo));
        AddMoreMenuEntry(entries, false, remove, QStringLiteral("Remove"),
                         on(&TControllerListViewDisplay::DoAddItemsRemoveItem));
        AddMoreMenuEntry(entries, false, photos, QStringLiteral("Photos..."),
                         on(&TControllerListViewDisplay::DoAddItemsItemPhotos));
        if (IsInstallerCountView() && row.kind == RowKind::isExisting && existing &&
            GetAreaItemStageCheckState(existing) == 1)
            AddMoreMenuEntry(entries, false, schedule, QStringLiteral("Change Installation Time"),
                             on(&TControllerListViewDisplay::DoChangeInstallationTime));
        if (IsFlatFile && existing && !existing->AdditionalNote().ValueOrDefault().isEmpty())
            AddMoreMenuEntry(entries, false, info, QStringLiteral("Original Item Info"),
                             on(&TControllerListViewDisplay::DoAddItemsOriginalItemInfo));
        if (control)
            AddMoreMenuEntry(entries, false, controls, QStringLiteral("Controlled Items..."),
                             on(&TControllerListViewDisplay::DoControlledItemsExisting));
        if (withRecommendation) {
            AddMoreMenuEntry(entries, true, QStringLiteral("c"), QStringLiteral("--> ") + row.recommendationName,
                             nullptr);
            if (!_isMenuItemRecommendedInfoHidden)
                AddMoreMenuEntry(entries, false, info, QStringLiteral("Recommended Info"),
                                 on(&TControllerListViewDisplay::DoAddItemsRecommendedInfo));
            if (!_isMenuItemRecommendedRemoveHidden)
                AddMoreMenuEntry(entries, false, remove, QStringLiteral("Remove"),
                                 on(&TControllerListViewDisplay::DoAddItemsRemoveRecommendation));
            if (_isEnabledPhotoButtonAreaItem)
                AddMoreMenuEntry(entries, false, photos, QStringLiteral("Photos..."),
                                 on(&TControllerListViewDisplay::DoAddItemsRecommendationPhotos));
            if (control)
                AddMoreMenuEntry(entries, false, controls, QStringLiteral("Controlled Items..."),
                                 on(&TControllerListViewDisplay::DoControlledItemsRecommended));
        }
    } else {
        using Handler = void (TControllerListViewDisplay::*)();
        Handler recommendedInfo = &TControllerListViewDisplay::DoAssociatedItemRecommendedInfo;
        Handler changeSchedule = nullptr;
        Handler removal = &TControllerListViewDisplay::DoAddItemsRemoveAssociated;
        bool controlled = TAreaItemClassMappingHelper::IsControl(row.classIdentifier);
        if (row.kind == RowKind::isAssociated) {
            changeSchedule = &TControllerListViewDisplay::DoChangeAssociatedOperatingSchedule;
        } else if (row.kind == RowKind::isAdded) {
            recommendedInfo = &TControllerListViewDisplay::DoAddedItemRecommendedInfo;
            removal = &TControllerListViewDisplay::DoAddItemsRemoveAdded;
        } else {
            recommendedInfo = &TControllerListViewDisplay::DoAssociatedToExistingRecommendedInfo;
            changeSchedule = &TControllerListViewDisplay::DoChangeAssociatedToExistingOperatingSchedule;
            removal = &TControllerListViewDisplay::DoAddItemsRemoveAssociatedToExisting;
            controlled = false;
        }
        AddMoreMenuEntry(entries, true, QStringLiteral("c"), item->Text(), nullptr);
        if (!_isMenuItemRecommendedInfoHidden)
            AddMoreMenuEntry(entries, false, info, QStringLiteral("Recommended Info"), on(recommendedInfo));
        if (changeSchedule && !_isMenuItemRecommendedChangeOperatingScheduleHidden && !hideSchedules)
            AddMoreMenuEntry(entries, false, schedule, QStringLiteral("Change Recommended Operating Schedule"),
                             on(changeSchedule));
        if (!_isMenuItemRecommendedRemoveHidden)
            AddMoreMenuEntry(entries, false, remove, QStringLiteral("Remove"), on(removal));
        if (_isEnabledPhotoButtonAreaItem)
            AddMoreMenuEntry(entries, false, photos, QStringLiteral("Photos..."),
                             on(&TControllerListViewDisplay::DoAddItemsRecommendationPhotos));
        if (controlled)
            AddMoreMenuEntry(entries, false, controls, QStringLiteral("Controlled Items..."),
                             on(&TControllerListViewDisplay::DoControlledItemsRecommended));
    }
    ShowMoreMenu(entries);
}

// ---- counts -----------------------------------------------------------------------------------------

namespace {

// The count typed into the dialog (1 when not a number, at least 1), its buttons
// disabled against a second tap.
int RowActionTypedCount(TfrmItemCount& dialog) {
    dialog.btnDone->SetEnabled(false);
    dialog.btnEdit->SetEnabled(false);
    bool numeric = false;
    const int count = dialog.edtCount->GetText().trimmed().toInt(&numeric);
    return numeric ? std::max(count, 1) : 1;
}

// The row of the open count dialog, null when the rows changed under it.
const TFlattenedAreaItemsAndOptions* RowActionCountRow(const TAddItemModeData& data, int index, RowKind kind) {
    const auto& rows = data.flattenedAreaItemCollection;
    if (index < 0 || size_t(index) >= rows.size() || !rows[size_t(index)]) return nullptr;
    const TFlattenedAreaItemsAndOptions* row = rows[size_t(index)].get();
    const bool existing = kind == RowKind::isExisting || kind == RowKind::isExistingWithRecommendation;
    const bool rowExisting = row->kind == RowKind::isExisting || row->kind == RowKind::isExistingWithRecommendation;
    if (existing ? !rowExisting : row->kind != kind) return nullptr;
    return row->itemLink ? row : nullptr;
}

// Every option of the item, and every accessory of its options, whose count in the
// area is `oldCount` gets `newCount`.
void RowActionFollowCount(TMeasuresEngine& engine, const TAreaItemWithOptions& link, int oldCount, int newCount) {
    for (const auto& option : link.optionalReplacements) {
        if (!option) continue;
        if (option->count == oldCount)
            engine.UpdateSpecificItemAreaTargetCount(option->transformationID, option->responsibleMeasureID,
                                                     link.areaID, newCount);
        for (const auto& associated : option->associatedItems)
            if (associated && associated->count == oldCount)
                engine.UpdateSpecificItemAreaTargetCount(associated->transformationID,
                                                         associated->responsibleMeasureID, link.areaID, newCount);
    }
}

}  // namespace

void TControllerListViewDisplay::DoExistingItemCountDone() {
    if (!itemCountDialog) return;
    const int newCount = RowActionTypedCount(*itemCountDialog);
    const TFlattenedAreaItemsAndOptions* row = RowActionCountRow(addItemModeData, addItemsCountRow, RowKind::isExisting);
    if (row && row->itemLink->areaItem && measureEngine) {
        TIBF_AreaItem* item = row->itemLink->areaItem;
        const int oldCount = std::max(item->ItemCount().ValueOrDefault(0), 1);
        item->SetItemCount(newCount);
        if (newCount != oldCount) {
            application.UpdateAreaItemHistoryPropertyChanges(item);
            RowActionFollowCount(*measureEngine, *row->itemLink, oldCount, newCount);
        }
    }
    RefreshItemsInArea();
    FilterAreaList(view.edtAddAdrea->GetText());
    CloseItemCountDialogDeferred();
}

void TControllerListViewDisplay::DoAddedItemCountDone() {
    if (!itemCountDialog) return;
    const int newCount = RowActionTypedCount(*itemCountDialog);
    const TFlattenedAreaItemsAndOptions* row = RowActionCountRow(addItemModeData, addItemsCountRow, RowKind::isAdded);
    if (row && measureEngine) {
        const int oldCount = std::max(RowActionOptionOf(*row).count, 1);
        if (newCount != oldCount) RowActionFollowCount(*measureEngine, *row->itemLink, oldCount, newCount);
    }
    RefreshItemsInArea();
    FilterAreaList(view.edtAddAdrea->GetText());
    CloseItemCountDialogDeferred();
}

void TControllerListViewDisplay::DoAssociatedItemCountDone() {
    if (!itemCountDialog) return;
    const int newCount = RowActionTypedCount(*itemCountDialog);
    const TFlattenedAreaItemsAndOptions* row =
        RowActionCountRow(addItemModeData, addItemsCountRow, RowKind::isAssociated);
    if (row && measureEngine) {
        const TRowActionOption option = RowActionOptionOf(*row);
        if (option.found && newCount != std::max(option.count, 1))
            measureEngine->UpdateSpecificItemAreaTargetCount(option.transformationID, option.measureID,
                                                             row->itemLink->areaID, newCount);
    }
    RefreshItemsInArea();
    FilterAreaList(view.edtAddAdrea->GetText());
    CloseItemCountDialogDeferred();
}

void TControllerListViewDisplay::DoAssociatedToExistingCountDone() {
    if (!itemCountDialog) return;
    const int newCount = RowActionTypedCount(*itemCountDialog);
    const TFlattenedAreaItemsAndOptions* row =
        RowActionCountRow(addItemModeData, addItemsCountRow, RowKind::isAssociatedToExisting);
    if (row && measureEngine) {
        const TRowActionOption option = RowActionOptionOf(*row);
        if (option.found && newCount != std::max(option.count, 1))
            measureEngine->UpdateSpecificItemAreaTargetCount(option.transformationID, option.measureID,
                                                             row->itemLink->areaID, newCount);
    }
    RefreshItemsInArea();
    FilterAreaList(view.edtAddAdrea->GetText());
    CloseItemCountDialogDeferred();
}

// ---- the stage entry of an item ----------------------------------------------------------------------

void TControllerListViewDisplay::SetAreaItemStageCheckState(TIBF_AreaItem* item, int state, rtl::TDateTime when) {
    if (!item) return;
    std::unique_ptr<JSONModel_AreaItemHistoryItems> history = RowActionReadHistory(*item);
    if (!history) return;
    JSONModel_AreaItemHistoryStage* stage = history->GetEnsuredStage(application.GetLastFileStageID());
    stage->lastChanged = RowActionHistoryTime(when);
    const TIBF_File* file = application.CurrentFile();
    RowItemState mapped{};
    if (file && RowActionStageState(file->FileType(), state, mapped)) stage->state = mapped;
    item->SetHistory(JSONModel_AreaItemHistoryItems::ToString(history.get()));
}

void TControllerListViewDisplay::SetAreaItemStageDate(TIBF_AreaItem* item, rtl::TDateTime when) {
    if (!item) return;
    std::unique_ptr<JSONModel_AreaItemHistoryItems> history = RowActionReadHistory(*item);
    if (!history) return;
    history->GetEnsuredStage(application.GetLastFileStageID())->lastChanged = RowActionHistoryTime(when);
    item->SetHistory(JSONModel_AreaItemHistoryItems::ToString(history.get()));
}

rtl::TDateTime TControllerListViewDisplay::GetAreaItemStageDate(const TIBF_AreaItem* item) const {
    if (!item) return 0;
    const std::unique_ptr<JSONModel_AreaItemHistoryItems> history = RowActionReadHistory(*item);
    if (!history) return 0;
    return rtl::UtcToLocal(history->GetEnsuredStage(application.GetLastFileStageID())->lastChanged);
}

// ---- the menu entries --------------------------------------------------------------------------------

namespace {

// The selected row of the area's list, null without one.
const TFlattenedAreaItemsAndOptions* RowActionSelected(const TControllerListViewDisplay& c) {
    const int index = c.view.lvAddItemsInArea->ItemIndex();
    const auto& rows = c.addItemModeData.flattenedAreaItemCollection;
    if (index < 0 || size_t(index) >= rows.size() || !rows[size_t(index)]) return nullptr;
    const TFlattenedAreaItemsAndOptions* row = rows[size_t(index)].get();
    return row->itemLink ? row : nullptr;
}

// The schedules a recommendation's target starts from: the area item's, or the
// file's defaults for a row without one (null reads 0).
void RowActionBaseSchedule(const TFlattenedAreaItemsAndOptions& row, const TIBF_File* file, double& hours,
                           double& inPeak) {
    if (const TIBF_AreaItem* item = row.itemLink->areaItem) {
        hours = item->Operating_Schedule().ValueOrDefault(0);
        inPeak = item->Operating_ScheduleInPeak().ValueOrDefault(0);
    } else {
        hours = file ? file->Default_Operating_Schedule().ValueOrDefault(0) : 0;
        inPeak = file ? file->Default_Operating_ScheduleInPeak().ValueOrDefault(0) : 0;
    }
}

}  // namespace

void TControllerListViewDisplay::DoChangeOperatingSchedule() {
    const TFlattenedAreaItemsAndOptions* row = RowActionSelected(*this);
    if (!row || !addItemModeData.currentArea) return;
    ShowOperatingSchedulePopup(row->name, QString(), row->operatingSchedule, row->operatingScheduleInPeak,
                               [this](rtl::TObject* sender) { DoOperatingScheduleClose(sender); });
}

void TControllerListViewDisplay::DoOperatingScheduleClose(rtl::TObject* sender) {
    const auto* popup = dynamic_cast<TSubControllerOperatingSchedule*>(sender);
    const TFlattenedAreaItemsAndOptions* row = RowActionSelected(*this);
    if (popup && popup->dto->doChange && row && row->itemLink->areaItem) {
        TIBF_AreaItem* item = row->itemLink->areaItem;
        item->SetOperating_Schedule(popup->dto->operatingHoursPerYear);
        item->SetOperating_ScheduleInPeak(popup->dto->operatingHoursPerYearInPeak);
        application.SaveAnchor();
        SaveAddItemsSelection();
        RefreshItemsInArea();
        RestoreAddItemsSelection();
    }
    ReleasePopupDeferred();
}

void TControllerListViewDisplay::DoChangeAssociatedOperatingSchedule() {
    const TFlattenedAreaItemsAndOptions* row = RowActionSelected(*this);
    if (!row || row->kind != RowKind::isAssociated || !measureEngine) return;
    const TRowActionOption option = RowActionOptionOf(*row);
    double hours = 0, inPeak = 0;
    const AreaTarget* occurrence =
        measureEngine->GetOccurence(option.transformationID, option.measureID, row->itemLink->areaID);
    if (occurrence && occurrence->isOperatingScheduleChanged) {
        hours = occurrence->newOperatingSchedule;
        inPeak = occurrence->newOperatingScheduleInPeak;
    } else {
        RowActionBaseSchedule(*row, application.CurrentFile(), hours, inPeak);
    }
    ShowOperatingSchedulePopup(row->name, QString(), hours, inPeak,
                               [this](rtl::TObject* sender) { DoAssociatedOperatingScheduleClose(sender); });
}

void TControllerListViewDisplay::DoChangeAssociatedToExistingOperatingSchedule() {
    const TFlattenedAreaItemsAndOptions* row = RowActionSelected(*this);
    if (!row || row->kind != RowKind::isAssociatedToExisting || !measureEngine) return;
    const TRowActionOption option = RowActionOptionOf(*row);
    double hours = 0, inPeak = 0;
    const AreaTarget* occurrence =
        measureEngine->GetOccurence(option.transformationID, option.measureID, row->itemLink->areaID);
    if (occurrence && occurrence->isOperatingScheduleChanged) {
        hours = occurrence->newOperatingSchedule;
        inPeak = occurrence->newOperatingScheduleInPeak;
    } else {
        RowActionBaseSchedule(*row, application.CurrentFile(), hours, inPeak);
    }
    ShowOperatingSchedulePopup(row->name, QString(), hours, inPeak,
                               [this](rtl::TObject* sender) { DoAssociatedOperatingScheduleClose(sender); });
}

void TControllerListViewDisplay::DoAssociatedOperatingScheduleClose(rtl::TObject* sender) {
    const auto* popup = dynamic_cast<TSubControllerOperatingSchedule*>(sender);
    const TFlattenedAreaItemsAndOptions* row = RowActionSelected(*this);
    if (popup && popup->dto->doChange && row && measureEngine &&
        (row->kind == RowKind::isAssociated || row->kind == RowKind::isAssociatedToExisting)) {
        const TRowActionOption option = RowActionOptionOf(*row);
        double baseHours = 0, baseInPeak = 0;
        RowActionBaseSchedule(*row, application.CurrentFile(), baseHours, baseInPeak);
        const double hours = popup->dto->operatingHoursPerYear;
        const double inPeak = popup->dto->operatingHoursPerYearInPeak;
        measureEngine->UpdateOperatingScheduleInOccurence(option.transformationID, option.measureID,
                                                          row->itemLink->areaID,
                                                          hours != baseHours || inPeak != baseInPeak, hours, inPeak);
        SaveAddItemsSelection();
        RefreshItemsInArea();
        RestoreAddItemsSelection();
    }
    ReleasePopupDeferred();
}

void TControllerListViewDisplay::DoChangeInstallationTime() {
    if (IsInspectionFile || IsMonitorInspectionFile) return;
    if (!IsInstallationFileNoTransformations && !IsInspectionFileNoTransformations) return;
    const TFlattenedAreaItemsAndOptions* row = RowActionSelected(*this);
    if (!row || row->kind != RowKind::isExisting || !row->itemLink->areaItem) return;
    auto popup = std::make_unique<TSubControllerInstallationDateTime>();
    popup->dto->installationDateTime = GetAreaItemStageDate(row->itemLink->areaItem);
    popup->dto->caption = row->name;
    popup->SetOnClose([this](rtl::TObject* sender) { DoInstallationTimeClose(sender); });
    TSubController* shown = popup.get();
    tempSubControllerUsesARC = std::move(popup);
    shown->Present(view.layMoreMenuItems);
}

void TControllerListViewDisplay::DoInstallationTimeClose(rtl::TObject* sender) {
    const auto* popup = dynamic_cast<TSubControllerInstallationDateTime*>(sender);
    const TFlattenedAreaItemsAndOptions* row = RowActionSelected(*this);
    if (popup && popup->dto->doChange && row && row->kind == RowKind::isExisting && row->itemLink->areaItem) {
        SetAreaItemStageDate(row->itemLink->areaItem, popup->dto->installationDateTime);
        application.SaveAnchor();
    }
    ReleasePopupDeferred();
}

void TControllerListViewDisplay::DoAddItemsItemInfo() {
    const TFlattenedAreaItemsAndOptions* row = RowActionSelected(*this);
    if (!row || !addItemModeData.currentArea) return;
    TSubControllerItemInfoDTO request;
    request.aiWithOptions = row->itemLink;
    request.areaIDs = QStringList{CompareIDText(addItemModeData.currentArea)};
    request.measureEngine = measureEngine.get();
    request.isAllowRecommendation = false;
    request.isReadOnly = false;
    if (!itemInfoPresenter) {
        LogMessage(ltInfo, QStringLiteral("Add items: no item info pop-up to open"));
        return;
    }
    itemInfoPresenter(request);
}

namespace {

// The recommended info of the row's recommendation: its item and notes when the
// transformation exists, else an empty request (the pop-up says there is nothing to
// edit, and its close writes nothing).
void RowActionOpenRecommendedInfo(TControllerListViewDisplay& c, const TFlattenedAreaItemsAndOptions& row) {
    TSubControllerRecommendedInfoDTO request;
    const TRowActionOption option = RowActionOptionOf(row);
    const TransformationV1* transformation =
        c.measureEngine ? c.measureEngine->GetTransformation(option.measureID, option.transformationID) : nullptr;
    if (transformation && transformation->actionV1) {
        request.measureEngine = c.measureEngine.get();
        request.measureID = option.measureID;
        request.tranformationID = option.transformationID;
        request.jsonString = transformation->actionV1->jsonObject;
        request.note = transformation->actionV1->note;
        request.areaID = CompareIDText(c.addItemModeData.currentArea);
        if (row.kind == RowKind::isExistingWithRecommendation) request.existingItem = row.itemLink->areaItem;
    }
    if (!c.recommendedInfoPresenter) {
        LogMessage(ltInfo, QStringLiteral("Add items: no recommended info pop-up to open"));
        return;
    }
    c.recommendedInfoPresenter(request, [&c](const TSubControllerRecommendedInfoDTO& result) {
        c.DoAddItemsRecommendedInfoClose(result);
    });
}

}  // namespace

void TControllerListViewDisplay::DoAddItemsRecommendedInfo() {
    const TFlattenedAreaItemsAndOptions* row = RowActionSelected(*this);
    if (!row || row->kind != RowKind::isExistingWithRecommendation || !row->itemLink->areaItem) return;
    RowActionOpenRecommendedInfo(*this, *row);
}

void TControllerListViewDisplay::DoAddedItemRecommendedInfo() {
    const TFlattenedAreaItemsAndOptions* row = RowActionSelected(*this);
    if (!row || row->kind != RowKind::isAdded || row->itemLink->areaItem) return;
    RowActionOpenRecommendedInfo(*this, *row);
}

void TControllerListViewDisplay::DoAssociatedItemRecommendedInfo() {
    const TFlattenedAreaItemsAndOptions* row = RowActionSelected(*this);
    if (!row || row->kind != RowKind::isAssociated) return;
    RowActionOpenRecommendedInfo(*this, *row);
}

void TControllerListViewDisplay::DoAssociatedToExistingRecommendedInfo() {
    const TFlattenedAreaItemsAndOptions* row = RowActionSelected(*this);
    if (!row || row->kind != RowKind::isAssociatedToExisting) return;
    RowActionOpenRecommendedInfo(*this, *row);
}

void TControllerListViewDisplay::DoAddItemsOriginalItemInfo() {
    const TFlattenedAreaItemsAndOptions* row = RowActionSelected(*this);
    if (!row || !row->itemLink->areaItem || !addItemModeData.currentArea) return;
    TSubControllerRecommendedInfoDTO request;
    try {
        const QString text = row->itemLink->areaItem->AdditionalNote().ValueOrDefault();
        const auto note = json::JsonToObject<JSONModel_AdditionalNote>(QStringView(text));
        request.jsonString = note->originalItem;
        request.originalNote = note->originalNote;
    } catch (const std::exception& e) {
        // The pop-up still opens and says there is nothing to show.
        LogMessage(ltExcept, QStringLiteral("Add items: the original item of \"%1\" does not read: %2")
                                 .arg(row->itemLink->areaItem->Name(), rtl::MessageOf(e)));
    }
    request.isFlattened = true;
    request.areaID = CompareIDText(addItemModeData.currentArea);
    if (!recommendedInfoPresenter) {
        LogMessage(ltInfo, QStringLiteral("Add items: no recommended info pop-up to open"));
        return;
    }
    recommendedInfoPresenter(request, [this](const TSubControllerRecommendedInfoDTO& result) {
        DoAddItemsRecommendedInfoClose(result);
    });
}

namespace {

// After a split the new transformation's item takes a name no other transformation
// item of the file has ("N - 1", "N - 2" ...); answers the new name, empty when it
// kept its own.
QString RowActionUniqueSplitName(TKOApplication& application, TMeasuresEngine& engine, TransformationV1& split) {
    std::unique_ptr<TIBF_AreaItem> item;
    try {
        item = TDeSerializeStringToAreaItem::DeSerializeStringToAreaItem(split.actionV1->jsonObject);
    } catch (const std::exception& e) {
        LogMessage(ltInfo, QStringLiteral("Add items: the split item does not read: %1").arg(rtl::MessageOf(e)));
        return QString();
    }
    if (!item) return QString();
    const std::unique_ptr<TFileTransformationItems> others = engine.CollectTransformationItemsForFile(false, QString());
    const auto taken = [&](const QString& name) {
        for (const auto& other : others->items)
            if (other && other->transformationID.compare(split.id, Qt::CaseInsensitive) != 0 && other->title == name)
                return true;
        return false;
    };
    const QString original = item->Name();
    QString name = original;
    for (int n = 1; taken(name); ++n) name = QStringLiteral("%1 - %2").arg(original).arg(n);
    if (name == original) return QString();
    item->SetName(name);
    application.UpdateHash(item.get(), true, false);
    split.actionV1->jsonObject = SerializeToBase64(item.get());
    return name;
}

}  // namespace

void TControllerListViewDisplay::DoAddItemsRecommendedInfoClose(const TSubControllerRecommendedInfoDTO& result) {
    // The pop-up's presenter releases it after this handler.
    TransformationV1* transformation =
        measureEngine && !result.measureID.isEmpty()
            ? measureEngine->GetTransformation(result.measureID, result.tranformationID)
            : nullptr;
    if (!transformation || !transformation->actionV1 || result.jsonString.isEmpty()) return;
    const auto refresh = [this] {
        if (vmAddItem) vmAddItem->addItemSearchLookup.Clear();
        if (auto* catalogue = dynamic_cast<TCatalogueLookup*>(application.AreaItemLookup()))
            catalogue->Catalogue().ClearFilter();
        view.edtAddSearchCatalog->SetText(QString());
        SaveAddItemsSelection();
        SetAddItemMode(TAddItemMode::aiModeAddExisting);
        RefreshItemsInArea();
        FilterAreaList(view.edtAddAdrea->GetText());
        RestoreAddItemsSelection();
    };
    if (!result.isHashChanged || transformation->actionV1->targets.Count() <= 1) {
        transformation->actionV1->jsonObject = result.jsonString;
        transformation->actionV1->note = result.note;
        measureEngine->UpdateFile();
        refresh();
        return;
    }
    ui::Dialogs::MessageDlg(
        kRowActionAllAreas, ui::MsgDlgType::Confirmation, ui::mbYesNo, ui::mbYes,
        [this, result, refresh](ui::TModalResult answer) {
            if (!measureEngine) return;
            TransformationV1* t = measureEngine->GetTransformation(result.measureID, result.tranformationID);
            if (!t || !t->actionV1) return;
            if (answer == ui::mrYes) {
                t->actionV1->jsonObject = result.jsonString;
                t->actionV1->note = result.note;
            } else {
                const QString splitID = measureEngine->SplitTransformation(result.tranformationID, result.measureID,
                                                                           result.areaID, result.jsonString);
                TransformationV1* split =
                    splitID.isEmpty() ? nullptr : measureEngine->GetTransformation(result.measureID, splitID);
                if (split && split->actionV1) {
                    split->actionV1->note = result.note;
                    const QString renamed = RowActionUniqueSplitName(application, *measureEngine, *split);
                    if (!renamed.isEmpty()) ui::Dialogs::ShowMessage(kRowActionRenamed + renamed);
                }
            }
            measureEngine->UpdateFile();
            application.SaveAnchor();
            refresh();
        });
}

void TControllerListViewDisplay::DoInspectionStateClose(rtl::TObject*) {
    if (measureEngine) measureEngine->UpdateFile();
    RefreshItemsInArea();
    FilterAreaList(view.edtAddAdrea->GetText());
    ReleasePopupDeferred();
}

void TControllerListViewDisplay::DoControlledItemsExisting() {
    const TFlattenedAreaItemsAndOptions* row = RowActionSelected(*this);
    if (!row || !addItemModeData.currentArea || !row->itemLink->areaItem) return;
    auto popup = std::make_unique<TSubControllerControlledItemsExisting>();
    popup->dto->currentFile = application.CurrentFile();
    popup->dto->currentControlItem = row->itemLink->areaItem;
    popup->SetOnClose([this](rtl::TObject* sender) { DoControlledItemsClose(sender); });
    TSubController* shown = popup.get();
    tempSubControllerUsesARC = std::move(popup);
    shown->Present(&view);
}

void TControllerListViewDisplay::DoControlledItemsRecommended() {
    const TFlattenedAreaItemsAndOptions* row = RowActionSelected(*this);
    if (!row || !addItemModeData.currentArea) return;
    const TAreaItemWithOptions* link = row->itemLink;
    auto popup = std::make_unique<TSubControllerControlledItemsRecommended>();
    TSubControllerControlledItemsRecommendedDTO& dto = *popup->dto;
    dto.measureEngine = measureEngine.get();
    dto.currentFile = application.CurrentFile();
    dto.controlAreaID = link->areaID;
    if (const TIBF_Area* area = GetAreaByCompareID(link->areaID)) dto.controlAreaName = area->Name();
    dto.controlClassIdentifier = row->classIdentifier;
    dto.controlname = row->recommendationName;
    if (row->kind == RowKind::isExistingWithRecommendation || row->kind == RowKind::isAdded) {
        if (const TOptionalReplacement* option = RowActionReplacementAt(link, row->optionIndex)) {
            dto.controlMeasureID = option->responsibleMeasureID;
            dto.controlTransformationID = option->transformationID;
        }
    } else if (row->kind == RowKind::isAssociated) {
        const TRowActionOption option = RowActionOptionOf(*row);
        dto.controlMeasureID = option.measureID;
        dto.controlTransformationID = option.transformationID;
        dto.controlname = row->name;
    }
    popup->SetOnClose([this](rtl::TObject* sender) { DoControlledItemsClose(sender); });
    TSubController* shown = popup.get();
    tempSubControllerUsesARC = std::move(popup);
    shown->Present(&view);
}

void TControllerListViewDisplay::DoControlledItemsClose(rtl::TObject*) { ReleasePopupDeferred(); }

namespace {

void RowActionShowPhotos(TControllerListViewDisplay& c, const TAreaItemPhotosRequest& request) {
    std::unique_ptr<TSubController> popup = MakeAreaItemPhotosPopup(request);
    if (!popup) return;
    popup->SetOnClose([&c](rtl::TObject* sender) { c.DoAreaItemPhotosClose(sender); });
    TSubController* shown = popup.get();
    c.tempSubControllerUsesUNSAFE = std::move(popup);
    shown->Present(&c.view);
}

TAreaItemPhotosRequest RowActionPhotosRequest(const TFlattenedAreaItemsAndOptions& row) {
    TAreaItemPhotosRequest request;
    request.hash = row.itemLink->itemHash;
    if (const TIBF_AreaItem* item = row.itemLink->areaItem) request.title = item->Name();
    return request;
}

}  // namespace

void TControllerListViewDisplay::DoAddItemsItemPhotos() {
    const TFlattenedAreaItemsAndOptions* row = RowActionSelected(*this);
    if (!row) return;
    RowActionShowPhotos(*this, RowActionPhotosRequest(*row));
}

void TControllerListViewDisplay::DoAddItemsRecommendationPhotos() {
    const TFlattenedAreaItemsAndOptions* row = RowActionSelected(*this);
    if (!row) return;
    TAreaItemPhotosRequest request = RowActionPhotosRequest(*row);
    if (row->kind != RowKind::isExisting && measureEngine) {
        const TRowActionOption option = RowActionOptionOf(*row);
        if (const TransformationV1* t = measureEngine->GetTransformation(option.measureID, option.transformationID)) {
            request.isRecommendation = true;
            request.title = row->name;
            request.transforamtionID = t->id;
            request.measureID = option.measureID;
            request.areaCompareID = CompareIDText(addItemModeData.currentArea);
        }
    }
    RowActionShowPhotos(*this, request);
}

void TControllerListViewDisplay::DoAreaItemPhotosClose(rtl::TObject*) {
    deferredMenuCloseTimer->SetEnabled(true);
    ReleaseUnsafePopupDeferred();
}

// ---- removals ----------------------------------------------------------------------------------------

void TControllerListViewDisplay::DoAddItemsRemoveItem() {
    ui::Dialogs::MessageDlg(kRowActionDeleteItem, ui::MsgDlgType::Confirmation, ui::mbOKCancel, ui::mbCancel,
                            [this](ui::TModalResult answer) {
                                view.btnAllItemsAdd->SetVisible(!_isAddItemBackButtonHidden);
                                view.btnAllItemsAdd->SetEnabled(!_isAddItemBackButtonHidden);
                                if (answer != ui::mrOk) return;
                                const TFlattenedAreaItemsAndOptions* row = RowActionSelected(*this);
                                TIBF_File* file = application.CurrentFile();
                                TIBF_Area* area = addItemModeData.currentArea;
                                if (!row || !row->itemLink->areaItem || !area || !file || !measureEngine) return;
                                TIBF_AreaItem* item = row->itemLink->areaItem;
                                const QString hash = item->AreaItemHashID();
                                if (measureEngine->CheckForReadOnlyMeasures(hash)) {
                                    ui::Dialogs::ShowMessage(kRowActionReadOnlyAssociatedMeasure);
                                    deferredMenuCloseTimer->SetEnabled(true);
                                    return;
                                }
                                application.RemoveAreaItem(file, item);
                                measureEngine->RemoveOccurencesForHashInAllTransformations(
                                    hash, QStringList{CompareIDText(area)});
                                measureEngine->UpdateFile();
                                application.SaveAnchor();
                                RefreshItemsInArea();
                                FilterAreaList(view.edtAddAdrea->GetText());
                                FillExistingAndMeasureLookup(false);
                                DoAddSearchCatalogChangeTracking();
                                deferredMenuCloseTimer->SetEnabled(true);
                            });
}

void TControllerListViewDisplay::DoAddItemsRemoveRecommendation() {
    ui::Dialogs::MessageDlg(kRowActionDeleteRecommendation, ui::MsgDlgType::Confirmation, ui::mbOKCancel,
                            ui::mbCancel, [this](ui::TModalResult answer) {
                                if (answer != ui::mrOk) return;
                                const TFlattenedAreaItemsAndOptions* row = RowActionSelected(*this);
                                if (!row) return;
                                RemoveFirstRecommendation(row->itemLink);
                                SetAddItemMode(TAddItemMode::aiModeAddExisting);
                                RefreshItemsInArea();
                                FilterAreaList(view.edtAddAdrea->GetText());
                                deferredMenuCloseTimer->SetEnabled(true);
                            });
}

void TControllerListViewDisplay::DoAddItemsRemoveAdded() {
    ui::Dialogs::MessageDlg(
        kRowActionDeleteItem, ui::MsgDlgType::Confirmation, ui::mbOKCancel, ui::mbCancel,
        [this](ui::TModalResult answer) {
            if (answer != ui::mrOk) return;
            const TFlattenedAreaItemsAndOptions* row = RowActionSelected(*this);
            if (!row || row->kind != RowKind::isAdded || !measureEngine) return;
            const TRowActionOption option = RowActionOptionOf(*row);
            if (!option.measureID.isEmpty() && !option.transformationID.isEmpty() &&
                RowActionFirstTargetReadOnly(*measureEngine, option))
                ui::Dialogs::ShowMessage(kRowActionReadOnlyMeasure);
            else
                RemoveFirstRecommendation(row->itemLink);
            SetAddItemMode(TAddItemMode::aiModeAddExisting);
            RefreshItemsInArea();
            FilterAreaList(view.edtAddAdrea->GetText());
            deferredMenuCloseTimer->SetEnabled(true);
        });
}

namespace {

// Removes the accessory's target in the area, and the transformation when it has none
// left (with the accessories depending on it, and the measure when it is empty).
void RowActionRemoveAccessory(TMeasuresEngine& engine, const TRowActionOption& option, const QString& areaID) {
    QStringList dependents;
    const auto deleteEmptiedMeasure = [&] {
        if (const Measure* measure = engine.GetMeasure(option.measureID); measure && measure->transformations.IsEmpty())
            engine.DeleteMeasure(option.measureID);
    };
    if (engine.RemoveOccurence(option.transformationID, option.measureID, areaID, dependents)) {
        engine.DeleteTransformation(option.transformationID, option.measureID);
        for (const QString& id : dependents) engine.DeleteTransformation(id, option.measureID);
        deleteEmptiedMeasure();
    }
}

}  // namespace

void TControllerListViewDisplay::DoAddItemsRemoveAssociated() {
    ui::Dialogs::MessageDlg(kRowActionDeleteItem, ui::MsgDlgType::Confirmation, ui::mbOKCancel, ui::mbCancel,
                            [this](ui::TModalResult answer) {
                                if (answer != ui::mrOk) return;
                                const TFlattenedAreaItemsAndOptions* row = RowActionSelected(*this);
                                if (!row || row->kind != RowKind::isAssociated || !measureEngine) return;
                                const TRowActionOption option = RowActionOptionOf(*row);
                                if (RowActionFirstTargetReadOnly(*measureEngine, option))
                                    ui::Dialogs::ShowMessage(kRowActionReadOnlyItem);
                                else
                                    RowActionRemoveAccessory(*measureEngine, option, row->itemLink->areaID);
                                RefreshItemsInArea();
                                FilterAreaList(view.edtAddAdrea->GetText());
                                deferredMenuCloseTimer->SetEnabled(true);
                            });
}

void TControllerListViewDisplay::DoAddItemsRemoveAssociatedToExisting() {
    ui::Dialogs::MessageDlg(kRowActionDeleteItem, ui::MsgDlgType::Confirmation, ui::mbOKCancel, ui::mbCancel,
                            [this](ui::TModalResult answer) {
                                if (answer != ui::mrOk) return;
                                const TFlattenedAreaItemsAndOptions* row = RowActionSelected(*this);
                                if (!row || row->kind != RowKind::isAssociatedToExisting || !measureEngine) return;
                                const TRowActionOption option = RowActionOptionOf(*row);
                                if (RowActionFirstTargetReadOnly(*measureEngine, option))
                                    ui::Dialogs::ShowMessage(kRowActionReadOnlyItem);
                                else
                                    RowActionRemoveAccessory(*measureEngine, option, row->itemLink->areaID);
                                RefreshItemsInArea();
                                FilterAreaList(view.edtAddAdrea->GetText());
                                deferredMenuCloseTimer->SetEnabled(true);
                            });
}

// ---- the list's height -----------------------------------------------------------------------------

void TControllerListViewDisplay::DoAreaItemsUpDownClick() {
    if (view.layAddItemsAreaItems->Height() == kRowActionListHeight) {
        view.layAddItemsAreaItems->SetHeight(view.tcMode->Height() -
                                             (view.rectAddItemSearchCatalogHeader->Height() + 200));
        view.btnUpDown->SetText(QStringLiteral("Up"));
    } else {
        view.layAddItemsAreaItems->SetHeight(kRowActionListHeight);
        view.btnUpDown->SetText(QStringLiteral("Down"));
    }
    application.PresentationController().ResetControlMover();
}
