#pragma once
// The building info (screen BuildingInfo): for the open project file, the building
// notes (the notes panel), the utility bills (one row per utility, with Edit... and
// Remove, and an add button when the file's dynamic configuration asks for it) and
// the generated editors of the building information record. The editors write into
// the record as the user edits; the utility rows and the notes are written into the
// entities when the screen is left, and the file is saved then.
//
// A utility left without a vendor is removed when the screen is left. Removing a row
// (after a Yes) saves the other rows first and reads the rows again. On a file marked
// done the generated editors are disabled; rows and notes stay usable.

#include "app/ScreenRegistry.h"
#include "app/ViewControllerBase.h"
#include "casefile/FileChangeMark.h"
#include "screens/records/UtilityEditorPopup.h"

#include <memory>
#include <vector>

class TBuildingInfo;
class TDefaultViewController;
class TIBF_BuildingInfo;
class TIBF_Utility;
class TKelvaneImageButton;
class TKOApplication;
class TNavigationHeader;
class TNotesPanel;
class TNotesPanelController;
namespace listview {
class TKOListView;
class TKOListViewItem;
class TKOListItemSimpleControl;
}  // namespace listview
namespace ui {
class Label;
class Layout;
class Timer;
class VertScrollBox;
}  // namespace ui

class TControllerBuildinginfo : public TViewControllerBaseImpl {
public:
    static constexpr const char* kWaitMessage = "Processing...\r\nThis may take a few moments.";
    static constexpr const char* kDeleteQuestion = "Delete this utility?";
    static constexpr int kDeferredCloseMs = 10;

    TControllerBuildinginfo(TKOApplication& application, TBuildingInfo& view);
    ~TControllerBuildinginfo() override;

    void PrepareView() override;
    void BeforeEnterView() override;
    void AfterEnterView() override;
    void BeforeLeaveView() override;
    void AfterLeaveView() override;
    bool CanLeaveView() override { return true; }
    // The utility rows, the record's close hook, the notes and the saved notes, then the
    // save; a pop-up still open goes without writing.
    bool StoreLeave(bool quitting) override;

    void LoadUtilities();
    void RefreshUtilityList();
    void UpdateUtilitiesHeight();
    // The add button: the editor for a new utility.
    void AddUtility();
    void DoOnButtonClick(listview::TKOListViewItem* item, listview::TKOListItemSimpleControl* object);
    void DoUtilityEditorClose(rtl::TObject* sender);
    // Writes each row into its utility (a new row into a new utility named by its fuel
    // type), only the values that differ from the stored ones, then removes the
    // utilities left without a vendor.
    void SaveUtilities();
    // Removes the utility from the file and the store and saves the file.
    void DeleteUtility(TIBF_Utility* utility);
    TIBF_Utility* CreateUtility(const QString& fuelType);
    // The file's building record, created empty when missing.
    TIBF_BuildingInfo* EnsureBuildingInfo();

    std::unique_ptr<TDefaultViewController> generatedViewController;
    std::vector<std::unique_ptr<TControllerUtilityDTO>> utilityDTOs;
    std::unique_ptr<TSubControllerEditUtility> tempSubController;
    std::unique_ptr<ui::Timer> deferredCloseTimer;
    TPossibleVendors possibleNewVendors;
    std::unique_ptr<TNotesPanelController> notesPanel;

private:
    void CreateGeneratedEditors();
    void RunInfoCloseHook();
    void OpenEditor(TControllerUtilityDTO* dto);

    TKOApplication& application;
    TBuildingInfo& view;
    // A row being added, owned here while its editor is open.
    std::unique_ptr<TControllerUtilityDTO> pendingNewUtility;
    // How the file stood at entry, and whether a utility was written, created or
    // removed since: leaving marks the file for upload only then.
    TFileChangeMark visitMark;
    bool utilitiesChanged = false;
};

class TBuildingInfo : public TScreenFrame {
public:
    TBuildingInfo(ui::Component* owner, TKOApplication& application);
    ~TBuildingInfo() override;
    QString ClassName() const override { return QStringLiteral("TBuildingInfo"); }
    TViewControllerBaseImpl* Controller() override;
    TControllerBuildinginfo& BuildingController() const { return *controller; }

    TNavigationHeader* NavigationHeader1 = nullptr;
    TNotesPanel* layNotes = nullptr;
    ui::VertScrollBox* VertScrollBox1 = nullptr;
    ui::Layout* layUtilities = nullptr;
    ui::Layout* layHeader = nullptr;
    ui::Label* lblUtilityBills = nullptr;
    ui::Layout* layAddButton = nullptr;
    TKelvaneImageButton* btnAddUtility = nullptr;
    listview::TKOListView* lvUtilities = nullptr;
    ui::Layout* layGeneratedContent = nullptr;

private:
    std::unique_ptr<TControllerBuildinginfo> controller;
};

TScreenFactory BuildingInfoScreen(TKOApplication& application);
