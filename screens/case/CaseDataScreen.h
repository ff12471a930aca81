#pragma once
// The project overview (screen CaseData): the hub of the application's current file.
// A header with the client's name and address block, the allocation and program; boxes
// that count the file's items, operating schedules, proposals, notes and documents; the
// scripted to-do list (guided audit steps and plain to-dos, AuditStepList.cpp); and a
// sidebar of file actions (mark or unmark as done, text and photo notes, drawings,
// material list, upload). "Undo Mark Project as Done" is offered only for a file marked
// done on this device and not yet uploaded; a file that arrived Done from the server is
// read-only and offers neither marking nor undoing it. Every other case screen, the
// proposal workspace and the documents screen are reached from here through the
// presentation controller and the application's hand-over fields; a screen or pop-up
// that is not registered is not opened (its control does nothing).
//
// Entering publishes the report server's model for the file (a fresh measures engine
// on the file, marked throw-away: the overview never writes it back, so the server
// refuses changes to it). The file's dynamic UI configuration (set by the step
// scripts) shows, hides, enables and disables the controls after every evaluation.
// Leaving saves the file; it stamps it (date, history, a new file in progress) only when
// the user changed it here: a to-do added, edited, completed or deleted, the assessment
// date or a utility changed, whatever a step's button or a pop-up opened here changed
// (notes, photos, documents, items, the material list; saved by the pop-up itself or
// not). Merely looking changes nothing. Before an upload from here the file is stamped
// for what was changed so far, so the server receives it stamped. A pop-up lives in tempSubController from
// its opening to the deferred-close tick after it closes (100 ms on the timer service),
// when it is freed and the list evaluated and refilled; after the upload pop-up the
// screen is entered again, or the project list presented when the file is gone.

#include "app/ScreenRegistry.h"
#include "app/ViewControllerBase.h"
#include "casefile/FileChangeMark.h"
#include "engine/expression/ScriptHost.h"
#include "platform/rtl/Object.h"
#include "platform/ui/Graphics.h"
#include "screens/case/UploadFilePopup.h"

#include <QSet>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class AuditScriptExpression;
class JSONModel_FileConfigItem;
class JSONModel_FileConfigItems;
class TCaseData;
class TControllerPartToolHeader;
class TIBF_File;
class TIBF_ToDo;
class TKelvaneButton;
class TKelvaneImageButton;
class TKOApplication;
class TNavigationHeader;
class TSideBarCaseData;
class TToolHeader;
namespace listview {
class TKOListView;
class TKOListViewItem;
class TKOListItemSimpleControl;
}  // namespace listview
namespace ui {
class Label;
class Text;
class Timer;
}  // namespace ui

// One entry of the to-do list.
struct TAuditStepSortObject {
    int index = 0;   // after sorting: the entry's position in the list
    int order = 0;   // the sort key
    TIBF_ToDo* item = nullptr;
    const AuditScriptExpression* auScript = nullptr;
    bool isAuScript = false;
    bool isSimpleTodo = false;
};

// The step buttons' scripts: the expression engine's handlers (tests replace them).
class IAuditStepScripts {
public:
    virtual ~IAuditStepScripts() = default;
    virtual bool HandleAuditScriptOnClicked(TIBF_File* file, TIBF_ToDo* item, const AuditScriptExpression* script,
                                            TDataAccessorOpenAction& openAction) = 0;
    virtual bool HandleAuditScriptOnClickedLeft(TIBF_File* file, TIBF_ToDo* item, const AuditScriptExpression* script,
                                                TDataAccessorOpenAction& openAction) = 0;
    virtual bool HandleAuditScriptOnClickedInfo(TIBF_File* file, TIBF_ToDo* item, const AuditScriptExpression* script,
                                                TDataAccessorOpenAction& openAction) = 0;
};

class TControllerCaseData : public TViewControllerBaseImpl {
public:
    static constexpr const char* kWaitMessage = "Processing...\r\nThis may take a few moments.";
    static constexpr const char* kNoToDoItems = "There are no todo items in this file.";
    static constexpr const char* kDeleteQuestion = "Do you want to delete this To Do Item?";
    // A step's document button over signed documents that do not read.
    static constexpr const char* kSignedDocumentsUnreadable =
        "The signed documents of this project cannot be read on this device, so this document cannot be opened. "
        "They are left as they are; the program's operator can correct them on the server.";
    static constexpr int kTimerMs = 100;

    TControllerCaseData(TKOApplication& application, TCaseData& view);
    ~TControllerCaseData() override;

    void PrepareView() override;
    void BeforeEnterView() override;
    void AfterEnterView() override;
    void BeforeLeaveView() override;
    void AfterLeaveView() override;
    // The file's stamp (its modification date and its stage's history) as changed
    // here or not, then the save.
    bool StoreLeave(bool quitting) override;
    bool CanLeaveView() override { return true; }

    // The file kind's subtitle ("Site Assessment" ...).
    static QString FileKindText(int fileType);
    // The address block of the client (leading line break, LF line ends).
    static QString AddressBlock(const TIBF_File* file);

    // ---- the to-do list (AuditStepList.cpp) ----------------------------------------------
    void EvaluateAuditStepEnabledCompleted();
    void FillAuditStepList();
    void DoAuditStepButtonClick(listview::TKOListViewItem* item, listview::TKOListItemSimpleControl* object);
    void DoAuditStepOpenAction(const TDataAccessorOpenAction& action, const TAuditStepSortObject& entry);
    // "New": a new plain to-do in the to-do pop-up.
    void AddToDoItem();
    // The program's scripts are the list (else the file's to-dos).
    static bool UsesProgramAuditScripts(const TIBF_File* file);
    // The file's to-do items among the rows the to-do list shows, and how many of
    // them are completed: the plain to-dos, and the file's own steps (visible ones)
    // when the program brings no steps. The program's steps are not among them.
    struct TToDoItemCounts {
        int shown = 0;
        int completed = 0;
    };
    static TToDoItemCounts CountToDoItems(TIBF_File* file);
    static ui::TAlphaColor GetAuditStepRowColor(bool isStep, bool isProgramBased, bool completed, bool enabled);

    // The dynamic configuration of the file's state row applied to the controls.
    void ApplyDynamicUIConfiguration();
    // The file is done on the server (its own state is Done, as it arrived): no mark of
    // this device to take back.
    static bool ArrivedDone(const TIBF_File* file);

    // ---- pop-ups ---------------------------------------------------------------------------
    // A pop-up closed: the deferred close (or, with `reenter`, the deferred re-entry)
    // starts, with the wait text unless `quiet`.
    void StartDeferredClose(bool quiet, bool reenter = false);
    void DoDeferredClose();
    void DoDeferredReenter();

    void SetAuditStepScripts(std::unique_ptr<IAuditStepScripts> scripts) { stepScripts = std::move(scripts); }

    // Fields in the order of the screen's design.
    std::unique_ptr<ui::Timer> timer;
    bool toDoEditMode = false;
    int toDoEditIndex = -1;
    std::unique_ptr<rtl::TObject> tempSubController;
    std::unique_ptr<ui::Timer> deferredCloseTimer;
    bool IsInstallationFile = false;
    bool EnableRecommendations = false;
    bool IsInspectionFile = false;
    bool IsCallbackFile = false;
    std::unique_ptr<JSONModel_FileConfigItems> fileConfigItems;
    JSONModel_FileConfigItem* configItem = nullptr;
    bool isSimplifiedProposal = false;
    int32_t installedCount = 0;
    int32_t totalCount = 0;
    // The members of the current file whose texts do not read ("SignableDocuments",
    // "FileMeasures", ...), found on entering: their counts show "?".
    QSet<QString> unreadableMembers;
    std::unique_ptr<std::vector<TAuditStepSortObject>> auditStepSortObjects;
    std::unique_ptr<ui::Timer> deferredKeyboardCloseTimer;
    std::unique_ptr<TControllerPartToolHeader> cpToolHeader;
    // What the upload pop-ups this screen opens connect to (the server's probe, a call
    // each job is handed to before it starts).
    TUploadFileConnection uploadConnection;

private:
    bool IsPresentable(TViewEnum screen) const;
    void ShowWaitMessage();
    void HideWaitMessage();
    void Present(TViewEnum screen);
    void PresentWithWait(TViewEnum screen, const QString& text);
    void ReadConfiguration();
    void PublishRESTData();
    void FillCounts();
    // Says on the screen which texts of the file cannot be read and which screens
    // cannot show them (the notice hidden when every text reads).
    void ShowUnreadableTexts();
    void UnmarkDone();
    // Opens a pop-up of another folder; nothing when none is registered.
    void OpenCasePopup(struct TCasePopupRequest request, std::function<void(const TCasePopupRequest&)> onClose = {},
                       bool quiet = false);
    void OpenToDoPopup(TIBF_ToDo* item, bool isNew, bool isAuditStep, const QString& html, const QString& title);
    void AddRow(const TAuditStepSortObject& entry, const class JSONAuditStepStateData& state, const QString& title,
                const QString& detail, bool isProgramBased);
    void RunStepHandler(int which, const TAuditStepSortObject& entry);
    // Notes a change the object manager sees in the file or its to-dos and has not
    // written yet (the evaluation's save would hide it).
    void NoteUnsavedChanges();
    // Remembers how the file stands before a pop-up opens or a step's button runs its
    // script; NoteChangesSinceMark notes a change since then, also one already saved:
    // a change the file's setters reported while it was current, or a new text in the
    // columns pop-ups write without a report (the configuration with the assessment
    // date, the history with the material list's lost materials, the signable
    // documents).
    void MarkBeforeChanges();
    void NoteChangesSinceMark();
    // Stamps and saves the file now when it was changed here (before an upload).
    void StampChanges();

    TKOApplication& application;
    TCaseData& view;
    std::unique_ptr<IAuditStepScripts> stepScripts;
    // The to-do a pop-up made new and not yet in the file (freed when dropped).
    std::unique_ptr<TIBF_ToDo> pendingNewToDo;
    // Owned entries of the program's scripts for the rows shown.
    std::unique_ptr<class JSONAuditScripts> programScripts;
    // The user changed the file on this screen since it was entered: leaving stamps it.
    bool fileChanged = false;
    // How the file stood at the last MarkBeforeChanges.
    TFileChangeMark changeMark;
};

class TCaseData : public TScreenFrame {
public:
    TCaseData(ui::Component* owner, TKOApplication& application);
    ~TCaseData() override;
    QString ClassName() const override { return QStringLiteral("TCaseData"); }
    TViewControllerBaseImpl* Controller() override { return controller.get(); }
    TControllerCaseData& CaseDataController() const { return *controller; }
    void ProgramClosing() override;

    TToolHeader* ToolHeader1 = nullptr;
    TNavigationHeader* NavigationHeader1 = nullptr;
    ui::Layout* layContent = nullptr;
    ui::Rectangle* Rectangle1 = nullptr;
    ui::Text* lblTitle = nullptr;
    ui::Text* lblSubTitle = nullptr;
    ui::Text* lblSubTitleAllocation = nullptr;
    TKelvaneButton* btnCallClient = nullptr;
    TKelvaneButton* btnClientInfo = nullptr;
    TKelvaneButton* btnBuildingInfo = nullptr;
    TKelvaneButton* btnProjectInfo = nullptr;
    ui::Layout* Layout16 = nullptr;
    ui::Text* lblProgram = nullptr;
    ui::Text* lblFundingSources = nullptr;
    // What of the file cannot be read, said in words (hidden while all of it reads).
    ui::Rectangle* rectUnreadable = nullptr;
    ui::Text* lblUnreadable = nullptr;
    ui::Rectangle* rectMiddlePart = nullptr;
    ui::Text* lblItems = nullptr;
    TKelvaneImageButton* btnInventory = nullptr;
    ui::Rectangle* Rectangle7 = nullptr;
    TKelvaneImageButton* btnAddItem = nullptr;
    ui::Layout* layOperatingSchedules = nullptr;
    TKelvaneImageButton* btnOperatingSchedules = nullptr;
    ui::Text* lblOperatingSchedules = nullptr;
    ui::Text* lblOperatingScheduleDefault = nullptr;
    ui::Layout* layDirections = nullptr;
    TKelvaneImageButton* btnDirections = nullptr;
    ui::Text* lblBuildingInfo = nullptr;
    ui::Rectangle* Rectangle5 = nullptr;
    TKelvaneImageButton* btnProposals = nullptr;
    ui::Text* lblProposals = nullptr;
    TKelvaneImageButton* btnReadNotes = nullptr;
    ui::Text* lblNotes = nullptr;
    TKelvaneImageButton* btnDocuments = nullptr;
    ui::Text* lblDocuments = nullptr;
    ui::Rectangle* Rectangle6 = nullptr;
    ui::Text* lblToDoList = nullptr;
    TKelvaneButton* btnAddToDoItem = nullptr;
    listview::TKOListView* lvAuditSteps = nullptr;
    ui::Text* lblNoAuditStepItems = nullptr;
    TSideBarCaseData* SideBarCaseData1 = nullptr;

private:
    std::unique_ptr<TControllerCaseData> controller;
};

TScreenFactory CaseDataScreen(TKOApplication& application);
