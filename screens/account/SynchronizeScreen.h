#pragma once
// The synchronisation screen. Entering it computes and stores the proposal results
// of every local project file, rehashes the files and tells how many are marked as
// done. "Sync All", "Sync Files Only", the photo button and the hidden "Update
// Programs" each run one synchronisation job with their own stage list (the file
// configurations' skip switches leave stages out of "Sync All"). While the job runs the
// screen shows the current step, a progress line and a growing log, offers Cancel
// (with a 45-second watchdog for a job that does not stop) and cannot be left. At the
// end it stores the log in the settings and shows "Sync Complete" for a completed job
// that stored everything, "Sync Failed" for one that stopped on a failure, and for a
// job that did not store a file, program or report what it did not store, why and
// what to do, above "Close This Window" and at the end of the log. Cancel gives up
// the request in flight at once; nothing more is sent.

#include "app/ScreenRegistry.h"
#include "app/ViewControllerBase.h"
#include "sync/SyncJob.h"

#include <functional>
#include <memory>
#include <vector>

class TKelvaneButton;
class TKOApplication;
class TIBF_File;
class TToolHeaderSimple;
class TControllerPartToolHeaderSimple;
class TSynchronize;
namespace ui {
class FloatAnimation;
class InnerGlowEffect;
class Memo;
class Rectangle;
class TabControl;
class TabItem;
class Text;
class Timer;
}  // namespace ui

class TControllerSynchronize : public TViewControllerBaseImpl {
public:
    static constexpr int kCancelWatchdogMs = 45000;
    static constexpr const char* kWaitMessage = "Processing...\r\nThis may take a few moments.";

    TControllerSynchronize(TKOApplication& application, TSynchronize& view);
    ~TControllerSynchronize() override;

    void PrepareView() override;
    void BeforeEnterView() override;
    void AfterEnterView() override;
    void BeforeLeaveView() override;
    void AfterLeaveView() override;
    bool CanLeaveView() override { return canLeave; }

    // The buttons' actions.
    void SyncAll();
    void SyncFilesOnly();
    void GetPhotos();
    void UpdatePrograms();
    void CancelPressed();
    void CloseWindow();
    void CopyLog();
    void WatchdogTick();

    // The stage lists of the buttons.
    std::vector<TKVESyncStage> SyncAllStages() const;
    static std::vector<TKVESyncStage> SyncFilesOnlyStages();
    static std::vector<TKVESyncStage> GetPhotosStages();
    static std::vector<TKVESyncStage> UpdateProgramsStages();
    // The confirmation memo's first line for a number of done files.
    static QString DoneFilesSentence(int count);

    // Computes and stores the proposal results of one file; false when they could not
    // be computed (the file keeps its previous results). The proposal engine by
    // default; tests put a recorder in.
    std::function<bool(TIBF_File* file)> ComputeProposalResults;
    // Called with each new job before it runs (tests shorten its time-out).
    std::function<void(TKVESyncThread&)> OnJobCreated;

    std::unique_ptr<TControllerPartToolHeaderSimple> cpToolHeaderSimple;
    std::vector<TIBF_File*> completedCases;
    int numberOfClosedFiles = 0;
    ui::Timer* retryTimer = nullptr;
    bool canLeave = true;
    TKVESyncThread* syncThread = nullptr;
    bool cancelRequested = false;
    ui::Timer* cancelWatchdog = nullptr;
    bool bSkipGetPhotos = false, bSkipGetUser = false, bSkipGetDefinitions = false, bSkipGetValueListItems = false,
         bSkipGetAreaItems = false, bSkipGetPrograms = false, bSkipGetFiles = false, bSkipGetSpecificFile = false,
         bSkipUpdateAreaItems = false, bSkipUpdateValueLists = false, bSkipPostFiles = false, bSkipPostCurrentFile = false,
         bSkipPostPhotos = false, bSkipPostCurrentFilePhotos = false, bSkipPostDownloadActivities = false,
         bSkipPostUploadActivities = false, bSkipGetMissingLogos = false, bSkipUpdateUser = false, bSkipSendEmail = false;
    bool bShowSyncGetPhotosButton = false;
    bool bShowSyncFilesButton = false;
    // The outcome of the last job that ended (NotFinished before the first).
    TKVEJobOutcome lastOutcome = TKVEJobOutcome::NotFinished;

private:
    bool PrepareJob();
    void StartJob(const std::vector<TKVESyncStage>& stages);
    void ReadFileConfigurations();
    void ComputeAllResults(const std::vector<TIBF_File*>& files);
    void ResetButtons();
    void SetGlyphsRunning(bool on);
    void Log(const QString& line);
    void StageStart(TKVESyncStage current);
    void StageEnd(TKVESyncStage current, bool succeeded);
    void StageProgress(TKVESyncStage current, const QString& message);
    void Done(TKVESyncThread* job);
    void Cancelled();
    void ShowOutcome(bool completed, const QStringList& notStored);
    void GoBack();

    TKOApplication& application;
    TSynchronize& view;
    std::shared_ptr<int> alive = std::make_shared<int>(0);
};

class TSynchronize : public TScreenFrame {
public:
    TSynchronize(ui::Component* owner, TKOApplication& application);
    ~TSynchronize() override;
    QString ClassName() const override { return QStringLiteral("TSynchronize"); }
    TViewControllerBaseImpl* Controller() override { return controller.get(); }
    TControllerSynchronize& SynchronizeController() const { return *controller; }

    TToolHeaderSimple* ToolHeaderSimple1 = nullptr;
    ui::Rectangle* rectPanel = nullptr;
    ui::Rectangle* layButtons = nullptr;
    TKelvaneButton* btnCancel = nullptr;
    TKelvaneButton* btnSyncAll = nullptr;
    TKelvaneButton* btnGetPhotos = nullptr;
    TKelvaneButton* btnUpdatePrograms = nullptr;
    TKelvaneButton* btnSyncFiles = nullptr;
    ui::TabControl* tcPages = nullptr;
    ui::TabItem* tiConfirm = nullptr;
    ui::TabItem* tiComplete = nullptr;
    ui::Memo* memConfirm = nullptr;
    ui::Text* lblComplete = nullptr;
    // What the last job did not store, below lblComplete; hidden when it stored everything.
    ui::Text* lblNotStored = nullptr;
    TKelvaneButton* btnClose = nullptr;
    ui::Text* glyphStep = nullptr;
    ui::Text* glyphProgress = nullptr;
    ui::InnerGlowEffect* effectStep = nullptr;
    ui::InnerGlowEffect* effectProgress = nullptr;
    ui::FloatAnimation* animationStep = nullptr;
    ui::FloatAnimation* animationProgress = nullptr;
    ui::Text* lblStep = nullptr;
    ui::Text* lblProgress = nullptr;
    ui::Memo* memLog = nullptr;
    TKelvaneButton* btnCopyLog = nullptr;
    ui::Text* lblBuildNumber = nullptr;

private:
    std::unique_ptr<TControllerSynchronize> controller;
};

TScreenFactory SynchronizeScreen(TKOApplication& application);
