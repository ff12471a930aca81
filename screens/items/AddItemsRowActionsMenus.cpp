// The row menus' entries of the add-items tab and what they open: schedules,
// installation time, item info and recommended info (with the all-areas question and
// the split of a recommendation), controlled items, photos, the removals after
// confirmation with their read-only refusals, and the list's up/down height.

#include "screens/items/AddItemsRowActions.h"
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

using namespace addrowactions;

namespace {

// The text is shared by three removals: an existing item, an added item and an accessory. What
// differs between them is the refusal that may follow.
const QString kRowActionDeleteItem = QStringLiteral("Do you want to delete this Item?");
const QString kRowActionDeleteRecommendation = QStringLiteral("Do you want to delete this Recommendation?");
// One refusal text goes with each check: this one when the item's hash is found in a read-only
// measure, the next for an added row and the third for an accessory whose first target is
// read-only.
const QString kRowActionReadOnlyAssociatedMeasure =
    QStringLiteral("WARNING: Unable to Remove this Item, an associated measure is marked Read/Only.");
const QString kRowActionReadOnlyMeasure =
    QStringLiteral("WARNING: Unable to Remove this Item, There is a Measure that is it marked Read/Only.");
const QString kRowActionReadOnlyItem = QStringLiteral("WARNING: Unable to Remove this Item, is it marked Read/Only.");
const QString kRowActionAllAreas = QStringLiteral("Make this change in all areas?");
// The new name is appended directly to this text, so the space at the end is part of the message.
const QString kRowActionRenamed = QStringLiteral("Item was renamed to ");
// This is both the height given to the closed list and the value DoAreaItemsUpDownClick compares
// with to tell closed from open. A second literal elsewhere would break the toggle as soon as the
// two differed.
constexpr float kRowActionListHeight = 280;

}  // namespace

// ---- the menu entries --------------------------------------------------------------------------------

namespace {

// The selected row of the area's list, null without one.
const TFlattenedAreaItemsAndOptions* RowActionSelected(const TControllerListViewDisplay& c) {
    // The row is borrowed from the collection, which keeps owning it. That is why the close
    // handlers and dialog answers below ask for the selected row again instead of capturing the
    // pointer: the list may have been refreshed or the selection moved in between.
    const int index = c.view.lvAddItemsInArea->ItemIndex();
    const auto& rows = c.addItemModeData.flattenedAreaItemCollection;
    if (index < 0 || size_t(index) >= rows.size() || !rows[size_t(index)]) return nullptr;
    const TFlattenedAreaItemsAndOptions* row = rows[size_t(index)].get();
    // A row without an item link counts as no selection, so callers use row->itemLink unchecked.
    // The link's areaItem may still be null and has to be tested wherever it is used.
    return row->itemLink ? row : nullptr;
}

// The schedules a recommendation's target starts from: the area item's, or the
// file's defaults for a row without one (null reads 0).
void RowActionBaseSchedule(const TFlattenedAreaItemsAndOptions& row, const TIBF_File* file, double& hours,
                           double& inPeak) {
    // Both values come from the same source; they are not mixed. An area item with a null schedule
    // gives 0 and does not fall back to the file's default.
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
    // The pop-up starts from the values held by the row itself. Nothing is written here; the
    // change is made in DoOperatingScheduleClose, and only if the pop-up reports doChange.
    ShowOperatingSchedulePopup(row->name, QString(), row->operatingSchedule, row->operatingScheduleInPeak,
                               [this](rtl::TObject* sender) { DoOperatingScheduleClose(sender); });
}

void TControllerListViewDisplay::DoOperatingScheduleClose(rtl::TObject* sender) {
    const auto* popup = dynamic_cast<TSubControllerOperatingSchedule*>(sender);
    const TFlattenedAreaItemsAndOptions* row = RowActionSelected(*this);
    // The pop-up closes through here whether or not it was confirmed, so the write needs doChange
    // as well as a row that still has an area item. The menu close and the release below run in
    // either case.
    if (popup && popup->dto->doChange && row && row->itemLink->areaItem) {
        TIBF_AreaItem* item = row->itemLink->areaItem;
        item->SetOperating_Schedule(popup->dto->operatingHoursPerYear);
        item->SetOperating_ScheduleInPeak(popup->dto->operatingHoursPerYearInPeak);
        application.SaveAnchor();
        // The selection is saved before the list is refreshed and restored after it. Saving it
        // after the refresh would record whatever the refreshed list has selected.
        SaveAddItemsSelection();
        RefreshItemsInArea();
        RestoreAddItemsSelection();
    }
    // The row menu the pop-up was opened from goes with it.
    deferredMenuCloseTimer->SetEnabled(true);
    // The pop-up is the sender and its close callback is still running, so its release is
    // deferred. Destroying it here would pull the object away from under its own call.
    ReleasePopupDeferred();
}

void TControllerListViewDisplay::DoChangeAssociatedOperatingSchedule() {
    const TFlattenedAreaItemsAndOptions* row = RowActionSelected(*this);
    if (!row || row->kind != RowKind::isAssociated || !measureEngine) return;
    // An associated row takes two steps to its recommendation: optionIndex picks the replacement,
    // associationIndex the accessory within it. When either index is out of range the option comes
    // back with empty IDs.
    const TRowActionOption option = RowActionOptionOf(*row);
    double hours = 0, inPeak = 0;
    const AreaTarget* occurrence =
        measureEngine->GetOccurence(option.transformationID, option.measureID, row->itemLink->areaID);
    // A schedule set for this target in this area wins over the base one. With a base of 4000
    // hours and a target flagged as changed to 3000, the pop-up opens at 3000; without the flag it
    // opens at 4000, whatever the target's own fields hold.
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
    // Here associationIndex picks directly from the link's replacements, unlike an associated row,
    // where it counts within one option's accessories. The rest follows
    // DoChangeAssociatedOperatingSchedule, and both end in the same close handler.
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
    // The kind is checked again because the row is looked up anew and need not be the one the
    // pop-up was opened for. Both accessory kinds are accepted, since this handler serves both
    // openers.
    if (popup && popup->dto->doChange && row && measureEngine &&
        (row->kind == RowKind::isAssociated || row->kind == RowKind::isAssociatedToExisting)) {
        const TRowActionOption option = RowActionOptionOf(*row);
        double baseHours = 0, baseInPeak = 0;
        // The base is worked out again from the item or the file rather than taken from what the
        // pop-up opened with, which may have been an earlier change to the target.
        RowActionBaseSchedule(*row, application.CurrentFile(), baseHours, baseInPeak);
        const double hours = popup->dto->operatingHoursPerYear;
        const double inPeak = popup->dto->operatingHoursPerYearInPeak;
        // The flag says whether the target departs from its base. With a base of 4000 and 500,
        // entering 3000 and 500 passes true, while entering 4000 and 500 passes false, even if the
        // target had 3000 before. The comparison is exact, so the smallest difference in either
        // value counts as a change.
        measureEngine->UpdateOperatingScheduleInOccurence(option.transformationID, option.measureID,
                                                          row->itemLink->areaID,
                                                          hours != baseHours || inPeak != baseInPeak, hours, inPeak);
        SaveAddItemsSelection();
        RefreshItemsInArea();
        RestoreAddItemsSelection();
    }
    // The row menu the pop-up was opened from goes with it.
    deferredMenuCloseTimer->SetEnabled(true);
    ReleasePopupDeferred();
}

void TControllerListViewDisplay::DoChangeInstallationTime() {
    // Either of these two flags rules the entry out. After that, one of the two NoTransformations
    // flags must be set, and the row must be a plain existing item without a recommendation.
    if (IsInspectionFile || IsMonitorInspectionFile) return;
    if (!IsInstallationFileNoTransformations && !IsInspectionFileNoTransformations) return;
    const TFlattenedAreaItemsAndOptions* row = RowActionSelected(*this);
    if (!row || row->kind != RowKind::isExisting || !row->itemLink->areaItem) return;
    auto popup = std::make_unique<TSubControllerInstallationDateTime>();
    popup->dto->installationDateTime = GetAreaItemStageDate(row->itemLink->areaItem);
    popup->dto->caption = row->name;
    popup->SetOnClose([this](rtl::TObject* sender) { DoInstallationTimeClose(sender); });
    // The plain pointer is taken before the move, because popup is empty afterwards. The member
    // owns the pop-up while it is on screen, and the close handler has it released.
    TSubController* shown = popup.get();
    tempSubControllerUsesARC = std::move(popup);
    shown->Present(view.layMoreMenuItems);
}

void TControllerListViewDisplay::DoInstallationTimeClose(rtl::TObject* sender) {
    const auto* popup = dynamic_cast<TSubControllerInstallationDateTime*>(sender);
    const TFlattenedAreaItemsAndOptions* row = RowActionSelected(*this);
    // The conditions of the opener are tested again on the row selected now. The date is written
    // to the area item and saved only when the pop-up reports a change.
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
    // The request carries plain pointers to the row's link and to the measure engine, so both must
    // stay alive for as long as the receiver uses them. The list of areas holds just the current
    // one.
    request.aiWithOptions = row->itemLink;
    request.areaIDs = QStringList{CompareIDText(addItemModeData.currentArea)};
    request.measureEngine = measureEngine.get();
    request.isAllowRecommendation = false;
    request.isReadOnly = false;
    // The pop-up is opened through a presenter that is set from outside. Without one the click is
    // logged and has no other effect.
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
    // The measure and transformation IDs are filled in only when the transformation and its action
    // both exist. DoAddItemsRecommendedInfoClose relies on this: an empty measure ID makes it stop
    // before any write.
    if (transformation && transformation->actionV1) {
        request.measureEngine = c.measureEngine.get();
        request.measureID = option.measureID;
        request.tranformationID = option.transformationID;
        request.jsonString = transformation->actionV1->jsonObject;
        request.note = transformation->actionV1->note;
        request.areaID = CompareIDText(c.addItemModeData.currentArea);
        // Only an exchange has an item in the area that is being replaced. For added and
        // associated rows existingItem keeps its default.
        if (row.kind == RowKind::isExistingWithRecommendation) request.existingItem = row.itemLink->areaItem;
    }
    if (!c.recommendedInfoPresenter) {
        LogMessage(ltInfo, QStringLiteral("Add items: no recommended info pop-up to open"));
        return;
    }
    // The callback holds the controller by reference, so the controller must outlive the pop-up.
    c.recommendedInfoPresenter(
        request, [&c](const TSubControllerRecommendedInfoDTO& result) { c.DoAddItemsRecommendedInfoClose(result); });
}

}  // namespace

void TControllerListViewDisplay::DoAddItemsRecommendedInfo() {
    const TFlattenedAreaItemsAndOptions* row = RowActionSelected(*this);
    // An exchange needs the item it replaces, so a row without an area item is turned away here.
    if (!row || row->kind != RowKind::isExistingWithRecommendation || !row->itemLink->areaItem) return;
    RowActionOpenRecommendedInfo(*this, *row);
}

void TControllerListViewDisplay::DoAddedItemRecommendedInfo() {
    const TFlattenedAreaItemsAndOptions* row = RowActionSelected(*this);
    // The test on areaItem is the reverse of the one for an exchange: an added row stands for an
    // item that is not in the area yet, so a link that has an area item is refused.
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
    // Both the original item and its note come from the JSON in the item's additional note. If
    // that text cannot be parsed, neither assignment is reached, and the request goes out with
    // both strings empty.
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
    // No measure or transformation is set in this request. A result that comes back without them
    // ends at the first check of the close handler, so nothing is written for an original item.
    request.isFlattened = true;
    request.areaID = CompareIDText(addItemModeData.currentArea);
    if (!recommendedInfoPresenter) {
        LogMessage(ltInfo, QStringLiteral("Add items: no recommended info pop-up to open"));
        return;
    }
    recommendedInfoPresenter(
        request, [this](const TSubControllerRecommendedInfoDTO& result) { DoAddItemsRecommendedInfoClose(result); });
}

namespace {

// After a split the new transformation's item takes a name no other transformation
// item of the file has ("N - 1", "N - 2" ...); answers the new name, empty when it
// kept its own.
QString RowActionUniqueSplitName(TKOApplication& application, TMeasuresEngine& engine, TransformationV1& split) {
    // Text that throws while being read and text that gives no item end alike: an empty answer,
    // with the split's stored text left as it was.
    std::unique_ptr<TIBF_AreaItem> item;
    try {
        item = TDeSerializeStringToAreaItem::DeSerializeStringToAreaItem(split.actionV1->jsonObject);
    } catch (const std::exception& e) {
        LogMessage(ltInfo, QStringLiteral("Add items: the split item does not read: %1").arg(rtl::MessageOf(e)));
        return QString();
    }
    if (!item) return QString();
    const std::unique_ptr<TFileTransformationItems> others = engine.CollectTransformationItemsForFile(false, QString());
    // The split's own entry is skipped by its ID, ignoring case; otherwise its own name would
    // always count as taken and every split would be renamed. Titles are compared exactly, so
    // names that differ only in case do not clash.
    const auto taken = [&](const QString& name) {
        for (const auto& other : others->items)
            if (other && other->transformationID.compare(split.id, Qt::CaseInsensitive) != 0 && other->title == name)
                return true;
        return false;
    };
    const QString original = item->Name();
    QString name = original;
    // The number is always added to the original name, not to the previous attempt. If "Lamp" and
    // "Lamp - 1" are taken, n = 1 gives "Lamp - 1", which is refused, and n = 2 gives "Lamp - 2",
    // not "Lamp - 1 - 2". A free original name never enters the loop.
    for (int n = 1; taken(name); ++n) name = QStringLiteral("%1 - %2").arg(original).arg(n);
    if (name == original) return QString();
    // The order matters: the name is set first, the hash is updated for the renamed item, and the
    // text is written last. Serializing any earlier would store the item without the later steps.
    item->SetName(name);
    application.UpdateHash(item.get(), true, false);
    split.actionV1->jsonObject = SerializeToBase64(item.get());
    return name;
}

}  // namespace

void TControllerListViewDisplay::DoAddItemsRecommendedInfoClose(const TSubControllerRecommendedInfoDTO& result) {
    // The pop-up's presenter releases it after this handler; the row menu it was opened
    // from goes with it, whether anything is written or not.
    deferredMenuCloseTimer->SetEnabled(true);
    // A result without a measure ID, as comes from an empty request, yields no transformation here
    // and so writes nothing. The lookup is made afresh because the pop-up may have been open for
    // some time.
    TransformationV1* transformation = measureEngine && !result.measureID.isEmpty()
                                           ? measureEngine->GetTransformation(result.measureID, result.tranformationID)
                                           : nullptr;
    if (!transformation || !transformation->actionV1 || result.jsonString.isEmpty()) return;
    // The three write paths below share these steps. Search text and filters are cleared first,
    // then the selection is saved before the mode switch and refresh can disturb it, and it is
    // restored last, once the area filter has been applied again.
    const auto refresh = [this] {
        if (vmAddItem) vmAddItem->addItemSearchLookup.Clear();
        // Only a catalogue lookup has a filter to clear; with any other kind of lookup the cast
        // gives null and the step is skipped.
        if (auto* catalogue = dynamic_cast<TCatalogueLookup*>(application.AreaItemLookup()))
            catalogue->Catalogue().ClearFilter();
        view.edtAddSearchCatalog->SetText(QString());
        SaveAddItemsSelection();
        SetAddItemMode(TAddItemMode::aiModeAddExisting);
        RefreshItemsInArea();
        FilterAreaList(view.edtAddAdrea->GetText());
        RestoreAddItemsSelection();
    };
    // The question is asked only when the item itself changed and the transformation has more than
    // one target. With five targets and an edited note only, the note is written for all five
    // without asking; a changed item with a single target is also written directly, as there is no
    // other area to keep apart.
    if (!result.isHashChanged || transformation->actionV1->targets.Count() <= 1) {
        transformation->actionV1->jsonObject = result.jsonString;
        transformation->actionV1->note = result.note;
        measureEngine->UpdateFile();
        refresh();
        return;
    }
    // The answer arrives in a callback, so result and refresh are captured by value; the reference
    // passed to this handler may be gone by then. The transformation is not captured but looked up
    // again by its IDs, and if it has disappeared the answer has no effect.
    ui::Dialogs::MessageDlg(
        kRowActionAllAreas, ui::MsgDlgType::Confirmation, ui::mbYesNo, ui::mbYes,
        [this, result, refresh](ui::TModalResult answer) {
            if (!measureEngine) return;
            TransformationV1* t = measureEngine->GetTransformation(result.measureID, result.tranformationID);
            if (!t || !t->actionV1) return;
            if (answer == ui::mrYes) {
                // All targets share this one action, so a single write changes the item in every
                // area where the transformation applies.
                t->actionV1->jsonObject = result.jsonString;
                t->actionV1->note = result.note;
            } else {
                // Any answer other than Yes comes here. The area gets a transformation of its own
                // with the new item, and the existing one keeps its item and note for the other
                // areas.
                const QString splitID = measureEngine->SplitTransformation(result.tranformationID, result.measureID,
                                                                           result.areaID, result.jsonString);
                TransformationV1* split =
                    splitID.isEmpty() ? nullptr : measureEngine->GetTransformation(result.measureID, splitID);
                if (split && split->actionV1) {
                    // SplitTransformation is given the item's text but not the note, so the note
                    // is set separately on the new transformation. An empty ID, or one that is not
                    // found, leaves out both the note and the renaming.
                    split->actionV1->note = result.note;
                    const QString renamed = RowActionUniqueSplitName(application, *measureEngine, *split);
                    if (!renamed.isEmpty()) ui::Dialogs::ShowMessage(kRowActionRenamed + renamed);
                }
            }
            // Both answers meet here. The measures are written to the file before the anchor is
            // saved, so that the save includes them, and the list is refreshed from the finished
            // state.
            measureEngine->UpdateFile();
            application.SaveAnchor();
            refresh();
        });
}

void TControllerListViewDisplay::DoInspectionStateClose(rtl::TObject*) {
    // The sender is not asked whether anything was changed, so the measures are written and the
    // list refreshed on every close.
    if (measureEngine) measureEngine->UpdateFile();
    RefreshItemsInArea();
    FilterAreaList(view.edtAddAdrea->GetText());
    ReleasePopupDeferred();
}

void TControllerListViewDisplay::DoInstallerTimesClose(rtl::TObject* sender) {
    // Only a pop-up that reports something stored leaves a trace. In Item mode the change is noted
    // for that one item's history, in any other mode for the file as a whole.
    if (const auto* popup = dynamic_cast<const TSubControllerInstallerTimes*>(sender); popup && popup->Stored()) {
        if (popup->Mode() == TSubControllerInstallerTimes::TMode::Item) NoteItemHistoryWritten(popup->dto->currentAreaItem);
        else NoteFileChanged();
    }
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
    // The item is put under watch before the pop-up is shown, so that the close handler's
    // NoteWatchedControlItem covers what was done while it was open.
    WatchControlItem(row->itemLink->areaItem);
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
    // If no area matches the ID, controlAreaName keeps its default and the pop-up opens all the
    // same.
    if (const TIBF_Area* area = GetAreaByCompareID(link->areaID)) dto.controlAreaName = area->Name();
    dto.controlClassIdentifier = row->classIdentifier;
    // For an exchange this is the name of the new item, not of the one still in place: the
    // recommended item is the one that will do the controlling.
    dto.controlname = RowActionInstalledName(*row);
    if (row->kind == RowKind::isExistingWithRecommendation || row->kind == RowKind::isAdded) {
        // The replacement is taken by optionIndex for both kinds. RowActionOptionOf is not
        // interchangeable with this, as it takes the first replacement for an exchange whatever
        // optionIndex says.
        if (const TOptionalReplacement* option = RowActionReplacementAt(link, row->optionIndex)) {
            dto.controlMeasureID = option->responsibleMeasureID;
            dto.controlTransformationID = option->transformationID;
        }
    } else if (row->kind == RowKind::isAssociated) {
        // An accessory has a measure and transformation of its own, and those are passed on, not
        // the ones of the option it belongs to. For the remaining row kinds both IDs stay empty.
        const TRowActionOption option = RowActionOptionOf(*row);
        dto.controlMeasureID = option.measureID;
        dto.controlTransformationID = option.transformationID;
    }
    popup->SetOnClose([this](rtl::TObject* sender) { DoControlledItemsClose(sender); });
    TSubController* shown = popup.get();
    tempSubControllerUsesARC = std::move(popup);
    shown->Present(&view);
}

void TControllerListViewDisplay::DoControlledItemsClose(rtl::TObject*) {
    NoteWatchedControlItem();
    // The row menu the pop-up was opened from goes with it.
    deferredMenuCloseTimer->SetEnabled(true);
    ReleasePopupDeferred();
}

namespace {

void RowActionShowPhotos(TControllerListViewDisplay& c, const TAreaItemPhotosRequest& request) {
    std::unique_ptr<TSubController> popup = MakeAreaItemPhotosPopup(request);
    if (!popup) return;
    popup->SetOnClose([&c](rtl::TObject* sender) { c.DoAreaItemPhotosClose(sender); });
    TSubController* shown = popup.get();
    // Photo pop-ups are kept in a different member from the other pop-ups here, and their close
    // handler therefore uses ReleaseUnsafePopupDeferred. Moving the pop-up to the other member
    // means changing the release call too.
    c.tempSubControllerUsesUNSAFE = std::move(popup);
    shown->Present(&c.view);
}

TAreaItemPhotosRequest RowActionPhotosRequest(const TFlattenedAreaItemsAndOptions& row) {
    TAreaItemPhotosRequest request;
    // The photos are looked up by the link's hash, which is there even when the link has no area
    // item; in that case only the title stays empty.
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
    // The request starts as the one for the item's own photos and is turned into one for the
    // recommendation only if the transformation is found. An existing row, a missing engine or an
    // unknown transformation thus shows the item's photos.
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
                                // These two calls stand before the test of the answer, so the
                                // button is set again after Cancel as well.
                                view.btnAllItemsAdd->SetVisible(!_isAddItemBackButtonHidden);
                                view.btnAllItemsAdd->SetEnabled(!_isAddItemBackButtonHidden);
                                if (answer != ui::mrOk) return;
                                const TFlattenedAreaItemsAndOptions* row = RowActionSelected(*this);
                                TIBF_File* file = application.CurrentFile();
                                TIBF_Area* area = addItemModeData.currentArea;
                                if (!row || !row->itemLink->areaItem || !area || !file || !measureEngine) return;
                                TIBF_AreaItem* item = row->itemLink->areaItem;
                                // The hash is copied before the item is removed, because the
                                // targets have to be found by it afterwards, when item must no
                                // longer be used.
                                const QString hash = item->AreaItemHashID();
                                // The check comes before the first change, so a refused removal
                                // leaves file and measures as they were. The menu is closed here
                                // too, as the normal path's timer call is not reached.
                                if (measureEngine->CheckForReadOnlyMeasures(hash)) {
                                    ui::Dialogs::ShowMessage(kRowActionReadOnlyAssociatedMeasure);
                                    deferredMenuCloseTimer->SetEnabled(true);
                                    return;
                                }
                                application.RemoveAreaItem(file, item);
                                // With the item gone, its targets in the transformations are
                                // removed as well, limited to the current area. Only then are the
                                // measures written and the anchor saved, so the saved state does
                                // not hold targets for an item that no longer exists.
                                measureEngine->RemoveOccurencesForHashInAllTransformations(
                                    hash, QStringList{CompareIDText(area)});
                                measureEngine->UpdateFile();
                                application.SaveAnchor();
                                RefreshItemsInArea();
                                FilterAreaList(view.edtAddAdrea->GetText());
                                RefillExistingSearchList();
                                deferredMenuCloseTimer->SetEnabled(true);
                            });
}

void TControllerListViewDisplay::DoAddItemsRemoveRecommendation() {
    ui::Dialogs::MessageDlg(kRowActionDeleteRecommendation, ui::MsgDlgType::Confirmation, ui::mbOKCancel, ui::mbCancel,
                            [this](ui::TModalResult answer) {
                                if (answer != ui::mrOk) return;
                                const TFlattenedAreaItemsAndOptions* row = RowActionSelected(*this);
                                if (!row) return;
                                // The row serves only to reach its link here. It is not used after
                                // this call, since the mode switch and refresh that follow may
                                // replace the rows.
                                RemoveFirstRecommendation(row->itemLink);
                                SetAddItemMode(TAddItemMode::aiModeAddExisting);
                                RefreshItemsInArea();
                                FilterAreaList(view.edtAddAdrea->GetText());
                                deferredMenuCloseTimer->SetEnabled(true);
                            });
}

void TControllerListViewDisplay::DoAddItemsRemoveAdded() {
    ui::Dialogs::MessageDlg(kRowActionDeleteItem, ui::MsgDlgType::Confirmation, ui::mbOKCancel, ui::mbCancel,
                            [this](ui::TModalResult answer) {
                                if (answer != ui::mrOk) return;
                                const TFlattenedAreaItemsAndOptions* row = RowActionSelected(*this);
                                if (!row || row->kind != RowKind::isAdded || !measureEngine) return;
                                const TRowActionOption option = RowActionOptionOf(*row);
                                // The read-only test needs both IDs. If either is empty there is
                                // no transformation to ask, and the row goes straight to removal.
                                if (!option.measureID.isEmpty() && !option.transformationID.isEmpty() &&
                                    RowActionFirstTargetReadOnly(*measureEngine, option))
                                    ui::Dialogs::ShowMessage(kRowActionReadOnlyMeasure);
                                else
                                    RemoveFirstRecommendation(row->itemLink);
                                // This part runs after a refusal too, so the mode, the list and
                                // the menu end up the same whether or not the item was removed.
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
    // RemoveOccurence fills this list with the transformations that depend on the one being
    // emptied. They are deleted only when it returns true; while targets remain in other areas,
    // both the transformation and its dependents stay.
    QStringList dependents;
    const auto deleteEmptiedMeasure = [&] {
        // The measure is looked up after the deletions, so its list of transformations is current.
        // If it held only the accessory and two dependents, all three are gone and the measure
        // goes too; with one unrelated transformation left, it stays.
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

namespace {

// An accessory's removal after "Do you want to delete this Item?": refused while the
// first target of its transformation is read-only.
void RowActionConfirmAccessoryRemoval(TControllerListViewDisplay& c, RowKind kind) {
    ui::Dialogs::MessageDlg(kRowActionDeleteItem, ui::MsgDlgType::Confirmation, ui::mbOKCancel, ui::mbCancel,
                            [&c, kind](ui::TModalResult answer) {
                                if (answer != ui::mrOk) return;
                                const TFlattenedAreaItemsAndOptions* row = RowActionSelected(c);
                                // The kind is captured when the question is asked and compared
                                // with the row selected when it is answered. A selection that has
                                // moved to another kind of row leads to no removal.
                                if (!row || row->kind != kind || !c.measureEngine) return;
                                const TRowActionOption option = RowActionOptionOf(*row);
                                // A transformation that is missing or has no targets does not
                                // count as read-only, so the removal is attempted. After a refusal
                                // the list is still refreshed and the menu closed.
                                if (RowActionFirstTargetReadOnly(*c.measureEngine, option))
                                    ui::Dialogs::ShowMessage(kRowActionReadOnlyItem);
                                else
                                    RowActionRemoveAccessory(*c.measureEngine, option, row->itemLink->areaID);
                                c.RefreshItemsInArea();
                                c.FilterAreaList(c.view.edtAddAdrea->GetText());
                                c.deferredMenuCloseTimer->SetEnabled(true);
                            });
}

}  // namespace

void TControllerListViewDisplay::DoAddItemsRemoveAssociated() {
    RowActionConfirmAccessoryRemoval(*this, RowKind::isAssociated);
}

void TControllerListViewDisplay::DoAddItemsRemoveAssociatedToExisting() {
    RowActionConfirmAccessoryRemoval(*this, RowKind::isAssociatedToExisting);
}

// ---- the list's height -----------------------------------------------------------------------------

void TControllerListViewDisplay::DoAreaItemsUpDownClick() {
    // The exact comparison works because the closed height is only ever set from this same
    // constant, and 280 has an exact float value. Any other height counts as open, so a click then
    // closes the list.
    if (view.layAddItemsAreaItems->Height() == kRowActionListHeight) {
        view.layAddItemsAreaItems->SetHeight(ExpandedAreaItemsHeight());
        // The caption is also the record of the open state: FitExpandedAreaItems compares it with
        // "Up". Changing or translating the text here alone would stop the list from following the
        // window's height.
        view.btnUpDown->SetText(QStringLiteral("Up"));
    } else {
        view.layAddItemsAreaItems->SetHeight(kRowActionListHeight);
        view.btnUpDown->SetText(QStringLiteral("Down"));
    }
    application.PresentationController().ResetControlMover();
}

float TControllerListViewDisplay::ExpandedAreaItemsHeight() const {
    // A tab 800 high with a search header of 50 gives 800 - (50 + 200) = 550. The toggle and the
    // resize both use this method, so an opened list has the same height by either route.
    return view.tcMode->Height() - (view.rectAddItemSearchCatalogHeader->Height() + 200);
}

void TControllerListViewDisplay::FitExpandedAreaItems() {
    // Opened out (the button then reads "Up"), the rows keep what the search header and 200
    // points leave of the tab as the window's height changes; at 280 they stay 280.
    if (view.btnUpDown->GetText() != QStringLiteral("Up")) return;
    // Only a list aligned to the top is given a height here; under any other alignment it is left
    // alone.
    if (view.layAddItemsAreaItems->Align() != ui::AlignLayout::Top) return;
    view.layAddItemsAreaItems->SetHeight(ExpandedAreaItemsHeight());
}
