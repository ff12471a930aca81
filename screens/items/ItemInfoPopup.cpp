/*
 * Shows one object, an area item or the building or client info, as a stack of generated editor
 * panels, followed by panels for the recommendations its area already has. FillView runs
 * PresentSteps, which finds the object, records its values, runs the open hooks and builds the
 * panels, locking those that may not be edited. Done runs the close hooks, writes changed
 * recommendations into their measures and, when the item's hash has moved, carries notes, filters
 * and copies along; Cancel puts the recorded values back. These steps share originalHash,
 * movedToHash, affectedItems and changedHere, so their order matters.
 */
#include "screens/items/ItemInfoPopup.h"

#include "app/ApplicationObject.h"
#include "app/StyledButtons.h"
#include "casefile/AreaItemNoteHelper.h"
#include "casefile/FileStates.h"
#include "casefile/StageHelpers.h"
#include "controls/listview/ListView.h"
#include "controls/listview/ListViewSetups.h"
#include "documents/DynamicUIConfiguration.h"
#include "documents/MeasuresAndProposals.h"
#include "engine/expression/ItemHooks.h"
#include "engine/proposal/FundingSources.h"
#include "engine/proposal/MeasuresEngine.h"
#include "engine/proposal/ReplacementOptions.h"
#include "model/ClassMappings.h"
#include "model/FileInfo.h"
#include "model/ProjectFile.h"
#include "model/Settings.h"
#include "model/objectgraph/AreaItemTransport.h"
#include "model/programlibrary/ValueLists.h"
#include "platform/log/Log.h"
#include "platform/orm/MappingExplorer.h"
#include "platform/orm/ObjectManager.h"
#include "platform/orm/SQLite.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Edit.h"
#include "platform/ui/ScrollBox.h"
#include "platform/ui/Timer.h"
#include "screens/frames/FrameParts.h"
#include "screens/items/DefaultViewController.h"
#include "screens/items/DetailViewLayoutGenerator.h"
#include "screens/items/Expander.h"
#include "screens/items/ItemNotes.h"

#include <algorithm>
#include <mutex>

namespace {

constexpr float kItemInfoTitleHeight = 70;
constexpr float kItemInfoNotesHeight = 185;
constexpr float kItemInfoInventoryHeight = 50;
constexpr float kItemInfoRecommendationsHeight = 365;
constexpr float kItemInfoBottomHeight = 60;
constexpr float kItemInfoSpacerHeight = 550;

const QString kItemInfoRecommendedHeader = QStringLiteral("Recommended Measure: ");
// The header of an associated item's panel, spelled as the system has always shown it.
const QString kItemInfoAdditionalHeader = QStringLiteral("Additonal Measure: ");

// The item's own bookkeeping, which the pop-up itself writes (the rehash, the history
// of its changes) or which no editor offers: not a change the user made.
const QStringList kItemInfoBookkeeping = {QStringLiteral("FAreaItemHashID"), QStringLiteral("FLastModifiedDate"),
                                          QStringLiteral("FHistory"), QStringLiteral("FConfiguration"),
                                          QStringLiteral("FAreaItemID")};
// What each copy keeps of its own: how many there are and how long they run, what
// happened to it (its history, in an installation file the installed state), where it
// is, what it costs, and its notes.
const QStringList kItemInfoNeverCarried = {QStringLiteral("FItemCount"),
                                           QStringLiteral("FOperating_Schedule"),
                                           QStringLiteral("FOperating_ScheduleInPeak"),
                                           QStringLiteral("FHistory"),
                                           QStringLiteral("FArea"),
                                           QStringLiteral("FMaterialCost"),
                                           QStringLiteral("FLaborCost"),
                                           QStringLiteral("FMaintenanceCostPerYear"),
                                           QStringLiteral("FOtherCosts"),
                                           QStringLiteral("FUnitMaterialCost"),
                                           QStringLiteral("FUnitLaborCost"),
                                           QStringLiteral("FNotes")};

bool ItemInfoNamed(const QStringList& names, const QString& member) {
    return std::any_of(names.begin(), names.end(), [&](const QString& name) { return rtl::SameText(name, member); });
}

// Without an object manager the default mapping is used, so that members can still be read,
// compared and copied.
const orm::TMappingExplorer& ItemInfoExplorer(const orm::TObjectManager* manager) {
    return manager ? manager->Explorer() : orm::TMappingExplorer::Default();
}

TKelvaneButton* ItemInfoButton(ui::Component* owner, ui::Control* parent, const QString& name, ui::AlignLayout align,
                               const QString& caption, float width) {
    TKelvaneButton* button = frames::AddButton(owner, parent, name, align, caption, 14);
    button->SetWidth(width);
    button->SetMargins(ui::Bounds(8, 10, 8, 10));
    button->SetBackgroundColor(TSubControllerItemInfo::kButtonFill);
    button->SetShowFill(true);
    button->SetShowBorder(true);
    return button;
}

}  // namespace

// ---- the frame ---------------------------------------------------------------------------------

TSubViewFrmItemInfo::TSubViewFrmItemInfo(ui::Component* owner) : TSubViewFrame(owner) {
    SetStrokeKind(ui::BrushKind::Solid);
    SetStrokeColor(0xFFFFFFFF);

    layTitle = new ui::Layout(owner);
    layTitle->SetName(QStringLiteral("layTitle"));
    layTitle->SetAlign(ui::AlignLayout::Top);
    layTitle->SetBounds(0, 0, 560, kItemInfoTitleHeight);
    layTitle->SetParent(this);
    lblTitle = frames::AddLabel(owner, layTitle, QStringLiteral("lblTitle"), ui::AlignLayout::Client, 16, 0xFF000000,
                                QStringLiteral("Item Info"));
    lblTitle->SetFontFamily(QStringLiteral("Arial"));
    lblTitle->SetFontStyle(ui::FontBold);
    lblTitle->SetTextAlign(ui::TextAlign::Center);
    lblExplanation =
        frames::AddLabel(owner, layTitle, QStringLiteral("lblExplanation"), ui::AlignLayout::Bottom, 14, 0xFF222222);
    lblExplanation->SetHeight(20);
    lblExplanation->SetTextAlign(ui::TextAlign::Center);

    // The notes section; its saved notes cover the whole frame when shown.
    layNotes = new TItemNotesPanel(owner, this, TItemNotesKind::ItemInfo);
    layNotes->SetBounds(0, 100, 560, kItemInfoNotesHeight);
    layNotes->SetParent(this);
    rectNote = layNotes->rectNote;

    Layout2 = new ui::Layout(owner);
    Layout2->SetName(QStringLiteral("Layout2"));
    Layout2->SetAlign(ui::AlignLayout::Top);
    // The y of 400 is not the final place of the bar: it only orders it among the top-aligned
    // controls, after the title at 0 and the notes at 100.
    Layout2->SetBounds(0, 400, 560, kItemInfoInventoryHeight);
    Layout2->SetMargins(ui::Bounds(10, 4, 10, 4));
    Layout2->SetParent(this);
    lblSearchGlyph = frames::AddLabel(owner, Layout2, QStringLiteral("lblSearchGlyph"), ui::AlignLayout::Left, 24,
                                      0xFF555555, QStringLiteral("u"));
    lblSearchGlyph->SetFontFamily(QStringLiteral("TAVO"));
    lblSearchGlyph->SetWidth(36);
    // One combo box serves the whole pop-up: GenerateEditors hands this same control to the form
    // of each panel it builds.
    cbInventory = new ui::ComboBox(owner);
    cbInventory->SetName(QStringLiteral("cbInventory"));
    cbInventory->SetAlign(ui::AlignLayout::Client);
    cbInventory->SetParent(Layout2);

    // Bottom-aligned: the bar stays the lowest, the option list opens above it.
    layBottom = new ui::Layout(owner);
    layBottom->SetName(QStringLiteral("layBottom"));
    layBottom->SetAlign(ui::AlignLayout::Bottom);
    layBottom->SetBounds(0, 90000, 560, kItemInfoBottomHeight);
    layBottom->SetParent(this);
    btnDone =
        ItemInfoButton(owner, layBottom, QStringLiteral("btnDone"), ui::AlignLayout::Right, QStringLiteral("Done"), 64);
    btnRecommendations = ItemInfoButton(owner, layBottom, QStringLiteral("btnRecommendations"), ui::AlignLayout::Right,
                                        QStringLiteral("Replace"), 90);
    btnRecommendations->SetVisible(false);
    btnRecommend = ItemInfoButton(owner, layBottom, QStringLiteral("btnRecommend"), ui::AlignLayout::Left,
                                  QStringLiteral("Recommend"), 114);
    btnAdditionalMeasure = ItemInfoButton(owner, layBottom, QStringLiteral("btnAdditionalMeasure"),
                                          ui::AlignLayout::Left, QStringLiteral("Additional Measure"), 145);
    btnAdditionalMeasure->SetBounds(200, 0, 145, 40);

    layRecommendations = new ui::Rectangle(owner);
    layRecommendations->SetName(QStringLiteral("layRecommendations"));
    layRecommendations->SetAlign(ui::AlignLayout::Bottom);
    layRecommendations->SetBounds(0, 100000, 560, kItemInfoRecommendationsHeight);
    layRecommendations->SetFillColor(0xFFEEEEEE);
    layRecommendations->SetStrokeKind(ui::BrushKind::None);
    layRecommendations->SetVisible(false);
    layRecommendations->SetParent(this);
    auto* searchBar = new ui::Layout(owner);
    searchBar->SetName(QStringLiteral("laySearchRecommendations"));
    searchBar->SetAlign(ui::AlignLayout::Top);
    searchBar->SetHeight(50);
    searchBar->SetParent(layRecommendations);
    btnRecommendationCancel = ItemInfoButton(owner, searchBar, QStringLiteral("btnRecommendationCancel"),
                                             ui::AlignLayout::Right, QStringLiteral("Cancel"), 80);
    edtSearch = new ui::Edit(owner);
    edtSearch->SetName(QStringLiteral("edtSearch"));
    edtSearch->SetAlign(ui::AlignLayout::Client);
    edtSearch->SetMargins(ui::Bounds(10, 8, 0, 8));
    edtSearch->SetTextPrompt(QStringLiteral("Search for Recommendations"));
    edtSearch->SetParent(searchBar);
    lvItems = new listview::TKOListView(owner);
    lvItems->SetName(QStringLiteral("lvItems"));
    lvItems->SetAlign(ui::AlignLayout::Client);
    lvItems->SetParent(layRecommendations);

    VertScrollBox1 = new ui::VertScrollBox(owner);
    VertScrollBox1->SetName(QStringLiteral("VertScrollBox1"));
    VertScrollBox1->SetAlign(ui::AlignLayout::Client);
    VertScrollBox1->SetParent(this);
}

// ---- one panel ------------------------------------------------------------------------------------

TSubControllerRecommendationObject::TSubControllerRecommendationObject(TBOBaseObject* areaItem, bool isAssociated,
                                                                       const QString& measureID,
                                                                       const QString& transformationID,
                                                                       TIBF_AreaItem* existingItem,
                                                                       TMeasuresEngine* measureEngine)
    : existingItem(existingItem),
      areaItem(areaItem),
      isAssociated(isAssociated),
      measureID(measureID),
      transFormationID(transformationID) {
    // The transformation is a plain pointer into the engine's measures, so the engine must outlive
    // the panel. Without an engine it stays null, and the code that uses it has to check for that.
    // WriteBackRecommendations looks it up afresh by the two ids before it writes.
    if (measureEngine) transformation = measureEngine->GetTransformation(measureID, transformationID);
}

TSubControllerRecommendationObject::~TSubControllerRecommendationObject() {
    // The object must not keep the form's adapter once the form's controller goes.
    if (generatedViewController)
        generatedViewController->SetBusinessObject(nullptr, false, nullptr, nullptr, QString());
}

// Recommendation panels are constructed with a null areaItem and get it here. The panel owns the
// item and areaItem merely points at it, so this has to come before CreateObjectEditor, which
// builds the form from areaItem.
void TSubControllerRecommendationObject::TakeItem(std::unique_ptr<TIBF_AreaItem> item) {
    ownedItem = std::move(item);
    areaItem = ownedItem.get();
}

// Null for a panel that shows the building or client info, and for a recommendation panel before
// TakeItem. Callers use that null to skip the steps that need an area item.
TIBF_AreaItem* TSubControllerRecommendationObject::Item() const { return dynamic_cast<TIBF_AreaItem*>(areaItem); }

// ---- the pop-up --------------------------------------------------------------------------------

TSubControllerItemInfo::TSubControllerItemInfo(TKOApplication& application)
    : TSubController(kSizeFactor, TOverlayTap::Done), application(application) {
    // The timer starts switched off and its handler switches it off again, so one enabling gives
    // one scroll, 10 ms later.
    scrollboxUpdateTimer = std::make_unique<ui::Timer>();
    scrollboxUpdateTimer->SetEnabled(false);
    scrollboxUpdateTimer->SetInterval(10);
    scrollboxUpdateTimer->OnTimer = [this](rtl::TObject*) { DoScrollboxUpdateTimer(); };
    noteHelper = std::make_unique<TAreaItemNoteHelper>();
}

// The timer stops first, so that it cannot fire into a half-destroyed object. Notes and panel
// views are let go while the members they use still exist. The value list overrides are shared
// beyond this object and would otherwise outlive the pop-up that was using them.
TSubControllerItemInfo::~TSubControllerItemInfo() {
    scrollboxUpdateTimer->SetEnabled(false);
    if (itemNotes && view) itemNotes->Release();
    itemNotes.reset();
    FreePanelViews();
    TemporaryValueListOverrides().Clear();
}

TSubViewFrame* TSubControllerItemInfo::CreateView(ui::Component* owner) { return new TSubViewFrmItemInfo(owner); }

// Gathers the existing, replacement and associated panels, any of which may be null or have no
// form yet. The controllers are reset on the way, so a second call finds nothing to do; that
// matters because RemoveFromHost may run before the destructor, which calls this again.
void TSubControllerItemInfo::FreePanelViews() {
    std::vector<TSubControllerRecommendationObject*> panels{existingItem.get(), replacementItem.get()};
    for (const auto& panel : associatedItems) panels.push_back(panel.get());
    for (TSubControllerRecommendationObject* panel : panels) {
        if (!panel || !panel->generatedViewController) continue;
        // Without the frame (its host took it) there is nothing left to free but the
        // object's link to the form.
        if (view && panel->layoutGeneratedContent) panel->generatedViewController->FreeView();
        panel->generatedViewController.reset();
    }
}

// Undoes a presentation that failed part of the way. Panel forms and notes refer to controls
// inside the frame, so they are released before the overlay is deleted along with it. A null
// background means there is no overlay to take down.
void TSubControllerItemInfo::RemoveFromHost() {
    FreePanelViews();
    if (itemNotes) itemNotes->Release();
    itemNotes.reset();
    if (!background) return;
    // The pointer is copied because deleting the overlay makes the base forget it; the member must
    // not be relied on across the delete.
    ui::Rectangle* overlay = background;
    overlay->SetParent(nullptr);
    delete overlay;  // tells the base the overlay and frame are gone
}

// A failure while filling, such as an item that is not found or a form that cannot be built, would
// leave an unusable overlay covering the host. It is removed first, then the same exception goes
// on to the caller, which reports it.
void TSubControllerItemInfo::FillView() {
    try {
        PresentSteps();
    } catch (...) {
        RemoveFromHost();
        throw;
    }
}

// The order is fixed by what each step reads: FindObject supplies the panels, TakeShownValues
// records them, CreateObjectEditor runs the hooks and builds the forms, and the spacer and buttons
// come last. Moving a panel ahead of TakeShownValues would make the values written by its hook
// look like the original ones, so that Cancel would keep them.
void TSubControllerItemInfo::PresentSteps() {
    TSubViewFrmItemInfo& f = *Frame();
    TIBF_File* file = application.CurrentFile();
    f.btnDone->OnClick = [this](rtl::TObject*) { Done(); };
    f.btnRecommendations->SetVisible(false);
    f.layRecommendations->SetVisible(false);

    fundingSourceHelper = std::make_unique<TFundingSourceHelper>();
    fundingSourceHelper->SetFile(file);

    {
        using listview::TGenericListViewSetupButton;
        const listview::TGenericListViewSetupButtons buttons{TGenericListViewSetupButton::ActionButtonMiddleRight,
                                                             TGenericListViewSetupButton::ActionButtonRight};
        listview::TGenericListViewSetup(f.lvItems, 0xFFFFFFFF, 0xFFFFF7CC, buttons, false, false);
        f.lvItems->ItemAppearance().SetItemHeight(80);
        f.lvItems->ItemAppearance().SetItemEditHeight(80);
        f.lvItems->OnButtonClick = [this](rtl::TObject*, listview::TKOListViewItem* row,
                                          listview::TKOListItemSimpleControl* object) {
            // A click may arrive without a control; the handler then gets an empty name instead of
            // a null dereference.
            DoRecommendationButtonClick(row, object ? object->Name() : QString());
        };
        f.edtSearch->OnChangeTracking = [this](rtl::TObject*) { FillRecommendationList(); };
    }

    // False is the starting point. FindObject sets it for an item given with its options, and
    // TakeExistingRecommendations takes it back when the item's row cannot be found.
    isExtendedMode = false;
    // Cleared before the open hooks run, so that this form's lists start without overrides left
    // over from earlier use.
    TemporaryValueListOverrides().Clear();

    FindObject();
    // What the item and the area's recommendations hold before the program's open
    // hooks run: what a hook writes is a change like the user's.
    TakeShownValues();

    // Title and notes.
    if (dto.otherObject) {
        if (dynamic_cast<TIBF_BuildingInfo*>(dto.otherObject))
            f.lblTitle->SetText(QStringLiteral("Building info"));
        else if (dynamic_cast<TIBF_ClientInfo*>(dto.otherObject))
            f.lblTitle->SetText(QStringLiteral("Client info"));
    } else {
        f.lblTitle->SetText(QStringLiteral("Item info for ") + areaItemObject->Name());
        // A stored "null" (any letter case) reads as an empty document; one that does
        // not read is shown without notes and never written back.
        if (file && ReadFileItemNotes(*file, *noteHelper))
            notesStore = std::make_unique<TFileItemNotesStore>(*file, *noteHelper, originalHash, areaItemObject);
    }
    // The building and client info have no item hash or class: their note buttons stay
    // disabled.
    itemNotes = std::make_unique<TItemNotes>(*f.layNotes, TItemNotesKind::ItemInfo);
    // The notes get CheckName as a callback. It rehashes a changed item and answers false while
    // the name is taken, which matters because notes are filed under the item's hash. The last
    // argument is false for the building and client info.
    itemNotes->Bind({notesStore.get(), areaItemObject ? areaItemObject->ClassIdentifier() : QString(),
                     [this] { return CheckName(); }, areaItemObject != nullptr});

    // The existing object's panel. The lock stands; an opener's read-only request can
    // only disable it further.
    QString header;
    if (areaItemObject)
        header = QStringLiteral("Existing Item: ") + areaItemObject->Name();
    else if (dynamic_cast<TIBF_BuildingInfo*>(dto.otherObject))
        header = QStringLiteral("Building Info");
    else
        header = QStringLiteral("Client Info");
    // The existing object's panel is made first and so stands on top. It alone receives the note
    // rectangle; recommendation panels pass null for it.
    CreateObjectEditor(*existingItem, f.VertScrollBox1, header, false, f.rectNote);
    if (dto.isReadOnly) existingItem->layoutGeneratedContent->SetEnabled(false);

    // The recommendations the area already has.
    if (replacementItem) {
        TIBF_AreaItem* item = replacementItem->Item();
        CreateObjectEditor(*replacementItem, f.VertScrollBox1,
                           kItemInfoRecommendedHeader + (item ? item->Name() : QString()), true, nullptr);
    }
    for (const auto& panel : associatedItems) {
        TIBF_AreaItem* item = panel->Item();
        CreateObjectEditor(*panel, f.VertScrollBox1, kItemInfoAdditionalHeader + (item ? item->Name() : QString()),
                           true, nullptr);
    }
    // With a replacement recommended, the existing item is shown for reference only and its
    // editors are disabled, whatever the lock in CreateObjectEditor decided. Associated items
    // alone do not cause this.
    if (replacementItem && existingItem->layoutGeneratedContent)
        existingItem->layoutGeneratedContent->SetEnabled(false);

    f.btnRecommendationCancel->OnClick = [this](rtl::TObject*) { DoRecommendationCancelClick(); };
    AddScrollSpacer();
    ApplyDynamicUIConfiguration();
    ShowExplanation();
}

// Tries the sources in the order otherObject, aiWithOptions, hash with areas. For the building or
// client info areaItemObject stays null, and the later methods take that null as the sign to skip
// names, hashes, notes and history.
void TSubControllerItemInfo::FindObject() {
    TMeasuresEngine* engine = dto.measureEngine;
    if (dto.otherObject) {
        existingItem = std::make_unique<TSubControllerRecommendationObject>(dto.otherObject, false, QString(),
                                                                            QString(), nullptr, engine);
        return;
    }
    if (dto.aiWithOptions) {
        areaItemObject = dto.aiWithOptions->areaItem;
        if (!areaItemObject) throw rtl::Exception(QString::fromLatin1(kItemNotFound));
        // The hash is kept as it was before hooks or edits could change it. Done compares against
        // it, and notes, filters and the other copies are looked up by it.
        originalHash = areaItemObject->AreaItemHashID();
        existingItem = std::make_unique<TSubControllerRecommendationObject>(areaItemObject, false, QString(), QString(),
                                                                            nullptr, engine);
        isExtendedMode = true;
        TakeExistingRecommendations();
        return;
    }
    // Only the first listed area is searched for the item to show; its absence there is an error
    // even if another listed area has one. The match needs the same hash and the file's current
    // stage.
    TIBF_Area* area = dto.areaIDs.isEmpty() ? nullptr : FindAreaByCompareID(dto.areaIDs.first());
    if (area)
        for (TIBF_AreaItem* item : *area->AreaItems())
            if (item && item->AreaItemHashID() == dto.areaItemHash && IsInStage(item)) {
                areaItemObject = item;
                break;
            }
    if (!areaItemObject) throw rtl::Exception(QString::fromLatin1(kItemNotFound));
    originalHash = dto.areaItemHash;
    existingItem = std::make_unique<TSubControllerRecommendationObject>(areaItemObject, false, QString(), QString(),
                                                                        nullptr, engine);
    // Collects the copies that a change will be carried to, at most one for each listed area. With
    // three areas of which two hold the hash, the list has two entries. The shown item is itself
    // among them, since its area is the first one listed; CopyInto leaves it out.
    for (const QString& areaID : dto.areaIDs) {
        TIBF_Area* listed = FindAreaByCompareID(areaID);
        if (!listed) continue;
        for (TIBF_AreaItem* item : *listed->AreaItems())
            if (item && item->AreaItemHashID() == dto.areaItemHash && IsInStage(item)) {
                affectedItems.push_back(item);
                break;
            }
    }
}

// Finds the recommendations through the engine's flattened rows: it locates the row of this very
// item, takes the chosen replacement from it, and then the associated items from the rows directly
// below. Where the engine, the area, the options or the row is missing, extended mode is switched
// off and only the existing item's panel is shown.
void TSubControllerItemInfo::TakeExistingRecommendations() {
    TMeasuresEngine* engine = dto.measureEngine;
    TIBF_Area* area = areaItemObject->Area();
    if (!engine || !area) {
        isExtendedMode = false;
        return;
    }
    const std::unique_ptr<TAreaItemsAndOptions> options =
        engine->CollectItemsAndReplacementOptionsForArea(CompareIDText(area), false, QString(), QString());
    if (!options) {
        isExtendedMode = false;
        return;
    }
    const auto rows = engine->FlattenItemsAndReplacementOptionsForArea(*options);
    using Kind = TFlattenedAreaItemsAndOptionsType;
    // The row count stands for not found, since no valid index can equal it.
    size_t at = rows.size();
    for (size_t i = 0; i < rows.size(); ++i) {
        const TFlattenedAreaItemsAndOptions& row = *rows[i];
        // The kind is checked as well as the item, because rows for associated items carry an
        // itemLink too and must not be taken for the item's own row.
        if ((row.kind == Kind::isExisting || row.kind == Kind::isExistingWithRecommendation) && row.itemLink &&
            row.itemLink->areaItem == areaItemObject) {
            at = i;
            break;
        }
    }
    if (at == rows.size()) {
        isExtendedMode = false;
        return;
    }

    // The item of a transformation, or null (logged) when it has none that reads.
    const auto readItem = [engine](const QString& measureID, const QString& transformationID) {
        TransformationV1* t = engine->GetTransformation(measureID, transformationID);
        std::unique_ptr<TIBF_AreaItem> item;
        // The stored text is decoded into a new object that the panel will own. Edits in the form
        // therefore change a copy, and the measure keeps its text until WriteBackRecommendations
        // runs.
        if (t && t->actionV1) item = TDeSerializeStringToAreaItem::DeSerializeStringToAreaItem(t->actionV1->jsonObject);
        if (!item)
            LogMessage(ltInfo, QStringLiteral("Item info: no item in transformation %1 of measure %2")
                                   .arg(transformationID, measureID));
        return item;
    };

    const TFlattenedAreaItemsAndOptions& own = *rows[at];
    const auto& replacements = own.itemLink->optionalReplacements;
    // The index is tested for being negative before the cast: -1 turned into a size_t would be a
    // huge number. A row without recommendations or with an index out of range gives no
    // replacement panel.
    if (own.recommendationCount >= 1 && own.optionIndex >= 0 && size_t(own.optionIndex) < replacements.size()) {
        const TOptionalReplacement& option = *replacements[size_t(own.optionIndex)];
        if (auto item = readItem(option.responsibleMeasureID, option.transformationID)) {
            replacementItem = std::make_unique<TSubControllerRecommendationObject>(
                nullptr, false, option.responsibleMeasureID, option.transformationID, areaItemObject, engine);
            replacementItem->TakeItem(std::move(item));
        }
    }
    for (size_t i = at + 1; i < rows.size(); ++i) {
        const TFlattenedAreaItemsAndOptions& row = *rows[i];
        // The associated rows of an item follow its own row without a gap, so the first row of
        // another kind ends the search. For the rows existing, associated, associated, existing
        // with at = 0, rows 1 and 2 are read and row 3 stops the loop.
        if (row.kind != Kind::isAssociated && row.kind != Kind::isAssociatedToExisting) break;
        if (!row.itemLink) continue;
        QString measureID;
        QString transformationID;
        const auto& options = row.itemLink->optionalReplacements;
        // The two kinds use the indexes differently. For isAssociated, optionIndex picks the
        // replacement and associationIndex one of its associated items: 1 and 0 give the first
        // associated item of the second replacement. For isAssociatedToExisting, associationIndex
        // picks directly from the replacement list, so 2 gives its third entry. Indexes out of
        // range skip the row.
        if (row.kind == Kind::isAssociated) {
            if (row.optionIndex < 0 || size_t(row.optionIndex) >= options.size()) continue;
            const auto& associated = options[size_t(row.optionIndex)]->associatedItems;
            if (row.associationIndex < 0 || size_t(row.associationIndex) >= associated.size()) continue;
            measureID = associated[size_t(row.associationIndex)]->responsibleMeasureID;
            transformationID = associated[size_t(row.associationIndex)]->transformationID;
        } else {
            if (row.associationIndex < 0 || size_t(row.associationIndex) >= options.size()) continue;
            measureID = options[size_t(row.associationIndex)]->responsibleMeasureID;
            transformationID = options[size_t(row.associationIndex)]->transformationID;
        }
        if (auto item = readItem(measureID, transformationID)) {
            auto panel = std::make_unique<TSubControllerRecommendationObject>(nullptr, true, measureID,
                                                                              transformationID, areaItemObject, engine);
            panel->TakeItem(std::move(item));
            associatedItems.push_back(std::move(panel));
        }
    }
}

// The header is owned by the panel's layout and goes with it. The layout, the fill and the text
// have hit testing off, so a press on the header reaches what lies beneath it.
ui::Control* TSubControllerItemInfo::CreateEditorHeader(const QString& headerText, ui::Layout* parent) {
    auto* header = new ui::Layout(parent);
    header->SetName(QStringLiteral("layEditorHeader"));
    header->SetAlign(ui::AlignLayout::Top);
    header->SetBounds(0, 0, parent->Width(), 40);
    header->SetHitTest(false);
    header->SetParent(parent);
    auto* fill = new ui::Rectangle(header);
    fill->SetAlign(ui::AlignLayout::Client);
    fill->SetHitTest(false);
    fill->SetFillColor(kHeaderFill);
    fill->SetStrokeKind(ui::BrushKind::None);
    fill->SetMargins(ui::Bounds(5, 5, 5, 5));
    fill->SetXRadius(5);
    fill->SetYRadius(5);
    fill->SetParent(header);
    auto* text = new ui::Text(header);
    text->SetName(QStringLiteral("txtEditorHeader"));
    text->SetAlign(ui::AlignLayout::Client);
    text->SetHitTest(false);
    text->SetMargins(ui::Bounds(10, 0, 0, 0));
    text->SetHorzTextAlign(ui::TextAlign::Leading);
    text->SetFontSize(15);
    text->SetText(headerText);
    text->SetParent(fill);
    return header;
}

// Only the first target decides. A missing transformation, action or target counts as not
// read-only, so that the absence of data does not lock a panel.
bool TSubControllerItemInfo::IsFirstTargetReadOnly(const TransformationV1* transformation) {
    if (!transformation || !transformation->actionV1 || transformation->actionV1->targets.IsEmpty()) return false;
    const AreaTarget* first = transformation->actionV1->targets.First();
    return first && first->isReadOnly;
}

// Builds the empty layout and header, runs the open hook, works out the lock and only then
// generates the editors, so that the form shows the values the hook has written. The returned
// header control marks where the panel begins.
ui::Control* TSubControllerItemInfo::CreateObjectEditor(TSubControllerRecommendationObject& panel, ui::Control* parent,
                                                        const QString& headerText, bool isRecommendation,
                                                        ui::Rectangle* notesRect) {
    auto* layout = new ui::Layout(parent);
    layout->SetName(QStringLiteral("layoutGeneratedContent"));
    layout->SetAlign(ui::AlignLayout::Top);
    // Top-aligned controls stack by their position: a new panel goes below the panels
    // there are and above the spacer that lets the last one scroll up.
    const float top = scrollSpacer ? scrollSpacer->Position().y - 0.5f : 1000000.0f + float(++panelsMade);
    // Before the spacer exists, the first panels get the tops 1000001, 1000002 and so on, which
    // keeps them in the order they were made and above the spacer. Later the spacer's actual
    // position is used: with the spacer laid out at 900, a new panel asks for 899.5 and lands
    // between the last panel and the spacer.
    layout->SetBounds(0, top, parent->Width(), 100);
    layout->SetHitTest(false);
    layout->SetParent(parent);
    panel.layoutGeneratedContent = layout;
    panel.headerControl = CreateEditorHeader(headerText, layout);
    panel.generatedViewController = std::make_unique<TDefaultViewController>(dto.doNotEvaluateExpressions, notesRect);

    TIBF_File* file = application.CurrentFile();
    auto* item = dynamic_cast<TIBF_AreaItem*>(panel.areaItem);
    TIBF_Area* area = areaItemObject ? areaItemObject->Area() : nullptr;
    if (!dto.doNotEvaluateExpressions)
        ItemHooks().HandleOnItemInfoOpen(file, item ? area : nullptr, panel.areaItem, panel.existingItem,
                                         panel.transformation, panel.measureID);

    // The lock: a file marked done locks every panel; an area item is open only when
    // it is generic and no read-only measure refers to it; a recommendation also only
    // while the first target of its transformation is not read-only.
    bool enabled = !application.IsCurrentFileReadOnly();
    if (enabled && item) {
        // A null MustBeChanged counts as false, so an item that does not say it is generic stays
        // locked.
        enabled = item->MustBeChanged().ValueOrDefault(false);
        if (enabled) {
            TMeasuresEngine* engine = dto.measureEngine;
            std::unique_ptr<TMeasuresEngine> own;
            // The read-only check has to look at the measures of the open file. When the opener
            // gave no engine, or one bound to another file, a temporary engine is loaded for this
            // check; own frees it at the end of the block, and the panel does not keep it.
            if (!engine || engine->FileRef() != file) {
                own = std::make_unique<TMeasuresEngine>();
                own->SetFile(file);
                engine = own.get();
            }
            if (engine->CheckForReadOnlyMeasures(item->AreaItemHashID())) enabled = false;
        }
        if (isRecommendation && IsFirstTargetReadOnly(panel.transformation)) enabled = false;
    }
    GenerateEditors(panel, enabled, isRecommendation);
    return panel.headerControl;
}

// The object is set before CreateView, because the editors are generated from it. The same enabled
// value goes to the layout and to the generator.
void TSubControllerItemInfo::GenerateEditors(TSubControllerRecommendationObject& panel, bool enabled,
                                             bool isRecommendation) {
    ui::Layout* layout = panel.layoutGeneratedContent;
    // BeginUpdate must be matched by an EndUpdate on both ways out, or the layout would stay
    // frozen. The failing path therefore ends the update before it throws, with the general error
    // text placed in front of the original message.
    layout->BeginUpdate();
    try {
        panel.generatedViewController->SetBusinessObject(panel.areaItem, isRecommendation, panel.existingItem, nullptr,
                                                         QString());
        layout->SetEnabled(enabled);
        panel.generatedViewController->CreateView(layout, Frame()->cbInventory, enabled, false);
        // A locked panel starts with its groups folded. The height has to be adjusted again
        // afterwards, because the view was sized before they were closed.
        if (!enabled) {
            CollapseGroups(layout);
            panel.generatedViewController->LayoutGenerator().AdjustLayoutParent(layout);
        }
    } catch (const std::exception& e) {
        layout->EndUpdate();
        throw rtl::Exception(QString::fromLatin1(kCreateViewError) + rtl::MessageOf(e));
    }
    layout->EndUpdate();
}

// Only expanders that are direct children of the layout are folded; one nested inside another
// control keeps its state.
void TSubControllerItemInfo::CollapseGroups(ui::Control* layout) {
    for (ui::Control* child : layout->Controls())
        if (auto* expander = dynamic_cast<TKelvaneExpander*>(child)) expander->SetIsExpanded(false);
}

// Runs after the first panels are in place. Setting scrollSpacer also changes how
// CreateObjectEditor positions panels: from then on it places them relative to the spacer instead
// of counting upwards.
void TSubControllerItemInfo::AddScrollSpacer() {
    ui::VertScrollBox* scroll = Frame()->VertScrollBox1;
    auto* spacer = new ui::Layout(scroll);
    spacer->SetName(QStringLiteral("layScrollSpacer"));
    spacer->SetAlign(ui::AlignLayout::Top);
    spacer->SetBounds(0, 10000000, scroll->Width(), kItemInfoSpacerHeight);
    spacer->SetHitTest(false);
    spacer->SetParent(scroll);
    scrollSpacer = spacer;
}

// Callers use the result without a null check. A configuration that does not parse is logged and
// replaced by the one an empty text gives, so bad data does not stop the pop-up from opening.
std::unique_ptr<JSONDynamicUIConfiguration> TSubControllerItemInfo::DynamicUIConfiguration() const {
    const TKOFileState* state = GetFileState(application.CurrentFile());
    try {
        return JSONDynamicUIConfiguration::FromJSONString(state ? state->DynamicUIConfiguration().ValueOrDefault()
                                                                : QString());
    } catch (const std::exception& e) {
        LogMessage(ltInfo,
                   QStringLiteral("Item info: the dynamic UI configuration does not read: %1").arg(rtl::MessageOf(e)));
        return JSONDynamicUIConfiguration::FromJSONString(QString());
    }
}

// The configuration's flags say what is disabled, so they are negated here. A disabled button is
// both hidden and switched off, and an empty caption in the configuration keeps the default one.
void TSubControllerItemInfo::ApplyDynamicUIConfiguration() {
    TSubViewFrmItemInfo& f = *Frame();
    const std::unique_ptr<JSONDynamicUIConfiguration> configuration = DynamicUIConfiguration();
    const bool recommend = !configuration->isItemInfoRecommendButtonDisabled;
    f.btnRecommend->SetVisible(recommend);
    f.btnRecommend->SetEnabled(recommend);
    f.btnRecommend->SetText(configuration->recommendationMeasureButtonText.isEmpty()
                                ? QStringLiteral("Recommend")
                                : configuration->recommendationMeasureButtonText);
    f.btnRecommend->OnClick = [this](rtl::TObject*) { DoRecommendClick(); };
    const bool additional = !configuration->isItemInfoAdditionalRecommendationButtonDisabled;
    f.btnAdditionalMeasure->SetVisible(additional);
    f.btnAdditionalMeasure->SetEnabled(additional);
    f.btnAdditionalMeasure->SetText(configuration->additionalMeasureButtonText.isEmpty()
                                        ? QStringLiteral("Additional Measure")
                                        : configuration->additionalMeasureButtonText);
    f.btnAdditionalMeasure->OnClick = [this](rtl::TObject*) { DoAdditionalMeasureClick(); };
    for (TKelvaneButton* button : {f.btnRecommend, f.btnAdditionalMeasure}) {
        button->SetBackgroundColor(kButtonFill);
        button->SetShowFill(true);
        button->SetShowBorder(true);
    }
}

// A generic item gets its explanation only while adding the area name to item names is allowed;
// otherwise the line is blank. An item that is not generic gets the specific text in its own
// colour. For the building and client info the label is left alone.
void TSubControllerItemInfo::ShowExplanation() {
    if (!areaItemObject) return;
    ui::Label* label = Frame()->lblExplanation;
    if (areaItemObject->MustBeChanged().ValueOrDefault(false)) {
        const std::unique_ptr<JSONDynamicUIConfiguration> configuration = DynamicUIConfiguration();
        if (!configuration->isAddAreaNameToAreaItemNameDisabled) {
            label->SetText(QString::fromLatin1(kGenericExplanation));
            label->SetFontColor(kGenericColor);
        } else {
            label->SetText(QString());
        }
    } else {
        label->SetText(QString::fromLatin1(kSpecificExplanation));
        label->SetFontColor(kSpecificColor);
    }
}

// Areas are matched by the text of their compare id. No open file and no match both give null,
// which callers have to handle.
TIBF_Area* TSubControllerItemInfo::FindAreaByCompareID(const QString& compareID) const {
    const TIBF_File* file = application.CurrentFile();
    if (!file) return nullptr;
    for (TIBF_Area* area : *file->Areas())
        if (area && CompareIDText(area) == compareID) return area;
    return nullptr;
}

bool TSubControllerItemInfo::IsInStage(const TIBF_AreaItem* item) const {
    const TIBF_File* file = application.CurrentFile();
    return file && IsAreaItemInStage(item, file->FileType(), application.GetLastFileStageID());
}

// A clash needs the same name, the same class and the current stage, within one area and on
// another object. Two items called "Lamp" with different class identifiers may stand side by side,
// and so may one that belongs to another stage.
bool TSubControllerItemInfo::IsNameUsedInArea(const TIBF_AreaItem* item, const TIBF_Area* area) const {
    if (!item || !area) return false;
    for (TIBF_AreaItem* other : *area->AreaItems())
        if (other && other != item && other->Name() == item->Name() &&
            other->ClassIdentifier() == item->ClassIdentifier() && IsInStage(other))
            return true;
    return false;
}

// The frame is enabled again after the message is requested, so that the user can go back and
// correct the name.
void TSubControllerItemInfo::ShowNameUsedError() {
    ui::Dialogs::MessageDlg(QString::fromLatin1(kNameUsed), ui::MsgDlgType::Error, ui::mbOK, ui::mbOK);
    if (view) view->SetEnabled(true);
}

// More than a test: a changed item is rehashed first, so its hash is up to date for whatever the
// caller does next. On false the message has already been requested, and the caller only has to
// stop. The building and client info have no name to check and pass.
bool TSubControllerItemInfo::CheckName() {
    if (!areaItemObject) return true;
    RehashIfChanged();
    if (!IsNameUsedInArea(areaItemObject, areaItemObject->Area())) return true;
    ShowNameUsedError();
    return false;
}

// Scrolls the remembered header to the top of the view. Its distance from the top edge is added to
// the current scroll position: at 200 with the header 150 further down, the goal is 350, or 300 if
// that is the furthest the box can scroll. The inner maximum keeps the upper bound from falling
// below zero, which clamp requires.
void TSubControllerItemInfo::DoScrollboxUpdateTimer() {
    scrollboxUpdateTimer->SetEnabled(false);
    if (!scrollboxControl || !view) return;
    ui::VertScrollBox* scroll = Frame()->VertScrollBox1;
    const float y = scrollboxControl->LocalToAbsolute({0, 0}).y - scroll->LocalToAbsolute({0, 0}).y;
    const ui::PointF at = scroll->ViewportPosition();
    const float target = std::clamp(at.y + y, 0.0f, std::max(0.0f, scroll->MaxViewportPosition().y));
    scroll->SetViewportPosition({at.x, target});
}

// ---- Done ------------------------------------------------------------------------------------------

void TSubControllerItemInfo::RunCloseHooks() {
    // The existing item's hook runs first, then the replacement's, then those of the associated
    // items. Done calls this before it looks for changes, so that values written by a close hook
    // count as changes and are stored too.
    if (dto.doNotEvaluateExpressions) return;
    TIBF_File* file = application.CurrentFile();
    TIBF_Area* area = areaItemObject ? areaItemObject->Area() : nullptr;
    IItemHooks& hooks = ItemHooks();
    hooks.HandleOnItemInfoClose(file, area, areaItemObject, nullptr, nullptr, QString());
    if (replacementItem && replacementItem->areaItem)
        hooks.HandleOnItemInfoClose(file, area, replacementItem->areaItem, nullptr, replacementItem->transformation,
                                    replacementItem->measureID);
    for (const auto& panel : associatedItems)
        if (panel->areaItem)
            hooks.HandleOnItemInfoClose(file, area, panel->areaItem, nullptr, panel->transformation, panel->measureID);
}

// Copies the edited recommendation items from their panels back into the engine's transformations.
// The result says whether the engine's data changed; Done then has the measures written into the
// file. Without an engine there is nowhere to write and the result is false.
bool TSubControllerItemInfo::WriteBackRecommendations() {
    TMeasuresEngine* engine = dto.measureEngine;
    if (!engine) return false;
    bool wrote = false;
    const auto writeBack = [&](TSubControllerRecommendationObject& panel, TIBF_AreaItem* item) {
        // A recommendation the area had, unchanged here, stays as its measure has it.
        if (panel.shown && SerializeToBase64(item) == panel.shown->text) return;
        application.UpdateHash(item, true, false);
        TransformationV1* t = engine->GetTransformation(panel.measureID, panel.transFormationID);
        if (!t || !t->actionV1) return;
        const auto cost = [&](double& into, const rtl::Nullable<double>& value, const rtl::Nullable<double>* shown) {
            // A cost in the measure is replaced only when the item's own cost has changed since it
            // was shown, so a figure that differs in the measure survives. If labour was 40 and
            // still is while material went from 10 to 12, only unitItemCost is written, as 12. A
            // panel with nothing recorded writes all three, a null cost as 0.
            if (!shown || *shown != value) into = value.ValueOrDefault(0);
        };
        const TSubControllerRecommendationObject::TShown* shown = panel.shown ? &*panel.shown : nullptr;
        cost(t->actionV1->unitInstallationCost, item->LaborCost(), shown ? &shown->labor : nullptr);
        cost(t->actionV1->unitItemCost, item->MaterialCost(), shown ? &shown->material : nullptr);
        cost(t->actionV1->unitMaintenanceItemCost, item->MaintenanceCostPerYear(),
             shown ? &shown->maintenance : nullptr);
        t->actionV1->jsonObject = SerializeToBase64(item);
        wrote = true;
    };
    if (replacementItem)
        if (TIBF_AreaItem* item = replacementItem->Item()) writeBack(*replacementItem, item);
    for (const auto& panel : associatedItems) {
        TIBF_AreaItem* item = panel->Item();
        if (!item) continue;
        writeBack(*panel, item);
        // The filter follows the existing item's hash: for an item made here, and for
        // one the area had when that hash changed here.
        const QString hash = areaItemObject->AreaItemHashID();
        if (panel->shown && hash == originalHash) continue;
        Filter* filter = panel->transformation ? panel->transformation->filter.get() : nullptr;
        if (filter && filter->filterHash != hash) {
            filter->filterHash = hash;
            wrote = true;
        }
    }
    return wrote;
}

void TSubControllerItemInfo::Done() {
    // The pop-up is already closing, or waiting for the answer to the all-areas question, once
    // closing is set. A further tap on Done or the overlay must not run the steps twice.
    if (closing || !view) return;
    if (!CheckName()) return;
    TIBF_File* file = application.CurrentFile();

    // The building and client info carry no item hash, so there is nothing to compare or to carry
    // to other items. The close hook runs, then the measures and the file are stored and the
    // pop-up closes.
    if (!areaItemObject) {
        if (!dto.doNotEvaluateExpressions)
            ItemHooks().HandleOnItemInfoClose(file, nullptr, dto.otherObject, nullptr, nullptr, QString());
        DisableForClosing({Frame()->btnDone});
        if (dto.measureEngine && dto.measureEngine->FileRef() == file) dto.measureEngine->UpdateFile();
        application.SaveAnchor();
        CloseSteps();
        return;
    }

    // The close hooks come before the change check and the write-back, so that both see the final
    // values.
    RunCloseHooks();
    // A look (nothing changed here) leaves the item, its history and the file's
    // changed mark as they were.
    if (ChangedHere()) application.UpdateAreaItemHistoryPropertyChanges(areaItemObject);
    // The measures go into the file when they changed here (a look leaves them).
    if (WriteBackRecommendations()) measuresChanged = true;
    // measuresChanged is a member, not a local: it is only raised here, so a change noted earlier
    // in the pop-up's life still leads to the update.
    if (dto.measureEngine && measuresChanged) dto.measureEngine->UpdateFile();

    if (dto.aiWithOptions) {
        RehashIfChanged();
        const QString newHash = areaItemObject->AreaItemHashID();
        // The hash is still the one the list row was built with, so notes and filters already
        // point at the right place and the pop-up can close.
        if (dto.aiWithOptions->itemHash == newHash) {
            CloseSteps();
            return;
        }
        // Read after the rehash: once this item's hash has moved away from the original one, the
        // result holds only other items.
        const std::vector<TIBF_AreaItem*> others = GetAreaItemsWithHash(file, originalHash);
        RekeyNotes(newHash);
        if (dto.measureEngine)
            dto.measureEngine->ChangeHashInSpecificTransformations(originalHash, newHash, dto.areaIDs);
        // Remembered because notes and filters now sit under this hash. If the hash moves again,
        // through a rename after the question or a corrected name and another Done, RekeyNotes and
        // ChangeFilters find them there.
        movedToHash = newHash;
        if (!others.empty()) {
            AskAllAreas();
            return;
        }
        if (IsNameUsedInArea(areaItemObject, areaItemObject->Area())) {
            ShowNameUsedError();
            // The pop-up stays open here and the user can try again; the moves already made are
            // covered by movedToHash.
            return;
        }
        CloseSteps();
        return;
    }

    RehashIfChanged();
    if (IsNameUsedInArea(areaItemObject, areaItemObject->Area())) {
        ShowNameUsedError();
        return;
    }
    // An unchanged hash means that the other copies still match this item in what the hash covers,
    // so nothing is carried over.
    if (originalHash == areaItemObject->AreaItemHashID()) {
        CloseSteps();
        return;
    }
    // The other items still carrying the original hash. Kept as the item info has always
    // decided: the question is skipped when there are none, and also when they and this
    // item are exactly one fewer than the affected items. Any more than that asks, so
    // the count stops there instead of reading the whole file.
    const int affected = int(affectedItems.size());
    // With four affected items the limit is 3: a count of 0 or 2 goes ahead without a question,
    // while 1 or 3 leads to it. With a single affected item the limit is 1, and only a count of 0
    // skips the question.
    const int others = CountAreaItemsWithHash(file, originalHash, std::max(affected - 2, 0) + 1);
    if (others == 0 || others == affected - 2) {
        ApplyChangesToAffectedItems();
        CloseSteps();
        return;
    }
    AskAllAreas();
}

// Does not wait for the answer: Done returns and the rest happens in the dialog's callback. The
// pop-up could be destroyed in the meantime, so the callback holds a weak pointer to alive and
// does nothing once that has expired.
void TSubControllerItemInfo::AskAllAreas() {
    closing = true;  // the overlay and Done wait for the answer
    view->SetEnabled(false);
    std::weak_ptr<int> guard = alive;
    ui::Dialogs::MessageDlg(QString::fromLatin1(kAllAreasQuestion), ui::MsgDlgType::Confirmation, ui::mbYesNo,
                            ui::mbYes, [this, guard](ui::TModalResult result) {
                                if (guard.expired()) return;
                                DoAllAreasDialogClose(result);
                            });
}

void TSubControllerItemInfo::DoAllAreasDialogClose(int result) {
    TIBF_File* file = application.CurrentFile();
    // Only Yes changes all areas. Every other result, closing the dialog included, is handled as
    // No and limits the change to the affected items.
    if (result == ui::mrYes) {
        ApplyChangesToAllAreas();
    } else {
        TIBF_Area* area = areaItemObject->Area();
        // After a No, a generic item "Lamp" in the area "Kitchen" becomes "Lamp in Kitchen". The
        // name is part of the hash, so the item no longer shares one with the copies left as they
        // were. The rename comes before ApplyChangesToAffectedItems, which rehashes the item and
        // carries the new name to the affected copies.
        if (area && GetFileState(file) && !DynamicUIConfiguration()->isAddAreaNameToAreaItemNameDisabled)
            areaItemObject->SetName(QStringLiteral("%1 in %2").arg(areaItemObject->Name(), area->Name()));
        ApplyChangesToAffectedItems();
    }
    application.UpdateHash(application.currentArea, false, true);
    application.UpdateHash(file, false, true);
    // The entities and the measures are stored together.
    if (dto.measureEngine && dto.measureEngine->FileRef() == file) dto.measureEngine->UpdateFile();
    application.SaveAnchor();
    CloseSteps();
}

// Writes back only those members that differ from the values recorded at opening. These were taken
// before the open hooks ran, so what a hook wrote to the item is undone as well. Unsaved edits in
// recommendation panels need no undoing, since they were made on the panels' own copies.
void TSubControllerItemInfo::Cancel() {
    if (closing || !view) return;
    if (areaItemObject) {
        const orm::TMappingExplorer& explorer = ItemInfoExplorer(application.ObjectManager());
        for (const auto& [member, value] : shownValues)
            if (explorer.GetValue(areaItemObject, member) != value)
                explorer.SetMemberValue(areaItemObject, member, value);
        // Rehashed on the way (a note or a recommendation checked the name): the hash
        // follows the values again.
        if (changedHere) application.UpdateHash(areaItemObject, true, true);
    }
    CloseSteps();
}

// Must run after FindObject has made the panels and before the first CreateObjectEditor.
// ChangedSinceShown and Cancel use the item's values; WriteBackRecommendations uses what is
// recorded for the recommendations.
void TSubControllerItemInfo::TakeShownValues() {
    shownValues.clear();
    if (!areaItemObject) return;
    const orm::TMappingExplorer& explorer = ItemInfoExplorer(application.ObjectManager());
    for (const orm::TRttiOptimization* member : explorer.GetClassStateMembers(meta::ClassOf(areaItemObject))) {
        // Values only: the area, the organisation and the controlled items are not
        // edited here.
        if (member->Kind() != orm::MemberKind::Value || ItemInfoNamed(kItemInfoBookkeeping, member->MemberName()))
            continue;
        shownValues.emplace_back(member, explorer.GetValue(areaItemObject, member));
    }
    // The recommendations the area already had, as read from their measures.
    std::vector<TSubControllerRecommendationObject*> panels{replacementItem.get()};
    for (const auto& panel : associatedItems) panels.push_back(panel.get());
    // The text tells whether a recommendation was edited at all. The three costs are kept beside
    // it because the measure stores them as numbers of their own, and each is compared separately.
    // A panel added later has nothing recorded and is treated as new.
    for (TSubControllerRecommendationObject* panel : panels)
        if (TIBF_AreaItem* item = panel ? panel->Item() : nullptr)
            panel->shown = TSubControllerRecommendationObject::TShown{
                SerializeToBase64(item), item->LaborCost(), item->MaterialCost(), item->MaintenanceCostPerYear()};
}

// Compares the item as it is now with the recorded values, so a member changed and then set back
// is not in the result. The bookkeeping members were not recorded and cannot appear either.
std::vector<const orm::TRttiOptimization*> TSubControllerItemInfo::ChangedSinceShown() const {
    std::vector<const orm::TRttiOptimization*> changed;
    if (!areaItemObject) return changed;
    const orm::TMappingExplorer& explorer = ItemInfoExplorer(application.ObjectManager());
    for (const auto& [member, value] : shownValues)
        if (explorer.GetValue(areaItemObject, member) != value) changed.push_back(member);
    return changed;
}

bool TSubControllerItemInfo::ChangedHere() {
    // Once changed, always: a value changed and changed back has been rehashed.
    if (!changedHere && areaItemObject) changedHere = !ChangedSinceShown().empty();
    return changedHere;
}

// An item that was only looked at keeps its stored hash, so that opening and closing the pop-up
// cannot by itself move notes, filters or copies.
void TSubControllerItemInfo::RehashIfChanged() {
    if (ChangedHere()) application.UpdateHash(areaItemObject, true, true);
}

// The members to copy are those changed here plus those the hash is made of, less the two
// exclusion lists. Including the hashed ones, even unchanged, brings a copy that differs in them
// into line, so that it does not end up with a different hash on that account.
std::vector<const orm::TRttiOptimization*> TSubControllerItemInfo::CarriedMembers() const {
    std::vector<const orm::TRttiOptimization*> carried = ChangedSinceShown();
    // What the hash is made of: the class mapping's hashed columns, the class
    // identifier and the name.
    const TAreaItemClassMappingAccessor accessor(areaItemObject->ClassIdentifier());
    std::vector<const meta::FieldInfo*> hashed;
    // Columns are matched to members by their field. Without a valid class mapping the list stays
    // empty, and only the name and the class identifier count as hashed.
    if (accessor.IsValidMapping())
        for (const meta::PropertyInfo* column : accessor.Mapping()->HashedColumns())
            if (column->Field()) hashed.push_back(column->Field());
    const orm::TMappingExplorer& explorer = ItemInfoExplorer(application.ObjectManager());
    for (const orm::TRttiOptimization* member : explorer.GetClassStateMembers(meta::ClassOf(areaItemObject))) {
        if (member->Kind() != orm::MemberKind::Value) continue;
        const bool inHash = std::find(hashed.begin(), hashed.end(), member->Field()) != hashed.end() ||
                            rtl::SameText(member->MemberName(), QStringLiteral("FName")) ||
                            rtl::SameText(member->MemberName(), QStringLiteral("FClassIdentifier"));
        // The search in carried keeps a member that is both changed and hashed from being listed
        // twice.
        if (inHash && std::find(carried.begin(), carried.end(), member) == carried.end()) carried.push_back(member);
    }
    // The exclusions are applied last, so they win over both sources. If the user changes the item
    // count from 3 to 5 and the name as well, the copies get the new name but keep their own
    // counts.
    carried.erase(std::remove_if(carried.begin(), carried.end(),
                                 [](const orm::TRttiOptimization* member) {
                                     return ItemInfoNamed(kItemInfoNeverCarried, member->MemberName()) ||
                                            ItemInfoNamed(kItemInfoBookkeeping, member->MemberName());
                                 }),
                  carried.end());
    return carried;
}

// The member list is worked out once, before the first copy. The shown item may be in the list it
// is given, as it is in affectedItems, and is skipped along with null entries.
void TSubControllerItemInfo::CopyInto(const std::vector<TIBF_AreaItem*>& items) {
    const std::vector<const orm::TRttiOptimization*> carried = CarriedMembers();
    orm::TObjectManager* manager = application.ObjectManager();
    const orm::TMappingExplorer& explorer = ItemInfoExplorer(manager);
    for (TIBF_AreaItem* item : items) {
        if (!item || item == areaItemObject) continue;
        {
            std::unique_lock<std::recursive_mutex> lock;
            // The connection's mutex is held while one item's values are copied and released at
            // the end of the inner block, before the rehash. Without an object manager there is no
            // connection to lock.
            if (manager) lock = std::unique_lock(manager->Connection().Mutex());
            for (const orm::TRttiOptimization* member : carried) explorer.CopyValue(areaItemObject, item, member);
        }
        // The copy's stored hash still describes its old values and has to be computed again.
        application.UpdateHash(item, true, true);
    }
}

// Works on a fresh reading of the file's notes document and moves the entries found under either
// earlier hash. With A as the original hash, B as the one Done moved to and C as the new one,
// notes under A and under B both end up under C.
void TSubControllerItemInfo::RekeyNotes(const QString& newHash) {
    TIBF_File* file = application.CurrentFile();
    if (!file) return;
    TAreaItemNoteHelper notes;
    try {
        notes.FromJson(file->AreaItemNotes().ValueOrDefault());
    } catch (const std::exception& e) {
        // An unreadable document is left as it is rather than replaced by an empty one.
        LogMessage(ltInfo, QStringLiteral("Item info: the item notes do not read: %1").arg(rtl::MessageOf(e)));
        return;
    }
    bool moved = false;
    for (const QString& from : {originalHash, movedToHash}) {
        if (from.isEmpty() || from == newHash) continue;
        // A hash without text or photo notes has nothing to move. The document is written back
        // only if something did move, so otherwise the stored text stays exactly as it was.
        if (notes.GetTextNotesForHash(from).isEmpty() && notes.GetPhotoNotesForHash(from).isEmpty()) continue;
        notes.ChangeNotesHash(from, newHash);
        moved = true;
    }
    if (moved) file->SetAreaItemNotes(notes.ToJson());
}

// Makes the measures' filters follow the item, from the original hash and from the one Done may
// have moved them to. For all areas the engine changes all its transformations; otherwise only
// those for the opener's areas. Nothing is done when the item is back at the hash the opener gave.
void TSubControllerItemInfo::ChangeFilters(const QString& newHash, bool allAreas) {
    TMeasuresEngine* engine = dto.measureEngine;
    if (!engine || dto.areaItemHash == newHash) return;
    for (const QString& from : {originalHash, movedToHash}) {
        if (from.isEmpty() || from == newHash) continue;
        if (allAreas)
            engine->ChangeHashInAllTransformations(from, newHash);
        else
            engine->ChangeHashInSpecificTransformations(from, newHash, dto.areaIDs);
    }
}

// The item is rehashed first, because the copies, notes and filters that follow all depend on its
// final values and hash.
void TSubControllerItemInfo::ApplyChangesToAllAreas() {
    application.UpdateHash(areaItemObject, true, true);
    // The items with the original hash, then those with the hash it moved to.
    const QString& moved = movedToHash.isEmpty() ? originalHash : movedToHash;
    // The second hash also finds items that already carried the hash this item moved to. This item
    // may be among them, and CopyInto passes over it.
    CopyInto(GetAreaItemsWithHash(application.CurrentFile(), originalHash, moved));
    const QString newHash = areaItemObject->AreaItemHashID();
    RekeyNotes(newHash);
    ChangeFilters(newHash, true);
}

// Follows the steps for all areas but copies only to the list made by FindObject. For an item
// given with its options that list was left empty, so just the item itself, its notes and the
// filters are brought up to date.
void TSubControllerItemInfo::ApplyChangesToAffectedItems() {
    application.UpdateHash(areaItemObject, true, true);
    CopyInto(affectedItems);
    const QString newHash = areaItemObject->AreaItemHashID();
    RekeyNotes(newHash);
    ChangeFilters(newHash, false);
}

// The notes object stays in place after this, and the destructor may call Release on it once more,
// so Release has to accept a second call.
void TSubControllerItemInfo::ReleaseNoteGrids() {
    if (itemNotes) itemNotes->Release();
}

// Setting closing first turns away a Done or Cancel that arrives while the steps run. The timer
// and the note grids are dealt with while the frame still exists. Close stays last because the
// opener's close callback may release this controller, so no member should be used after it.
void TSubControllerItemInfo::CloseSteps() {
    closing = true;
    scrollboxUpdateTimer->SetEnabled(false);
    DisableForClosing({Frame()->btnDone});
    ReleaseNoteGrids();
    view->SetVisible(false);
    Close();
}
