#pragma once
// The project list (screen Home): the project files held on the device, one row each
// with the client, its address, a state chip and a type chip with the assessment
// date, a one-line summary, and Delete, Directions and View Project. Typing in the
// search field narrows the rows word by word (TItemLookup); the count label and the
// info header tell how many show. The sidebar leads to the account screen, the new
// file setup and the synchronisation screen, whose badge counts the finished files
// waiting for upload.
//
// The list is the bottom of the history: every entry clears the current file and
// rebuilds the list from the store, every exit empties it. A row action makes the
// row's file current and hands it to the next screen (View Project), or opens the map
// search for its client (Directions), or deletes it after a confirmation (Delete).
// Each of these runs on a one-shot timer and carries its own file; while one of a kind
// is pending, another of its kind is refused with a stand-by message and the pending
// one goes on with its file. Opening and deleting also refuse each other. A screen
// that is not registered (the overview, the client info) is not presented: its row
// button does nothing, and the return from the new file setup then shows the list with
// the new file.

#include "app/ScreenRegistry.h"
#include "app/ViewControllerBase.h"
#include "casefile/ItemLookup.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/Graphics.h"

#include <memory>
#include <unordered_map>

class TKelvaneButton;
class TKelvaneImageButton;
class TKOApplication;
class TIBF_File;
class TNavigationHeader;
class TSearchInfoHeader;
class TSideBarHome;
class TToolHeaderSimple;
class TControllerPartToolHeaderSimple;
class THome;
namespace listview {
class TKOListView;
class TKOListViewItem;
class TKOListItemSimpleControl;
}  // namespace listview
namespace ui {
class Edit;
class Label;
class Timer;
}  // namespace ui

// The chip texts and colours of a project row.
struct TProjectChip {
    QString Text;
    ui::TAlphaColor TextColor = 0;
    ui::TAlphaColor BackgroundColor = 0;
};

// What a file's row shows, read from the store once per entry of the list.
struct TProjectRowContent {
    QString Company;
    QString StreetAddress1;
    QString City;
    QString Summary;
    TProjectChip State;
    TProjectChip Type;
    // Rows of files with a state of their own on this device offer no directions.
    bool OffersDirections = true;
};

class TControllerHome : public TViewControllerBaseImpl {
public:
    static constexpr const char* kWaitMessage = "Processing...\r\nThis may take a few moments.";
    static constexpr const char* kStandByMessage = "Please stand by, processing existing request...";
    static constexpr const char* kStandByDeleteMessage = "Please stand by, processing existing delete request...";
    static constexpr const char* kDeleteQuestion = "Do you want to delete the Project and all its content?";
    static constexpr ui::TAlphaColor kTagLineColor = 0xFFFFFFFF;
    static constexpr ui::TAlphaColor kTagLineColorSelected = 0xFFFFF7CC;

    TControllerHome(TKOApplication& application, THome& view);
    ~TControllerHome() override;

    void PrepareView() override;
    void BeforeEnterView() override;
    void AfterEnterView() override;
    void BeforeLeaveView() override;
    void AfterLeaveView() override;
    bool CanLeaveView() override { return true; }
    // The list is the bottom of the history.
    bool CanGoBackView() override { return false; }
    // The return from the new file setup: the new current file's client info opens
    // with the overview under it, after a 10 ms tick.
    void BackFromModalView(void* data) override;

    // Loads the anchor's files into the lookup, earliest assessment date first (files
    // without a date before all), with the catalogue load paused meanwhile.
    void IntializeLookupList();
    // The text the filter searches: company, street, city and zip, each followed by a
    // blank when not empty. A file without client info gets an empty one, saved.
    QString ItemLookupObjectToString(rtl::TObject* object);
    // The search field's text applied to the lookup, then the rows and counts; the
    // same text twice in a row (a keystroke reported by two events) filters once.
    void FilterAction();
    // The rows of the lookup's filtered list, and the last synchronisation's date and
    // time on the sidebar.
    void FillProjectList();
    // The count label, the info header and the clear button.
    void UpdateProjectCountInfo();
    // The row buttons: "ButtonRight" (View Project), "ButtonMiddleRight" (Directions,
    // only on rows that offer it), "ButtonMiddleLeft" (Delete).
    void DoOnButtonClick(listview::TKOListViewItem* item, listview::TKOListItemSimpleControl* object);

    // The content of the file's row: read once per entry, then kept for the rows the
    // filter rebuilds (nothing the list shows changes while it is shown).
    const TProjectRowContent& RowContent(TIBF_File* file);
    // The one-line summary of a file (the rows' bottom line).
    QString GetProjectSummaryText(TIBF_File* file) const;
    // The state chip: DONE (marked done by either mark), IN PROGRESS or NEW.
    static TProjectChip StateChip(const TIBF_File* file);
    // The type chip: the file's kind, and for site assessments the assessment date in
    // local time; "Site Assessment Date: not assigned" without a date, whatever the
    // kind.
    static TProjectChip TypeChip(const TIBF_File* file);
    // The assessment date (UTC) of the last stage of the file's configuration; 0 when
    // unset or when the configuration does not read.
    static rtl::TDateTime AssessmentDate(const TIBF_File* file);

    // Handlers of the timers.
    void DoDelayTimer();
    void DoDelayTimerLeave();
    void DoDelayDeleteTimer();
    void DoDelayGeoCodeTimer();

    std::unique_ptr<TControllerPartToolHeaderSimple> cpToolHeaderSimple;
    TItemLookup itemLookup;
    std::unique_ptr<ui::Timer> delayTimer;
    std::unique_ptr<ui::Timer> delayTimerLeave;
    std::unique_ptr<ui::Timer> delayDeleteTimer;
    std::unique_ptr<ui::Timer> delayGeoCodeTimer;
    bool isDirectionsButtonDisabled = false;

private:
    bool IsPresentable(TViewEnum view) const;
    void ShowWaitMessage();
    void HideWaitMessage();
    // The file of the row (its place in the filtered list), or null.
    TIBF_File* FileOfRow(listview::TKOListViewItem* item) const;
    void AddRow(TIBF_File* file);
    // Rebuilds the lookup, the rows and the counts (after a deletion).
    void Reload();
    // The enter steps of the screen, for a return that does not leave it.
    void Refresh();

    TKOApplication& application;
    THome& view;
    // What the pending requests work on.
    TIBF_File* openFile = nullptr;
    TIBF_File* deleteFile = nullptr;
    TIBF_File* geoCodeFile = nullptr;
    // The text the lookup was last filtered with.
    QString appliedFilter;
    std::unordered_map<const TIBF_File*, TProjectRowContent> rowContents;
};

class THome : public TScreenFrame {
public:
    THome(ui::Component* owner, TKOApplication& application);
    ~THome() override;
    QString ClassName() const override { return QStringLiteral("THome"); }
    TViewControllerBaseImpl* Controller() override { return controller.get(); }
    TControllerHome& HomeController() const { return *controller; }

    TToolHeaderSimple* ToolHeaderSimple1 = nullptr;
    TNavigationHeader* NavigationHeader1 = nullptr;
    ui::Rectangle* Rectangle2 = nullptr;
    ui::Label* lblFileCount = nullptr;
    ui::Edit* edtSearch = nullptr;
    TKelvaneButton* btnClear = nullptr;
    TKelvaneImageButton* KelvaneImageButton1 = nullptr;
    TSearchInfoHeader* SearchInfoHeader1 = nullptr;
    listview::TKOListView* KOListView1 = nullptr;
    TSideBarHome* SideBarHome1 = nullptr;

private:
    std::unique_ptr<TControllerHome> controller;
};

TScreenFactory HomeScreen(TKOApplication& application);
