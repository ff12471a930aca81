// The row actions of the add-items tab: the buttons of an area row (count, check box,
// "More..."), the counts' Done handlers, the row menus per row kind, and the stage
// entry of an item in files without transformations. The menus' entries are in
// AddItemsRowActionsMenus.cpp.
//
// A menu entry or pop-up handler works on the selected row of lvAddItemsInArea (the
// row is read again when a confirmation is answered) and does nothing without one.
// "Redraw the area" lists the area's rows again and refills the area drop-down;
// "redraw keeping the selection" lists the rows again with the same row selected.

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

using listview::TKOActionButtonInstanceData;
using listview::TKOListViewItem;
using RowActionNames = listview::TKOMultiDetailAppearanceNames;
using namespace addrowactions;
using RowItemState = JSONModel_AreaItemHistoryItemState;

namespace {

const QString kRowActionNoTarget =
    QStringLiteral("This recommendation has no target in this area, so it cannot be ticked here.");

// Null when there is no item or when its check box data is missing or of another type; callers
// need to test only for null.
TKOActionButtonInstanceData* RowActionCheckbox(TKOListViewItem* item) {
    return item ? dynamic_cast<TKOActionButtonInstanceData*>(item->GetData(RowActionNames::Checkbox).AsObject())
                : nullptr;
}

// The check box shows the glyph (a new instance, so the row draws it).
void RowActionSetCheckGlyph(TKOListViewItem* item, const QString& glyph) {
    // Every property except the foreground glyph is carried over from the present data. A property
    // added to the instance data must be copied here too, or it falls back to its default as soon
    // as a row is ticked.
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
    // One row per file type, with the check state as index into its states. For example,
    // InstallationDataNoTransformations with check state 1 gives hisInstalled, and with 2
    // hisInstallFailed.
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
    // Keeps the array index in range. On every false return the caller's state is left untouched.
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
        // A null result from FromString becomes a new, empty history that callers may fill and
        // store. Only an exception leads to the null that tells them to stop.
        if (auto history = JSONModel_AreaItemHistoryItems::FromString(item.History().ValueOrDefault())) return history;
        return std::make_unique<JSONModel_AreaItemHistoryItems>();
    } catch (const std::exception& e) {
        LogMessage(ltExcept, QStringLiteral("Add items: the history of item \"%1\" does not read: %2")
                                 .arg(item.Name(), rtl::MessageOf(e)));
        return nullptr;
    }
}

// A local time as the history keeps it: UTC, to the millisecond of its ISO 8601 text.
rtl::TDateTime RowActionHistoryTime(rtl::TDateTime local) {
    // The trip through the text drops whatever the text cannot hold, so a time set now equals the
    // same time read back from the stored history.
    return rtl::IsoToDateTime(rtl::DateTimeToIso(rtl::LocalToUtc(local)));
}

}  // namespace

// ---- the row's buttons ------------------------------------------------------------------------------

void TControllerListViewDisplay::DoAddItemsInAreaButtonClick(TKOListViewItem* item, const QString& objectName) {
    // Dispatches a tap by the name of the tapped button. The middle right button is handed on
    // before any check here; the others need a list item, the measures engine, a matching row and
    // the aiModeAddExisting mode. The list item's index is used directly as index into
    // flattenedAreaItemCollection, so list and collection must keep the same order and be refilled
    // together.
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

    // Opens the count dialog. The Done handler is chosen now by row kind, and each handler checks
    // through RowActionCountRow that the row still has a fitting kind when Done is tapped.
    if (objectName == RowActionNames::ButtonMiddleLeft) {
        if (_isExistingItemCountButtonHidden || IsInspectionFile || IsMonitorInspectionFile) return;
        int count = 0;
        std::function<void()> done;
        switch (row.kind) {
        case RowKind::isExisting:
        case RowKind::isExistingWithRecommendation:
            // A missing link or item counts as 0 here, which the dialog shows as 1 because of the
            // lower bound passed below.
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
        // The index is kept rather than a pointer to the row, since the rows may be rebuilt while
        // the dialog is open. It must be set before the dialog appears, because the Done handlers
        // look their row up by it.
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
        // The check box has two meanings. In the progress view, a row whose item has
        // recommendations ticks the recommendation's target in this area; otherwise, in the
        // installer count view, the tick goes into the item's own history.
        if (IsProgressView() && link && !link->optionalReplacements.empty()) {
            const TRowActionOption option = RowActionOptionOf(row);
            TransformationV1* transformation =
                measureEngine->GetTransformation(option.measureID, option.transformationID);
            // The target is matched by area, so a tick here changes the recommendation for this
            // area and leaves its targets in other areas alone.
            AreaTarget* target = nullptr;
            if (transformation && transformation->actionV1)
                for (AreaTarget* candidate : transformation->actionV1->targets)
                    if (candidate && candidate->areaCompareID == link->areaID) target = candidate;
            // Inspection files do not flip the glyph here. The popup receives the transformation
            // and its target, and DoInspectionStateClose takes over when it closes.
            if (IsInspectionFile || IsMonitorInspectionFile) {
                if (!target) return;
                auto popup = std::make_unique<TSubControllerInspectionState>();
                popup->dto->trans = transformation;
                popup->dto->target = target;
                popup->dto->isMonitorInspection = IsMonitorInspectionFile;
                popup->SetOnClose([this](rtl::TObject* sender) { DoInspectionStateClose(sender); });
                // The plain pointer is taken before the move, which empties the unique pointer.
                // The member must own the controller before Present, because the popup outlives
                // this method.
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
            // Both "U" and "%" count as ticked, so a tap on either clears the box and sets the
            // indicator to 0. An empty box becomes "U" with indicator 1 and the present time.
            // Clearing leaves the earlier installationDateTime in place.
            if (glyph == QLatin1String("U") || glyph == QLatin1String("%")) {
                RowActionSetCheckGlyph(item, QString());
                target->availableIndicator = 0;
            } else {
                RowActionSetCheckGlyph(item, QStringLiteral("U"));
                target->availableIndicator = 1;
                target->installationDateTime = rtl::DateTimeToIso(rtl::NowUtc());
            }
            application.MarkCurrentFileAsChanged();
            NoteFileChanged();
            // The times popup follows a tick and an untick alike. The target has already been
            // changed and the file marked by then, so the change does not depend on how the popup
            // is closed.
            if (UseInstallationTimeRecords) {
                auto popup = std::make_unique<TSubControllerInstallerTimes>();
                popup->dto->currentFile = file;
                popup->dto->currentAreaItem = link->areaItem;
                popup->dto->isTransformation = true;
                popup->dto->target = target;
                popup->dto->name = RowActionInstalledName(row);
                popup->dto->measureEngine = measureEngine.get();
                popup->SetOnClose([this](rtl::TObject* sender) { DoInstallerTimesClose(sender); });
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
            // The states run 0, 1, 0 in most files and 0, 1, 2, 0 in inspection files without
            // transformations. For example, an item stored as 1 goes to 2 with glyph "%" in such
            // an inspection file, but back to 0 with an empty box elsewhere. Any other stored
            // value, 2 included, returns to 0.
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
            // The time is passed as local time; SetAreaItemStageCheckState converts it to UTC
            // itself, so passing a UTC time here would shift it twice.
            SetAreaItemStageCheckState(link->areaItem, state, rtl::Now());
            application.MarkCurrentFileAsChanged();
            if (UseInstallationTimeRecords) {
                auto popup = std::make_unique<TSubControllerInstallerTimes>();
                popup->dto->currentFile = file;
                popup->dto->currentAreaItem = link->areaItem;
                popup->dto->measureEngine = measureEngine.get();
                popup->SetOnClose([this](rtl::TObject* sender) { DoInstallerTimesClose(sender); });
                TSubController* shown = popup.get();
                tempSubControllerUsesARC = std::move(popup);
                shown->Present(&view);
            }
        }
        return;
    }

    // From here on only the "More..." button is left. The menu is built afresh at each tap, so its
    // entries follow the present state of the row, the item and the file.
    if (objectName != RowActionNames::ButtonRight) return;
    const TIBF_File* file = application.CurrentFile();
    const TIBF_Program* program = file ? file->_Program() : nullptr;
    // Without a file or a program the schedule entries stay available; only a program that sets
    // the flag hides them.
    const bool hideSchedules = program && program->IsHideOperatingScheduleFunctionality().ValueOrDefault(false);
    // Turns a parameterless member function into a menu callback that ignores its sender. The
    // callbacks capture this controller and not the row, so each handler has to find the selected
    // row itself.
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
        // An entry without a handler names the row that the following entries belong to. A row
        // with a recommendation gets two such groups, one under row.name and one under "--> " and
        // the recommendation's name. Remove and Photos can therefore stand twice in one menu, with
        // different handlers: the first pair works on the existing item, the second on the
        // recommendation.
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
        // Offered only when the stored check state is 1, the state a tick in the installer count
        // view gives. In states 0 and 2 the entry is absent.
        if (IsInstallerCountView() && row.kind == RowKind::isExisting && existing &&
            GetAreaItemStageCheckState(existing) == 1)
            AddMoreMenuEntry(entries, false, schedule, QStringLiteral("Change Installation Time"),
                             on(&TControllerListViewDisplay::DoChangeInstallationTime));
        if (IsFlatFile && existing && !existing->AdditionalNote().ValueOrDefault().isEmpty())
            AddMoreMenuEntry(entries, false, info, QStringLiteral("Original Item Info"),
                             on(&TControllerListViewDisplay::DoAddItemsOriginalItemInfo));
        // Asks the item itself whether it is a control, while the rows without an existing item
        // further down are judged by their class identifier.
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
        // The starting values suit an associated row, and the branches below replace what differs.
        // A null changeSchedule means the row kind has no schedule entry, which is how added rows
        // go without one.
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
            // Rows associated to an existing item get no controlled items entry, even when their
            // class is a control.
            controlled = false;
        }
        AddMoreMenuEntry(entries, true, QStringLiteral("c"), item->Text(), nullptr);
        if (!_isMenuItemRecommendedInfoHidden)
            AddMoreMenuEntry(entries, false, info, QStringLiteral("Recommended Info"), on(recommendedInfo));
        // Three conditions must hold: the row kind has a handler, the screen does not hide the
        // entry, and the program does not hide schedules altogether.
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
    // Examples of the result: "12" gives 12, while "0", "-3", an empty text, "abc" and a number
    // too large for an int all give 1. The buttons are disabled first, before the slower work of
    // the Done handlers starts.
    dialog.btnDone->SetEnabled(false);
    dialog.btnEdit->SetEnabled(false);
    bool numeric = false;
    const int count = dialog.edtCount->GetText().trimmed().toInt(&numeric);
    return numeric ? std::max(count, 1) : 1;
}

// The row of the open count dialog, null when the rows changed under it.
const TFlattenedAreaItemsAndOptions* RowActionCountRow(const TAddItemModeData& data, int index, RowKind kind) {
    // The two existing kinds count as the same here, so a caller asking for isExisting also gets a
    // row with a recommendation. Every other kind must match exactly. A row that is returned has
    // an itemLink, so callers use it without a further test, though its areaItem may still be
    // null.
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
    // Only counts that ran in step with the old one follow. For example, when an item goes from 4
    // to 6, an option with count 4 becomes 6, while an accessory with count 2 keeps 2 because it
    // was set on its own. Accessories are checked even when their option does not follow.
    for (const auto& option : link.optionalReplacements) {
        if (!option) continue;
        if (option->count == oldCount)
            engine.UpdateSpecificItemAreaTargetCount(option->transformationID, option->responsibleMeasureID,
                                                     link.areaID, newCount);
        for (const auto& associated : option->associatedItems)
            if (associated && associated->count == oldCount)
                engine.UpdateSpecificItemAreaTargetCount(associated->transformationID, associated->responsibleMeasureID,
                                                         link.areaID, newCount);
    }
}

}  // namespace

// Handles existing items with and without a recommendation. The count goes to the item itself
// first, then to the history, and then to the recommendations that had the same count.
void TControllerListViewDisplay::DoExistingItemCountDone() {
    if (!itemCountDialog || !itemCountDialog->CountWritten()) return;
    const int newCount = RowActionTypedCount(*itemCountDialog);
    const TFlattenedAreaItemsAndOptions* row =
        RowActionCountRow(addItemModeData, addItemsCountRow, RowKind::isExisting);
    if (row && row->itemLink->areaItem && measureEngine) {
        TIBF_AreaItem* item = row->itemLink->areaItem;
        // Raised to at least 1 to match what the dialog showed: a stored 0 appears as 1, and
        // confirming that 1 is not treated as a change.
        const int oldCount = std::max(item->ItemCount().ValueOrDefault(0), 1);
        // Written even when the count did not change, so a stored 0 becomes 1 once the dialog is
        // confirmed.
        item->SetItemCount(newCount);
        // The history entry and the recommendations are touched only on a real change. The old
        // count is read before SetItemCount because RowActionFollowCount needs it to find the
        // counts that follow.
        if (newCount != oldCount) {
            application.UpdateAreaItemHistoryPropertyChanges(item);
            NoteItemHistoryWritten(item);
            RowActionFollowCount(*measureEngine, *row->itemLink, oldCount, newCount);
        }
    }
    // Runs even when the row was not found or nothing changed, since this call is also what closes
    // the dialog.
    RedrawAfterCountDone();
}

// An added row has no existing item to write to, so the count goes to the engine alone. It passes
// through RowActionFollowCount, so accessories with the same count change along with the added
// item.
void TControllerListViewDisplay::DoAddedItemCountDone() {
    if (!itemCountDialog || !itemCountDialog->CountWritten()) return;
    const int newCount = RowActionTypedCount(*itemCountDialog);
    const TFlattenedAreaItemsAndOptions* row = RowActionCountRow(addItemModeData, addItemsCountRow, RowKind::isAdded);
    if (row && measureEngine) {
        const int oldCount = std::max(RowActionOptionOf(*row).count, 1);
        if (newCount != oldCount) RowActionFollowCount(*measureEngine, *row->itemLink, oldCount, newCount);
    }
    RedrawAfterCountDone();
}

// Unlike an added row, an accessory changes alone: the engine gets its own transformation and
// measure for this area, and the main option and its other accessories keep their counts.
void TControllerListViewDisplay::DoAssociatedItemCountDone() {
    if (!itemCountDialog || !itemCountDialog->CountWritten()) return;
    const int newCount = RowActionTypedCount(*itemCountDialog);
    const TFlattenedAreaItemsAndOptions* row =
        RowActionCountRow(addItemModeData, addItemsCountRow, RowKind::isAssociated);
    if (row && measureEngine) {
        const TRowActionOption option = RowActionOptionOf(*row);
        // Nothing is sent to the engine when the row's option cannot be found or the count stays
        // the same. A stored 0 compares as 1 here, as the dialog showed it.
        if (option.found && newCount != std::max(option.count, 1))
            measureEngine->UpdateSpecificItemAreaTargetCount(option.transformationID, option.measureID,
                                                             row->itemLink->areaID, newCount);
    }
    RedrawAfterCountDone();
}

// Works as DoAssociatedItemCountDone does, but accepts only rows of kind isAssociatedToExisting,
// so a row of another kind now at that index is left alone.
void TControllerListViewDisplay::DoAssociatedToExistingCountDone() {
    if (!itemCountDialog || !itemCountDialog->CountWritten()) return;
    const int newCount = RowActionTypedCount(*itemCountDialog);
    const TFlattenedAreaItemsAndOptions* row =
        RowActionCountRow(addItemModeData, addItemsCountRow, RowKind::isAssociatedToExisting);
    if (row && measureEngine) {
        const TRowActionOption option = RowActionOptionOf(*row);
        if (option.found && newCount != std::max(option.count, 1))
            measureEngine->UpdateSpecificItemAreaTargetCount(option.transformationID, option.measureID,
                                                             row->itemLink->areaID, newCount);
    }
    RedrawAfterCountDone();
}

// The last step of the four count handlers. It lists the area's rows again, so a row pointer
// obtained earlier must not be used after this call. The dialog closes last and deferred, because
// this code is running inside the dialog's own Done callback.
void TControllerListViewDisplay::RedrawAfterCountDone() {
    RefreshItemsInArea();
    FilterAreaList(view.edtAddAdrea->GetText());
    RefillExistingSearchList();
    CloseItemCountDialogDeferred();
}

// ---- the stage entry of an item ----------------------------------------------------------------------

void TControllerListViewDisplay::SetAreaItemStageCheckState(TIBF_AreaItem* item, int state, rtl::TDateTime when) {
    // Reads the whole history, changes the entry of the file's last stage and writes the whole
    // text back. When the history does not read, the method stops before SetHistory and the stored
    // text stays as it was.
    if (!item) return;
    std::unique_ptr<JSONModel_AreaItemHistoryItems> history = RowActionReadHistory(*item);
    if (!history) return;
    // Creates the stage when the history has none for this id, so the first tick in a new stage
    // needs no preparation.
    JSONModel_AreaItemHistoryStage* stage = history->GetEnsuredStage(application.GetLastFileStageID());
    stage->lastChanged = RowActionHistoryTime(when);
    const TIBF_File* file = application.CurrentFile();
    RowItemState mapped{};
    // A file type or check state without a mapping leaves the stage's state alone, but the time
    // set above is still stored.
    if (file && RowActionStageState(file->FileType(), state, mapped)) stage->state = mapped;
    item->SetHistory(JSONModel_AreaItemHistoryItems::ToString(history.get()));
    // Called after SetHistory, so whatever it triggers finds the new text in the item.
    NoteItemHistoryWritten(item);
}

// Moves only the time of the stage entry and keeps its state, so correcting an installation time
// does not change the tick. Expects local time, as SetAreaItemStageCheckState does.
void TControllerListViewDisplay::SetAreaItemStageDate(TIBF_AreaItem* item, rtl::TDateTime when) {
    if (!item) return;
    std::unique_ptr<JSONModel_AreaItemHistoryItems> history = RowActionReadHistory(*item);
    if (!history) return;
    history->GetEnsuredStage(application.GetLastFileStageID())->lastChanged = RowActionHistoryTime(when);
    item->SetHistory(JSONModel_AreaItemHistoryItems::ToString(history.get()));
    NoteItemHistoryWritten(item);
}

// Gives the stage's time in local time, the counterpart of SetAreaItemStageDate. The result is 0
// for a null item, for a history that does not read and for a stage without a date, so callers
// must treat 0 as no date.
rtl::TDateTime TControllerListViewDisplay::GetAreaItemStageDate(const TIBF_AreaItem* item) const {
    if (!item) return 0;
    const std::unique_ptr<JSONModel_AreaItemHistoryItems> history = RowActionReadHistory(*item);
    if (!history) return 0;
    // GetEnsuredStage may add a stage, but only to this parsed copy, which is dropped on return.
    // Nothing is written back, so asking for the date does not change the item.
    const rtl::TDateTime utc = history->GetEnsuredStage(application.GetLastFileStageID())->lastChanged;
    return utc == 0 ? 0 : rtl::UtcToLocal(utc);  // no date stays no date
}
