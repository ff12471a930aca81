/*
 * Builds the pop-up's frame in code, shows one recommended item on generated editors and works out
 * on Done what to hand back. FillView reads the item from the DTO and takes snapshots of its text,
 * costs and notes; Done compares the live objects with these snapshots, so they must be taken in a
 * fixed order around the open hook. The DTO is the only channel to the opener: it is filled before
 * the pop-up is presented and read in the close callback. The functions at the end hook the pop-up
 * into the item list's controller, which holds it while it is open.
 */
#include "screens/items/RecommendedInfoPopup.h"

#include "app/ApplicationObject.h"
#include "app/ScreenRegistry.h"
#include "app/StyledButtons.h"
#include "casefile/FileStates.h"
#include "documents/DynamicUIConfiguration.h"
#include "documents/LocalNotesStore.h"
#include "documents/MeasuresAndProposals.h"
#include "engine/expression/ItemHooks.h"
#include "engine/proposal/MeasuresEngine.h"
#include "model/ApplicationServices.h"
#include "model/FileInfo.h"
#include "model/ProjectFile.h"
#include "model/Settings.h"
#include "model/objectgraph/AreaItemTransport.h"
#include "model/programlibrary/ValueLists.h"
#include "platform/log/Log.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ScrollBox.h"
#include "platform/ui/TextControl.h"
#include "screens/frames/FrameParts.h"
#include "screens/items/DefaultViewController.h"
#include "screens/items/ExitChecklistPopup.h"
#include "screens/items/Expander.h"
#include "screens/items/ItemListController.h"
#include "screens/items/ItemListView.h"
#include "screens/items/ItemNotes.h"

// ---- the frame --------------------------------------------------------------------------------------

TSubViewFrmRecommendedInfo::TSubViewFrmRecommendedInfo(ui::Component* owner) : TSubViewFrame(owner) {
    SetStrokeKind(ui::BrushKind::Solid);
    SetStrokeColor(0xFFFFFFFF);

    // Of the strip's 70 units the explanation at the bottom takes 20, which leaves the title 50
    // for its two lines.
    auto* titleStrip = new ui::Layout(this);
    titleStrip->SetName(QStringLiteral("layTitle"));
    titleStrip->SetAlign(ui::AlignLayout::Top);
    titleStrip->SetHeight(70);
    titleStrip->SetParent(this);
    lblTitle = frames::AddLabel(this, titleStrip, QStringLiteral("lblTitle"), ui::AlignLayout::Client, 16, 0xFF000000);
    lblTitle->SetFontFamily(QStringLiteral("Arial"));
    lblTitle->SetFontStyle(ui::FontBold);
    lblTitle->SetTextAlign(ui::TextAlign::Center);
    lblTitle->SetWordWrap(true);
    lblExplanation =
        frames::AddLabel(this, titleStrip, QStringLiteral("lblExplanation"), ui::AlignLayout::Bottom, 14, 0xFF222222);
    lblExplanation->SetHeight(20);
    lblExplanation->SetTextAlign(ui::TextAlign::Center);

    // The bottom bar first, so that the scroll box fills what is left.
    auto* bottomBar = new ui::Layout(this);
    bottomBar->SetName(QStringLiteral("layBottom"));
    bottomBar->SetAlign(ui::AlignLayout::Bottom);
    bottomBar->SetHeight(60);
    bottomBar->SetParent(this);
    btnDone = frames::AddButton(this, bottomBar, QStringLiteral("btnDone"), ui::AlignLayout::Right,
                                QStringLiteral("Done"), 16);
    btnDone->SetSize(64, 40);
    btnDone->SetMargins(ui::Bounds(0, 10, 15, 10));
    btnDone->SetBackgroundColor(0xFFCCCCCC);
    btnDone->SetShowFill(true);
    btnDone->SetFontColor(0xFF000000);

    Layout2 = new ui::Layout(this);
    Layout2->SetName(QStringLiteral("Layout2"));
    Layout2->SetAlign(ui::AlignLayout::Top);
    Layout2->SetHeight(50);
    // The start positions keep the top-aligned rows in order: 70 is the height of the title strip,
    // and the notes panel's 120 is that 70 plus this row's 50. Changing one height means changing
    // the positions below it.
    Layout2->SetPosition(ui::PointF(0, 70));
    Layout2->SetParent(this);
    auto* searchGlyph =
        frames::AddLabel(this, Layout2, QStringLiteral("lblInventoryGlyph"), ui::AlignLayout::Left, 24, 0xFF333333,
                         QStringLiteral("u"));
    searchGlyph->SetFontFamily(QStringLiteral("TAVO"));
    searchGlyph->SetWidth(40);
    searchGlyph->SetTextAlign(ui::TextAlign::Center);
    cbInventory = new ui::ComboBox(this);
    cbInventory->SetName(QStringLiteral("cbInventory"));
    cbInventory->SetAlign(ui::AlignLayout::Client);
    cbInventory->SetMargins(ui::Bounds(0, 8, 15, 8));
    cbInventory->SetParent(Layout2);

    layNotes = new TItemNotesPanel(this, this, TItemNotesKind::RecommendedInfo);
    layNotes->SetPosition(ui::PointF(0, 120));
    layNotes->SetParent(this);

    VertScrollBox1 = new ui::VertScrollBox(this);
    VertScrollBox1->SetName(QStringLiteral("VertScrollBox1"));
    VertScrollBox1->SetAlign(ui::AlignLayout::Client);
    VertScrollBox1->SetParent(this);
    layoutGeneratedContent = new ui::Layout(this);
    layoutGeneratedContent->SetName(QStringLiteral("layoutGeneratedContent"));
    layoutGeneratedContent->SetAlign(ui::AlignLayout::Top);
    layoutGeneratedContent->SetParent(VertScrollBox1);

    // The saved notes lie over everything else.
    layNotes->rectSavedNotes->BringToFront();
}

// ---- the pop-up -------------------------------------------------------------------------------------

namespace {

// Enables or disables what the user could change in the generated groups, leaving
// the group headers (folding) usable.
void SetGeneratedEditorsEnabled(ui::Control& layout, bool enabled) {
    for (ui::Control* child : layout.Controls()) {
        // A group is not disabled as a whole, because that would also disable its header and a
        // locked item could no longer be unfolded and read. Its check box is optional; a child
        // that is no group has no header to spare and is disabled entirely.
        if (auto* expander = dynamic_cast<TKelvaneExpander*>(child)) {
            expander->Content()->SetEnabled(enabled);
            if (expander->Check()) expander->Check()->SetEnabled(enabled);
        } else {
            child->SetEnabled(enabled);
        }
    }
}

// Reaches only the direct children of the layout; groups nested inside a group keep their own
// state.
void CollapseGeneratedGroups(ui::Control& layout) {
    for (ui::Control* child : layout.Controls())
        if (auto* expander = dynamic_cast<TKelvaneExpander*>(child)) expander->SetIsExpanded(false);
}

// A missing file state or a configuration that cannot be read counts as the switch being off. The
// pop-up then still opens, and a generic item gets its explanation.
bool AreaNameSwitchSet(const TKOFileState* state) {
    if (!state) return false;
    try {
        return JSONDynamicUIConfiguration::FromJSONString(state->DynamicUIConfiguration().ValueOrDefault(QString()))
            ->isAddAreaNameToAreaItemNameDisabled;
    } catch (const std::exception& e) {
        LogMessage(ltExcept, QStringLiteral("Recommended info: the dynamic UI configuration cannot be read: %1")
                                 .arg(rtl::MessageOf(e)));
        return false;
    }
}

}  // namespace

TSubControllerRecommendedInfo::TSubControllerRecommendedInfo() : TSubController(kSizeFactor, TOverlayTap::Done) {}

TSubControllerRecommendedInfo::~TSubControllerRecommendedInfo() {
    // The editors and the notes section let go of the item and the frame first (the
    // frame may have gone with its host already).
    if (generatedViewController && view) generatedViewController->FreeView();
    // Reset by hand because members are destroyed in reverse order of declaration: shownItem is
    // declared after this controller and would otherwise be freed first, while the controller
    // still had the pointer given to it in SetBusinessObject.
    generatedViewController.reset();
    itemNotes.reset();
    TemporaryValueListOverrides().Clear();
}

TSubViewFrame* TSubControllerRecommendedInfo::CreateView(ui::Component* owner) {
    return new TSubViewFrmRecommendedInfo(owner);
}

// Looked up afresh by its two IDs on each call instead of being kept, so no pointer into the
// engine is held while the pop-up is open. The result can be null, and callers check it before
// they use its action.
TransformationV1* TSubControllerRecommendedInfo::Transformation() const {
    if (!dto.measureEngine) return nullptr;
    return dto.measureEngine->GetTransformation(dto.measureID, dto.tranformationID);
}

// Only the first target decides: with a first target that is editable and a second that is
// read-only the result is false. A null at any step of the chain also gives false.
bool TSubControllerRecommendedInfo::FirstTargetReadOnly() const {
    const TransformationV1* transformation = Transformation();
    const TransformationActionV1* action = transformation ? transformation->actionV1.get() : nullptr;
    const AreaTarget* first = action && !action->targets.IsEmpty() ? action->targets.First() : nullptr;
    return first && first->isReadOnly;
}

void TSubControllerRecommendedInfo::RemoveFromHost() {
    // The notes section and the editors work on controls inside the frame, so they go before the
    // overlay that takes the frame with it.
    itemNotes.reset();
    if (generatedViewController) generatedViewController->FreeView();
    generatedViewController.reset();
    if (!background) return;
    // A local copy, because deleting the overlay notifies this pop-up, and the member must not be
    // relied on after that.
    ui::Rectangle* overlay = background;
    overlay->SetParent(nullptr);
    delete overlay;  // the frame with it; the overlay tells this pop-up it went
}

// The order of steps carries the later comparison in Done: hash, text and costs are taken before
// the open hook, the costs a second time after it, and the editors are generated last from the
// item as the hook left it. Moving the hook ahead of the first snapshot would hide its changes,
// and they would not be handed back.
void TSubControllerRecommendedInfo::FillView() {
    TSubViewFrmRecommendedInfo& frame = *Frame();
    IApplicationServices* application = Application();
    TIBF_File* file = application ? application->CurrentFile() : nullptr;
    const TKOFileState* fileState = GetFileState(file);
    dto.isHashChanged = false;
    // Cleared at the start of each showing and again in the destructor, so that overrides do not
    // carry over from one item to the next.
    TemporaryValueListOverrides().Clear();
    frame.btnDone->OnClick = [this](rtl::TObject*) { Done(); };

    try {
        shownItem = TDeSerializeStringToAreaItem::DeSerializeStringToAreaItem(dto.jsonString);
    } catch (const std::exception& e) {
        LogMessage(ltExcept, QStringLiteral("Recommended info: the recommended item cannot be read: %1")
                                 .arg(rtl::MessageOf(e)));
        shownItem.reset();
    }
    // On this path generatedViewController and notes stay null and no hook runs; Done, the
    // destructor and RemoveFromHost all allow for that.
    if (!shownItem) {
        frame.lblTitle->SetText(QStringLiteral("Recommended Info"));
        frame.lblExplanation->SetText(QString::fromLatin1(kNoItemMessage));
        frame.lblExplanation->SetFontColor(kGenericColor);
        itemNotes = std::make_unique<TItemNotes>(*frame.layNotes, TItemNotesKind::RecommendedInfo);
        itemNotes->Bind({nullptr, QString(), {}, false});
        return;
    }

    generatedViewController = std::make_unique<TDefaultViewController>(dto.doNotEvaluateExpressions,
                                                                       frame.layNotes->rectNote);
    // Showing the item is no change to the file: its hash is brought up to date as
    // part of reading it.
    if (application) {
        // The guard ends with this block, so the open hook below already runs outside the
        // suppression.
        ChangeTrackingSuppression reading(TChangeTrackingReason::Deserializing);
        application->UpdateHash(shownItem.get(), true, false);
    }
    // Taken before the open hook, so a change made by the hook alone can also set isHashChanged in
    // Done.
    oldHash = shownItem->AreaItemHashID();
    // The item as it came: what the program's open hook writes into it is a change,
    // handed back like the user's.
    readText = SerializeToBase64(shownItem.get());
    readCosts = CostsOf(*shownItem);
    frame.lblTitle->SetText(QString::fromLatin1(kTitleFormat).arg(shownItem->Name()));

    TransformationV1* transformation = Transformation();
    // Runs even when doNotEvaluateExpressions is set; that flag holds back the close hook and is
    // passed on to the editors. The transformation may be null here.
    ItemHooks().HandleOnItemInfoOpen(file, nullptr, shownItem.get(), dto.existingItem, transformation, dto.measureID);
    // Where these differ from readCosts, the open hook wrote the cost. With 10 read and 12 shown,
    // Done writes the cost into the action even if the editors are locked.
    shownCosts = CostsOf(*shownItem);

    try {
        ShowEditors();
    } catch (const std::exception& e) {
        // The new error is built before the clean-up and thrown after it, so the opener receives
        // the generator's message once the host is free of the overlay.
        const rtl::Exception error(QStringLiteral("Exception in CreateView: ") + rtl::MessageOf(e));
        RemoveFromHost();
        throw error;
    }

    // An unset flag counts as specific, the same reading ShowEditors uses for the lock, so text
    // and lock agree on it.
    const bool mustBeChanged = shownItem->MustBeChanged().ValueOrDefault(false);
    if (mustBeChanged) {
        frame.lblExplanation->SetText(AreaNameSwitchSet(fileState) ? QString()
                                                                   : QString::fromLatin1(kGenericExplanation));
        frame.lblExplanation->SetFontColor(kGenericColor);
    } else {
        frame.lblExplanation->SetText(QString::fromLatin1(kSpecificExplanation));
        frame.lblExplanation->SetFontColor(kSpecificColor);
    }
    BindNotes();
    // Serialized after binding and with the same time that Done passes. A plain-text note that
    // changes its form merely by being read and written therefore looks the same on both sides and
    // does not count as a change.
    shownNotes = notes ? notes->ToJSONString(earlierNotesTime) : QString();
}

// The costs stay nullable so that the comparisons work on what the item really holds; an unset
// cost becomes 0 only when Done writes it into the action.
TSubControllerRecommendedInfo::TCosts TSubControllerRecommendedInfo::CostsOf(const TIBF_AreaItem& item) {
    return {item.LaborCost(), item.MaterialCost(), item.MaintenanceCostPerYear()};
}

void TSubControllerRecommendedInfo::ShowEditors() {
    TSubViewFrmRecommendedInfo& frame = *Frame();
    IApplicationServices* application = Application();
    TIBF_File* file = application ? application->CurrentFile() : nullptr;
    TransformationV1* transformation = Transformation();
    generatedViewController->SetBusinessObject(shownItem.get(), true, dto.existingItem, transformation, dto.measureID);

    // Editable only for a generic item of a file that is not done, whose first area
    // target (when there is one) is not read-only.
    const bool fileReadOnly = file && IsFileMarkedAsDone(file);
    // Having no current file does not lock anything: a generic item without file and without
    // transformation is editable. The result is kept because Done needs it to decide whether a
    // changed cost may be written.
    editorsEnabled = !fileReadOnly && shownItem->MustBeChanged().ValueOrDefault(false) && !FirstTargetReadOnly();

    ui::Layout& layout = *frame.layoutGeneratedContent;
    layout.BeginUpdate();
    try {
        // The item must have been set before this call, and folding and locking must follow it,
        // since the groups they walk through exist only afterwards.
        generatedViewController->CreateView(&layout, frame.cbInventory, false, true);
        CollapseGeneratedGroups(layout);
        SetGeneratedEditorsEnabled(layout, editorsEnabled);
    } catch (...) {
        // BeginUpdate needs its EndUpdate on the failing path too; FillView takes the frame down
        // only after the error has passed through here.
        layout.EndUpdate();
        throw;
    }
    layout.EndUpdate();
}

void TSubControllerRecommendedInfo::BindNotes() {
    TSubViewFrmRecommendedInfo& frame = *Frame();
    notes.reset();
    // A note kept as plain text is written, when the notes change, at the file's
    // modification date as it was when the pop-up opened: the latest it can be from.
    const IApplicationServices* application = Application();
    const TIBF_File* file = application ? application->CurrentFile() : nullptr;
    // Without a file the time is 0. The value is fixed now because the file's modification date
    // may move on while the pop-up is open, and both serializations must use the same one.
    earlierNotesTime = file ? file->LastModifiedDate() : 0;
    if (dto.isFlattened) {
        // The original item's note: nobody known wrote it.
        notes = std::make_unique<JSONNotes>();
        if (JSONNote* original = notes->AddNote(QStringLiteral("Original Note: ") + dto.originalNote)) {
            // Author and date are cleared after AddNote, so the note carries none whatever AddNote
            // filled in.
            original->userID.clear();
            original->userName.clear();
            original->lastChangedDateTime = 0;
        }
    } else {
        try {
            notes = JSONNotes::FromJSONString(dto.note);
        } catch (const std::exception& e) {
            // Kept as it is: the opener gets its text back unchanged.
            LogMessage(ltExcept, QStringLiteral("Recommended info: the notes of the recommendation cannot be read, "
                                                "they are left as stored: %1")
                                     .arg(rtl::MessageOf(e)));
        }
    }
    // When the notes could not be read, no store is made and the section is bound to null.
    // Otherwise the store works on this very object, which Done serializes, so notes must stay
    // alive as long as the section does; the declaration order of the three members sees to that
    // on destruction.
    if (notes) notesStore = std::make_unique<TRecommendationNotesStore>(*notes);
    itemNotes = std::make_unique<TItemNotes>(*frame.layNotes, TItemNotesKind::RecommendedInfo);
    itemNotes->Bind({notesStore.get(), shownItem->ClassIdentifier(), {}, notes != nullptr});
}

void TSubControllerRecommendedInfo::Done() {
    // The button and a tap on the overlay both end here, so a second call must do nothing;
    // otherwise the hooks and the close callback would run twice.
    if (closed || !view) return;
    closed = true;
    TSubViewFrmRecommendedInfo& frame = *Frame();
    DisableForClosing({frame.btnDone});
    frame.btnDone->OnClick = nullptr;
    if (background) background->OnClick = nullptr;

    if (!shownItem) {
        // Nothing was shown: nothing goes back.
        dto.jsonString.clear();
        if (itemNotes) itemNotes->Release();
        Close();
        return;
    }

    IApplicationServices* application = Application();
    TIBF_File* file = application ? application->CurrentFile() : nullptr;
    // If the controller has no area item to give, the item part is skipped and jsonString keeps
    // its incoming text, while the notes below are still handled.
    auto* item = dynamic_cast<TIBF_AreaItem*>(generatedViewController ? generatedViewController->GetBO() : nullptr);
    bool changed = false;
    if (item) {
        TransformationV1* transformation = Transformation();
        // Runs before the text comparison, so what the close hook writes into the item counts as a
        // change and is handed back too.
        if (!dto.doNotEvaluateExpressions)
            ItemHooks().HandleOnItemInfoClose(file, nullptr, item, dto.existingItem, transformation, dto.measureID);
        // A look (nothing changed, by the user or the open hook) hands the item back
        // as it came and marks nothing.
        if (SerializeToBase64(item) != readText) {
            changed = true;
            // Must come before the serialization and the comparison with oldHash, so that both see
            // the hash of the edited item.
            if (application) application->UpdateHash(item, true, false);
            dto.jsonString = SerializeToBase64(item);
            // A cost goes into the action when the open hook wrote it or the user
            // changed it in enabled editors, so that item and measure agree; the
            // others stay as the measure has them.
            const TCosts costs = CostsOf(*item);
            if (!dto.isFlattened && transformation && transformation->actionV1) {
                TransformationActionV1& action = *transformation->actionV1;
                const auto write = [&](double& into, const rtl::Nullable<double>& value,
                                       const rtl::Nullable<double>& read, const rtl::Nullable<double>& shown) {
                    // Writes the current value, not the shown one: read 10, set to 12 by the open
                    // hook and then edited to 14 gives 14. With 10 read and shown, an edit to 15
                    // is written only if the editors were enabled. If the close hook alone makes
                    // it 15 on locked editors, the action keeps its cost although the item's text
                    // goes back changed.
                    if (read != shown || (editorsEnabled && value != shown)) into = value.ValueOrDefault(0);
                };
                write(action.unitInstallationCost, costs.labor, readCosts.labor, shownCosts.labor);
                write(action.unitItemCost, costs.material, readCosts.material, shownCosts.material);
                write(action.unitMaintenanceItemCost, costs.maintenance, readCosts.maintenance,
                      shownCosts.maintenance);
            }
            // Reached only when the text changed; after a look the false set in FillView stands.
            dto.isHashChanged = oldHash != item->AreaItemHashID();
        }
    }
    // The editors go before the opener is called back. The item itself stays in shownItem until
    // the pop-up is destroyed.
    if (generatedViewController) generatedViewController->FreeView();
    generatedViewController.reset();
    if (!dto.isFlattened && notes) {
        const QString noteText = notes->ToJSONString(earlierNotesTime);
        // Flattened notes never get here, so for them dto.note stays as the opener passed it.
        if (noteText != shownNotes) {
            changed = true;
            dto.note = noteText;
        }
    }
    if (changed && application) application->MarkCurrentFileAsChanged();
    if (itemNotes) {
        // Stored on each Done with a readable item, whether or not the item or its notes changed,
        // and without affecting the file's changed mark set above.
        itemNotes->StoreSavedNotes();
        itemNotes->Release();
    }
    // Comes last because the close callback reads the DTO, so all results must be in place by now.
    Close();
}

// ---- the presenter of the item list -----------------------------------------------------------------

void InstallRecommendedInfoPresenter(TControllerListViewDisplay& controller, TListViewDisplay& frame) {
    // The lambda lives in the controller and refers to it and to the frame, so both must outlast
    // every request.
    controller.recommendedInfoPresenter =
        [&controller, &frame](const TSubControllerRecommendedInfoDTO& request,
                              std::function<void(const TSubControllerRecommendedInfoDTO&)> onClosed) {
            auto popup = std::make_unique<TSubControllerRecommendedInfo>();
            TSubControllerRecommendedInfo* raw = popup.get();
            raw->dto = request;
            // Ownership moves to the controller below, hence the raw pointer. The results are
            // delivered before the release, and the release is deferred because this callback
            // still runs inside the pop-up's own Done. The comparison avoids releasing another
            // pop-up that onClosed may have put in the same place.
            raw->SetOnClose([&controller, raw, onClosed](rtl::TObject*) {
                if (onClosed) onClosed(raw->dto);
                if (controller.tempSubControllerUsesARC.get() == raw) controller.ReleasePopupDeferred();
            });
            controller.tempSubControllerUsesARC = std::move(popup);
            try {
                raw->Present(&frame);
            } catch (const std::exception& e) {
                LogMessage(ltExcept, QStringLiteral("Recommended info: %1").arg(rtl::MessageOf(e)));
                ui::Dialogs::MessageDlg(rtl::MessageOf(e), ui::MsgDlgType::Error, ui::mbOK, ui::mbOK);
                // onClosed is not called when presenting fails, so the requester writes nothing.
                if (controller.tempSubControllerUsesARC.get() == raw) controller.ReleasePopupDeferred();
            }
        };
}

// A recommendation just added in the add-items tab opens the recommended info of its
// new item; what Done returns goes into the recommendation's action, the measures are
// written into the file and the file is saved, and the area's rows are listed again.
void InstallAddedRecommendationPresenter(TControllerListViewDisplay& controller) {
    controller.recommendedInfoRequestPresenter = [&controller](const TAutomationDataRecommended& request) {
        // Checked when a request arrives, not on installation, so the two presenters can be
        // installed in either order.
        if (!controller.recommendedInfoPresenter) return;
        TSubControllerRecommendedInfoDTO dto;
        dto.jsonString = request.jsonString;
        dto.measureEngine = controller.measureEngine.get();
        dto.measureID = request.measureID;
        dto.tranformationID = request.tranformationID;
        dto.note = request.note;
        dto.existingItem = request.existingItem;
        // The engine and the transformation are looked up again on closing instead of being
        // captured, since either may be gone by then. A look also passes through here: its
        // jsonString is the unchanged, non-empty text, so the file is still saved and the rows are
        // listed again.
        controller.recommendedInfoPresenter(dto, [&controller](const TSubControllerRecommendedInfoDTO& result) {
            if (result.jsonString.isEmpty() || !controller.measureEngine) return;
            TransformationV1* transformation =
                controller.measureEngine->GetTransformation(result.measureID, result.tranformationID);
            if (!transformation || !transformation->actionV1) return;
            transformation->actionV1->jsonObject = result.jsonString;
            transformation->actionV1->note = result.note;
            // The action must hold the new item and note first, as this writes the measures into
            // the file that the next call saves.
            controller.measureEngine->UpdateFile();
            controller.application.SaveAnchor();
            controller.RefreshItemsInArea();
        });
    };
}

// The exit checklist opens the recommended info over itself and reads the edited
// item and notes back when it has closed.
void InstallChecklistRecommendedInfoMakers(TControllerListViewDisplay& controller) {
    controller.checklistPopupMakers.recommendedInfo =
        [&controller](const TExitChecklistRecommendedInfoRequest& request) -> std::unique_ptr<TSubController> {
        // Returned without being presented and not placed in the controller's own holder: the
        // caller owns it. The existing item is left null, so the hooks get none.
        auto popup = std::make_unique<TSubControllerRecommendedInfo>();
        popup->dto.measureEngine = controller.measureEngine.get();
        popup->dto.measureID = request.measureID;
        popup->dto.tranformationID = request.tranformationID;
        popup->dto.isFlattened = request.isFlattened;
        popup->dto.jsonString = request.jsonString;
        popup->dto.note = request.note;
        popup->dto.doNotEvaluateExpressions = request.doNotEvaluateExpressions;
        return popup;
    };
    controller.checklistPopupMakers.recommendedInfoResult = [](TSubController& popup,
                                                               TExitChecklistRecommendedInfoRequest& result) {
        // A pop-up of another kind leaves the request untouched. For an item that could not be
        // read, the empty jsonString is passed on as it is.
        auto* info = dynamic_cast<TSubControllerRecommendedInfo*>(&popup);
        if (!info) return;
        result.measureID = info->dto.measureID;
        result.tranformationID = info->dto.tranformationID;
        result.jsonString = info->dto.jsonString;
        result.note = info->dto.note;
    };
}

// Wraps the factory already registered for the item list, so it must run after that registration;
// before it, nothing is found and nothing is installed.
void AddRecommendedInfoPresenter(TScreenRegistry& screens) {
    const TScreenFactory* found = screens.Find(TViewEnum::ListViewDisplay);
    if (!found) return;
    // The factory is copied into the lambda because registering under the same key replaces the
    // entry that found points to. A frame of another type is returned as it was made.
    screens.Register(TViewEnum::ListViewDisplay, [make = *found](ui::Control* tab) -> TScreenFrame* {
        TScreenFrame* made = make(tab);
        if (auto* list = dynamic_cast<TListViewDisplay*>(made))
        {
            InstallRecommendedInfoPresenter(list->ListController(), *list);
            InstallChecklistRecommendedInfoMakers(list->ListController());
            InstallAddedRecommendationPresenter(list->ListController());
        }
        return made;
    });
}
