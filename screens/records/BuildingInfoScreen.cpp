/*
 * Shows the current file's utilities, building notes and generated record editors, and writes rows
 * and notes back when the screen is left. On entry each utility is copied into a DTO in
 * utilityDTOs, and the list is drawn from that vector, so a row's index is also its DTO's index.
 * The edit pop-up works on a DTO through a raw pointer; its close callback redraws the list and a
 * short timer frees it afterwards. Entities change only when SaveUtilities runs, on leaving or
 * before a row is removed. AfterLeaveView may drop the DTOs because StoreLeave has used them by
 * then.
 */
#include "screens/records/BuildingInfoScreen.h"

#include "app/ApplicationObject.h"
#include "app/CaseHelpers.h"
#include "app/NavigationHeader.h"
#include "app/PresentationController.h"
#include "app/StyledButtons.h"
#include "casefile/FileStates.h"
#include "controls/listview/ListViewSetups.h"
#include "controls/listview/MultiDetailAppearance.h"
#include "documents/DynamicUIConfiguration.h"
#include "model/FileInfo.h"
#include "model/ProjectFile.h"
#include "model/Settings.h"
#include "model/programlibrary/ValueLists.h"
#include "platform/log/Log.h"
#include "platform/meta/Value.h"
#include "platform/orm/ObjectManager.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ScrollBox.h"
#include "platform/ui/TextControl.h"
#include "platform/ui/Timer.h"
#include "screens/frames/FrameParts.h"
#include "screens/frames/NotesPanel.h"
#include "screens/items/DefaultViewController.h"
#include "screens/records/InfoEditors.h"

#include <algorithm>

using namespace listview;
using UtilityRowNames = TKOMultiDetailAppearanceNames;

namespace {

const QString kFuelProviderListPrefix = QString::fromLatin1(TSubControllerEditUtility::kFuelProviderPrefix);

std::unique_ptr<TKOActionButtonInstanceData> UtilityRowButton(const QString& text, const QString& front) {
    auto data = std::make_unique<TKOActionButtonInstanceData>();
    data->Visible = true;
    data->Text = text;
    data->BackgroundGlyph = QStringLiteral("C");
    data->ForegroundGlyph = front;
    data->BackgroundGlyphColor = 0xFFEEEEEE;
    data->ForegroundGlyphColor = 0xFF000000;
    return data;
}

// The fuel part of a fuel-provider list name, lower-cased.
QString FuelOfProviderList(const QString& listName) { return listName.toLower().mid(kFuelProviderListPrefix.size()); }

}  // namespace

// ---- controller ---------------------------------------------------------------------------------

TControllerBuildinginfo::TControllerBuildinginfo(TKOApplication& application, TBuildingInfo& view)
    : notesPanel(std::make_unique<TNotesPanelController>(*view.layNotes)), application(application), view(view) {}

TControllerBuildinginfo::~TControllerBuildinginfo() {
    // An open pop-up lies on the frame: it goes first.
    tempSubController.reset();
}

void TControllerBuildinginfo::PrepareView() {
    TViewControllerBaseImpl::PrepareView();
    TNavigationHeader& header = *view.NavigationHeader1;
    header.btnLeft->OnClick = [this](rtl::TObject*) {
        application.PresentationController().BackWithWaitMessage(QString::fromLatin1(kWaitMessage));
    };
    header.btnLeft->SetBackgroundGlyphColor(0xFF009900);
    header.btnRight->SetVisible(false);

    TKelvaneImageButton& add = *view.btnAddUtility;
    add.SetText(QString());
    add.SetTextColor(0xFFFFFFFF);
    add.SetBackgroundColor(0xFFFFFFFF);
    add.SetBackgroundGlyphColor(0xFFFFFFFF);
    add.SetForegroundColor(0xFFFFFFFF);
    add.SetBackgroundGlyphSize(48);
    add.SetMiddleGlyph(QStringLiteral("C"));
    add.SetMiddleGlyphColor(0xFF009900);
    add.SetMiddleGlyphSize(32);
    add.SetForegoundGlyph(QStringLiteral("c"));
    add.SetForegroundGlyphSize(32);
    add.OnClick = [this](rtl::TObject*) { AddUtility(); };

    {
        using B = TGenericListViewSetupButton;
        // The setup does its work on the list while it is constructed and is not kept. The two
        // button kinds named here are the ones RefreshUtilityList fills for each row, "Remove" in
        // the middle right place and "Edit..." at the right.
        const TGenericListViewSetup setup(view.lvUtilities, 0xFFFFFFFF, 0xFFFFF7CC,
                                          TGenericListViewSetupButtons{B::ActionButtonMiddleRight, B::ActionButtonRight},
                                          false, false);
    }
    view.lvUtilities->OnButtonClick = [this](rtl::TObject*, TKOListViewItem* item, TKOListItemSimpleControl* object) {
        DoOnButtonClick(item, object);
    };

    // DoUtilityEditorClose is called by the pop-up itself, so freeing the pop-up there would
    // destroy an object whose code is still running. It starts this timer instead, and the tick
    // frees the pop-up. StoreLeave and DoUtilityEditorClose use the timer without a null check, so
    // PrepareView must have run before either.
    deferredCloseTimer = std::make_unique<ui::Timer>();
    deferredCloseTimer->SetEnabled(false);
    deferredCloseTimer->SetInterval(kDeferredCloseMs);
    deferredCloseTimer->OnTimer = [this](rtl::TObject*) {
        // Switched off first, so that one close gives one tick.
        deferredCloseTimer->SetEnabled(false);
        // The pop-up holds a raw pointer to its DTO, so it goes before the pending DTO is freed.
        tempSubController.reset();
        pendingNewUtility.reset();
    };
}

void TControllerBuildinginfo::BeforeEnterView() {
    TViewControllerBaseImpl::BeforeEnterView();
    utilityDTOs.clear();
    // Taken before AfterEnterView creates a missing building record and runs the open hook, so the
    // mark holds the file as it stood before both.
    visitMark.Take(application.CurrentFile());
    utilitiesChanged = false;
    TNavigationHeader& header = *view.NavigationHeader1;
    ShowClientInHeader(header);
    header.lblTitle->SetText(QStringLiteral("Building Info"));

    // Adding utilities is offered only to files whose configuration asks for it.
    bool addVisible = false;
    // Without a file state, or when reading its configuration throws, addVisible stays false and
    // the button is both hidden and disabled. The screen opens all the same.
    if (const TKOFileState* state = GetFileState(application.CurrentFile())) {
        try {
            addVisible = JSONDynamicUIConfiguration::FromJSONString(state->DynamicUIConfiguration().ValueOrDefault(QString()))
                             ->isBtnAddUtilityVisible;
        } catch (const std::exception& e) {
            LogMessage(ltExcept, QStringLiteral("Building info: the dynamic UI configuration cannot be read: %1")
                                     .arg(rtl::MessageOf(e)));
        }
    }
    view.btnAddUtility->SetVisible(addVisible);
    view.btnAddUtility->SetEnabled(addVisible);
}

void TControllerBuildinginfo::AfterEnterView() {
    TViewControllerBaseImpl::AfterEnterView();
    LoadUtilities();
    CreateGeneratedEditors();
    // The record is looked up only now because CreateGeneratedEditors creates a missing one and
    // runs the open hook on it; the panel thus starts from the notes as the hook left them.
    // Without a file the panel gets an empty text and the date 0.
    const TIBF_File* file = application.CurrentFile();
    const TIBF_BuildingInfo* building = file ? file->BuildingInfo() : nullptr;
    notesPanel->Enter(TNotesPanelKind::BuildingInfo, building ? building->Notes().ValueOrDefault(QString()) : QString(),
                      file ? file->LastModifiedDate() : 0);
}

void TControllerBuildinginfo::BeforeLeaveView() {
    TViewControllerBaseImpl::BeforeLeaveView();
    StoreLeave(false);
}

// Both paths return true, and quitting makes no difference to what is written. The order matters:
// the pop-up goes first, then rows, close hook and notes reach the entities, and the save comes
// last.
bool TControllerBuildinginfo::StoreLeave(bool quitting) {
    (void)quitting;
    // A pop-up still open goes without writing; what Done applied stays in its row.
    deferredCloseTimer->SetEnabled(false);
    tempSubController.reset();
    pendingNewUtility.reset();
    TIBF_File* file = application.CurrentFile();
    // With no file there is nothing to write into, but the notes panel was entered all the same
    // and has to be left.
    if (!file) {
        notesPanel->Leave();
        return true;
    }
    // The rows go in before the close hook, so that the hook works on a file whose utilities
    // already hold the edited values.
    SaveUtilities();
    RunInfoCloseHook();
    notesPanel->Leave();
    // The text is asked for after Leave. An absent value leaves the stored notes untouched, while
    // an empty text that is present overwrites them. EnsureBuildingInfo can be dereferenced here
    // because the file was checked above.
    if (const std::optional<QString> text = notesPanel->NotesText()) EnsureBuildingInfo()->SetNotes(*text);
    // Saved notes go into the settings object, not into the project file, so they are skipped when
    // there are no settings.
    if (const std::optional<QString> saved = notesPanel->SavedNotesText())
        if (TKOSettings* settings = application.SettingsObject())
            SetSavedNotesColumn(*settings, TNotesPanelKind::BuildingInfo, *saved);
    // The file counts as changed if a utility was written, created or removed during the visit, or
    // if it differs from the mark taken at entry. Anything written into the file after this call
    // would miss this save.
    SaveRecordScreen(application, utilitiesChanged || visitMark.ChangedSince(file));
    return true;
}

void TControllerBuildinginfo::AfterLeaveView() {
    TViewControllerBaseImpl::AfterLeaveView();
    // The generated view is released while its controller still exists. There is no controller if
    // the screen was entered without a file.
    if (generatedViewController) generatedViewController->FreeView();
    generatedViewController.reset();
    view.lvUtilities->ClearItems();
    utilityDTOs.clear();
}

TIBF_BuildingInfo* TControllerBuildinginfo::EnsureBuildingInfo() {
    TIBF_File* file = application.CurrentFile();
    // Null comes back only when no file is open, and callers that have not checked the file must
    // test for it.
    if (!file) return nullptr;
    if (!file->BuildingInfo()) file->SetBuildingInfo(new TIBF_BuildingInfo());
    return file->BuildingInfo();
}

void TControllerBuildinginfo::CreateGeneratedEditors() {
    TIBF_File* file = application.CurrentFile();
    TIBF_BuildingInfo* building = EnsureBuildingInfo();
    if (!file || !building) return;
    // The hook runs before the editors are built, so values it sets in the record are the ones
    // they show.
    RunRecordInfoOpenHook(file, building);
    generatedViewController = std::make_unique<TDefaultViewController>(false, view.layNotes->rectNote);
    generatedViewController->SetBusinessObject(building, false, nullptr, nullptr, QString());
    // The read-only state is passed to the generated editors alone; the utility rows and the notes
    // panel do not get it.
    CreateRecordEditors(*generatedViewController, *view.layGeneratedContent, application.IsCurrentFileReadOnly());
}

void TControllerBuildinginfo::RunInfoCloseHook() { RunRecordInfoCloseHook(application.CurrentFile(), EnsureBuildingInfo()); }

// ---- the utility rows ----------------------------------------------------------------------------

void TControllerBuildinginfo::LoadUtilities() {
    // This frees all the DTOs. Edits that exist only in them are lost, which is why the Remove
    // answer calls SaveUtilities first, and a raw pointer to a DTO taken earlier must not be
    // followed afterwards.
    utilityDTOs.clear();
    if (TIBF_File* file = application.CurrentFile())
        if (const meta::TList<TIBF_Utility*>* utilities = file->Utilities())
            for (TIBF_Utility* utility : *utilities)
                if (utility) utilityDTOs.push_back(UtilityDTOFromUtility(*utility));
    RefreshUtilityList();
    UpdateUtilitiesHeight();
}

void TControllerBuildinginfo::RefreshUtilityList() {
    // Rows are added in the order of utilityDTOs, with none skipped, because DoOnButtonClick turns
    // a row's index straight into a vector index. Sorting or filtering the list alone would make
    // the buttons act on the wrong utility.
    TKOListView* list = view.lvUtilities;
    list->BeginUpdate();
    // The selection is dropped before the rows are cleared, so that it does not refer to a row
    // that is gone.
    list->SetSelected(nullptr);
    list->ClearItems();
    for (const auto& dto : utilityDTOs) {
        TKOListViewItem* row = list->Items().Add();
        row->SetText(QStringLiteral("%1 Vendor: %2").arg(dto->fuelType, dto->providerName));
        row->SetData(UtilityRowNames::Detail1, meta::TValue(QStringLiteral("Account Number: %1").arg(dto->accountNumber)));
        // With a unit cost of 0 and no vendor the text is "UNIT COST NOT SET! VENDOR NOT SET!". If
        // only the vendor is missing, the leading space of the second part is trimmed away. With
        // both set, Detail2 is not filled at all.
        QString missing;
        if (dto->unitCost == 0) missing = QStringLiteral("UNIT COST NOT SET!");
        if (dto->providerName.isEmpty()) missing += QStringLiteral(" VENDOR NOT SET!");
        missing = missing.trimmed();
        if (!missing.isEmpty()) row->SetData(UtilityRowNames::Detail2, meta::TValue(missing));
        auto background = std::make_unique<TKOBackgroundInstanceData>();
        background->Color = 0x00000000;
        background->SelectedColor = 0xFF009900;
        background->borderColor = 0xFF777777;
        background->borderSelectedColor = 0xFFEEEEEE;
        background->borderSides = ui::SideBottom;
        row->SetData(UtilityRowNames::Background, std::move(background));
        row->SetData(UtilityRowNames::ButtonRight, UtilityRowButton(QStringLiteral("Edit..."), QStringLiteral("#")));
        row->SetData(UtilityRowNames::ButtonMiddleRight, UtilityRowButton(QStringLiteral("Remove"), QStringLiteral("$")));
    }
    list->EndUpdate();

    // The vendors a new utility may get: those of the fuel-provider lists whose fuel
    // type has no row yet, the scripts' temporary lists before the program's, the
    // first list offering a vendor name keeping it.
    possibleNewVendors.clear();
    // This part runs on each redraw, so the vendors on offer follow the rows: a fuel type becomes
    // available again once its last row is removed.
    TIBF_File* file = application.CurrentFile();
    const TIBF_Program* program = file ? file->_Program() : nullptr;
    try {
        QStringList usedFuelTypes;
        // Lower-cased because FuelOfProviderList lower-cases too. A row with the fuel type
        // "Natural Gas" is held as "natural gas" and rules out the list named with the prefix
        // followed by "Natural Gas". The prefix itself must match in exact case.
        for (const auto& dto : utilityDTOs) usedFuelTypes << dto->fuelType.toLower();
        const auto offered = [&](const QString& name) {
            return name.startsWith(kFuelProviderListPrefix, Qt::CaseSensitive) &&
                   !usedFuelTypes.contains(FuelOfProviderList(name));
        };
        QStringList names;
        for (const QString& name : TemporaryValueListOverrides().GetValueListNames())
            if (offered(name)) names << name;
        // A snapshot of the temporary lists' names, taken before the program's names are appended.
        // A program list with one of these names, in whatever case, is passed over; program lists
        // are not compared with each other.
        const QStringList overridden = names;
        for (const QString& name : GetProgramValueListNames(program))
            if (offered(name) && !overridden.contains(name, Qt::CaseInsensitive)) names << name;
        for (const QString& name : names) {
            // The call needs this argument, but its value is not looked at here.
            bool allowManualEntry = false;
            for (const QString& vendor : GetValueListValues(program, name, allowManualEntry)) {
                // Vendor names are compared without regard to case. If the first list offers "City
                // Gas" and a later one "CITY GAS", only "City Gas" is kept, paired with the first
                // list's name, and that name tells which fuel the vendor stands for.
                const bool known = std::any_of(possibleNewVendors.begin(), possibleNewVendors.end(), [&](const auto& entry) {
                    return entry.first.compare(vendor, Qt::CaseInsensitive) == 0;
                });
                if (!known) possibleNewVendors.emplace_back(vendor, name);
            }
        }
    } catch (const std::exception& e) {
        // The rows are already drawn at this point, and vendors gathered before the failure stay
        // on offer.
        LogMessage(ltExcept, QStringLiteral("Building info: the vendors' value lists cannot be read: %1").arg(rtl::MessageOf(e)));
    }
}

void TControllerBuildinginfo::UpdateUtilitiesHeight() {
    // The list lies in a scroll box and gets whatever height the two fixed layouts leave, so the
    // whole block is made tall enough for every row. With no rows that is 52 + 33 = 85, the height
    // set in the constructor; three rows of, say, 60 would give 180 + 85 = 265.
    view.layUtilities->SetHeight(float(utilityDTOs.size()) * float(view.lvUtilities->GetDefaultItemHeight()) +
                                 view.layAddButton->Height() + view.layHeader->Height());
}

void TControllerBuildinginfo::OpenEditor(TControllerUtilityDTO* dto) {
    if (tempSubController || !dto) return;  // one pop-up at a time
    TIBF_File* file = application.CurrentFile();
    auto popup = std::make_unique<TSubControllerEditUtility>(file ? file->_Program() : nullptr);
    popup->dto = dto;
    // Only a new utility gets the vendors collected by RefreshUtilityList; an existing row opens
    // without them.
    if (dto->isAddNewUtility) popup->possibleNewVendors = possibleNewVendors;
    popup->SetOnClose([this](rtl::TObject* sender) { DoUtilityEditorClose(sender); });
    // The reference is taken before the pointer is moved away. The pop-up is stored before it is
    // presented, so the check for an open one already holds while it appears.
    TSubControllerEditUtility& shown = *popup;
    tempSubController = std::move(popup);
    shown.Present(&view);
}

void TControllerBuildinginfo::AddUtility() {
    // OpenEditor makes the same check, but here it has to come before pendingNewUtility is
    // replaced: that would free the DTO an open pop-up is still editing. A closed pop-up counts as
    // open until the timer's tick, so a click in between does nothing.
    if (tempSubController) return;
    auto dto = std::make_unique<TControllerUtilityDTO>();
    dto->isAddNewUtility = true;
    dto->jsonData = NewUtilityData();
    pendingNewUtility = std::move(dto);
    OpenEditor(pendingNewUtility.get());
}

void TControllerBuildinginfo::DoUtilityEditorClose(rtl::TObject* sender) {
    auto* popup = dynamic_cast<TSubControllerEditUtility*>(sender);
    TControllerUtilityDTO* dto = popup ? popup->dto : nullptr;
    // For an existing row this is skipped, as its DTO is already in utilityDTOs and was edited in
    // place.
    if (dto && dto->isAddNewUtility && pendingNewUtility.get() == dto) {
        // A utility kept with Done is a row of the list from now on: "Edit..." opens
        // it with its values and changes it in place.
        if (dto->isOkNewUtility) {
            dto->isAddNewUtility = false;
            // The move hands over ownership without moving the DTO itself, so the pop-up's pointer
            // stays good. It also leaves pendingNewUtility empty, so the timer's reset cannot free
            // the new row.
            utilityDTOs.push_back(std::move(pendingNewUtility));
        }
        // A cancelled new row goes with the pop-up, on the timer's tick.
    }
    // Besides showing the new values, this takes the fuel type just used out of the vendors for
    // the next new utility.
    RefreshUtilityList();
    UpdateUtilitiesHeight();
    deferredCloseTimer->SetEnabled(true);
}

void TControllerBuildinginfo::DoOnButtonClick(TKOListViewItem* item, TKOListItemSimpleControl* object) {
    if (!item || !object) return;
    const int index = item->Index();
    // The index is checked against the DTOs, not the list, since it is the vector that is read
    // next.
    if (index < 0 || index >= int(utilityDTOs.size())) return;
    TControllerUtilityDTO* dto = utilityDTOs[size_t(index)].get();
    const QString& name = object->Name();
    if (name == UtilityRowNames::ButtonRight) {
        OpenEditor(dto);
    } else if (name == UtilityRowNames::ButtonMiddleRight) {
        ui::Dialogs::MessageDlg(QString::fromLatin1(kDeleteQuestion), ui::MsgDlgType::Confirmation, ui::mbYesNo, ui::mbYes,
                                [this, dto](ui::TModalResult result) {
                                    if (result != ui::mrYes) return;
                                    // The screen may have been left, or the rows read again, meanwhile.
                                    const bool shown = std::any_of(utilityDTOs.begin(), utilityDTOs.end(),
                                                                   [dto](const auto& row) { return row.get() == dto; });
                                    if (!shown) return;
                                    // LoadUtilities below rebuilds all rows from the entities, so
                                    // edits still waiting in the other DTOs have to be stored
                                    // first.
                                    SaveUtilities();
                                    // The pointer is tested after the save, not before:
                                    // SaveUtilities clears it when it has just deleted this
                                    // utility for want of a vendor, and a new row without a vendor
                                    // never got one.
                                    if (dto->utility) DeleteUtility(dto->utility);
                                    // This frees dto, so nothing after it may use the pointer.
                                    LoadUtilities();
                                });
    }
}

// ---- writing the rows -----------------------------------------------------------------------------

TIBF_Utility* TControllerBuildinginfo::CreateUtility(const QString& fuelType) {
    // A file must be open, because it is used unchecked; SaveUtilities makes sure of that before
    // it calls.
    TIBF_File* file = application.CurrentFile();
    auto* utility = new TIBF_Utility();
    utility->SetFuelType(fuelType);
    // Both directions of the link are set, the file's list and the utility's own file, before the
    // hash is updated and the anchor saved. At that point the utility carries just its fuel type;
    // SaveUtilities writes the other values afterwards.
    file->Utilities()->Add(utility);
    utility->Set_File(file);
    utilitiesChanged = true;
    application.UpdateHash(file, false, true);
    application.SaveAnchor();
    return utility;
}

void TControllerBuildinginfo::DeleteUtility(TIBF_Utility* utility) {
    TIBF_File* file = application.CurrentFile();
    // A utility that is not in the file's list is left alone, so a second call for the same one
    // does nothing.
    if (!file || !utility || !file->Utilities()->Contains(utility)) return;
    file->Utilities()->Remove(utility);
    utilitiesChanged = true;
    // Only an entity the object manager knows is removed from the store; one not attached is just
    // taken out of the file's list.
    if (orm::TObjectManager* manager = application.ObjectManager())
        if (manager->IsAttached(utility)) manager->Remove(utility);
    application.UpdateHash(file, true, true);
    application.SaveAnchor();
}

// Works in two passes: each row is written into its utility, then the file's utilities without a
// vendor are removed. The second pass sees the vendors just written, so clearing the vendor in the
// editor removes the utility in the same save.
void TControllerBuildinginfo::SaveUtilities() {
    TIBF_File* file = application.CurrentFile();
    if (!file) return;
    for (const auto& dto : utilityDTOs) {
        bool created = false;
        if (!dto->utility) {
            // A new row without a vendor would be removed at once: it is not stored.
            if (dto->providerName.isEmpty()) continue;
            // Kept in the DTO, so a later save updates this utility instead of creating another.
            dto->utility = CreateUtility(dto->fuelType);
            created = true;
        } else if (!file->Utilities()->Contains(dto->utility)) {
            continue;  // no longer the file's
        }
        if (WriteUtilityDTO(*dto, *dto->utility, !created)) utilitiesChanged = true;
    }
    // A utility without a vendor is not kept.
    meta::TList<TIBF_Utility*>& utilities = *file->Utilities();
    // Runs from the end because DeleteUtility takes the entry out of this same list. With three
    // entries, removing index 2 leaves 1 and 0 where they were, whereas a forward loop would skip
    // the entry after each removal.
    for (int i = utilities.Count() - 1; i >= 0; --i) {
        TIBF_Utility* utility = utilities[i];
        // This looks at all utilities of the file, not just those with a row.
        if (utility && utility->Name().isEmpty()) {
            // The DTOs let go of the utility before it is deleted. The row then counts as not
            // stored, and without a vendor the next save passes it over.
            for (const auto& dto : utilityDTOs)
                if (dto->utility == utility) dto->utility = nullptr;
            DeleteUtility(utility);
        }
    }
}

// ---- frame ----------------------------------------------------------------------------------------

TBuildingInfo::TBuildingInfo(ui::Component* owner, TKOApplication& application) : TScreenFrame(owner) {
    SetName(QStringLiteral("BuildingInfo"));
    SetSize(768, 1024);
    SetAlign(ui::AlignLayout::Client);

    const TInfoScreenFrame parts = AddInfoScreenFrame(this, TNotesPanelKind::BuildingInfo);
    NavigationHeader1 = parts.navigationHeader;
    layNotes = parts.notes;
    VertScrollBox1 = parts.scrollBox;

    layUtilities = new ui::Layout(this);
    layUtilities->SetName(QStringLiteral("layUtilities"));
    layUtilities->SetAlign(ui::AlignLayout::Top);
    // 85 is the header's 33 plus the button row's 52. UpdateUtilitiesHeight adds the height of the
    // rows to it.
    layUtilities->SetBounds(0, 0, 748, 85);
    layUtilities->SetMargins(ui::Bounds(20, 0, 0, 0));
    layUtilities->SetParent(VertScrollBox1);
    layHeader = new ui::Layout(this);
    layHeader->SetName(QStringLiteral("layHeader"));
    layHeader->SetAlign(ui::AlignLayout::Top);
    layHeader->SetBounds(0, 0, 748, 33);
    layHeader->SetParent(layUtilities);
    // Dark grey as the notes panel's caption: the screen is white, and a pale colour
    // would not read on it.
    lblUtilityBills = frames::AddLabel(this, layHeader, QStringLiteral("lblUtilityBills"), ui::AlignLayout::Client, 16,
                                       0xFF333333, QStringLiteral("Utility Bills"));
    lblUtilityBills->SetFontStyle(ui::FontBold);
    lblUtilityBills->SetTextAlign(ui::TextAlign::Leading);
    layAddButton = new ui::Layout(this);
    layAddButton->SetName(QStringLiteral("layAddButton"));
    layAddButton->SetAlign(ui::AlignLayout::Top);
    layAddButton->SetBounds(0, 33, 748, 52);
    layAddButton->SetParent(layUtilities);
    btnAddUtility = frames::AddImageButton(this, layAddButton, QStringLiteral("btnAddUtility"), ui::AlignLayout::Left, QString());
    btnAddUtility->SetBounds(0, 0, 52, 52);
    // No caption: the glyphs fill the button, over the caption's room.
    btnAddUtility->SetGlyphMargins(ui::Bounds(0, 0, 0, -36));
    lvUtilities = new TKOListView(this);
    lvUtilities->SetName(QStringLiteral("lvUtilities"));
    // Takes what is left below the header and the button row, which is the height of the rows.
    lvUtilities->SetAlign(ui::AlignLayout::Client);
    lvUtilities->SetParent(layUtilities);

    layGeneratedContent = new ui::Layout(this);
    layGeneratedContent->SetName(QStringLiteral("layGeneratedContent"));
    layGeneratedContent->SetAlign(ui::AlignLayout::Top);
    // Top-aligned parts are stacked by their position, so the very large y keeps the generated
    // editors below the utilities, however tall that block grows.
    layGeneratedContent->SetBounds(0, 100000, 768, 10);
    layGeneratedContent->SetParent(VertScrollBox1);

    // Comes last because the controller's constructor already builds its notes panel controller on
    // layNotes.
    controller = std::make_unique<TControllerBuildinginfo>(application, *this);
}

TBuildingInfo::~TBuildingInfo() {
    // The pop-up's layer lies on this frame: it goes first.
    if (controller) controller->tempSubController.reset();
}

TViewControllerBaseImpl* TBuildingInfo::Controller() { return controller.get(); }

TScreenFactory BuildingInfoScreen(TKOApplication& application) { return FrameFactory<TBuildingInfo>(application); }
