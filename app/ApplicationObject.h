#pragma once
// TKOApplication: the one application object. It owns the local database, the
// start-up object, the presentation controller, the catalogue lookup, the area-item
// permissions and the four per-program caches; holds the calculation defaults, the
// current program and file with the state screens hand to one another; starts the
// application (Startup) and performs every change of stored data that the screens,
// the engines and the synchronisation ask for: the hash update, the anchor save, the
// rehash of all files, the removal and recovery of areas, items and files and the
// history records.
//
// It implements the model's application services and the connection services of the
// server clients. Operations run on the main thread, except SaveAnchor, RefreshAnchor
// and the start-up object's ReloadSettings and CheckAnchorObject, which the
// synchronisation job also runs on its worker thread, and currentRESTData, read by the
// report server's threads.
//
// The application is the report server's host: it holds the model a screen publishes
// for the server (currentRESTData) and takes the documents the report page sends back
// (SendSignableDocumentReceived); the program hands both to the server.
//
// Change tracking is suppressed only on the thread that runs a synchronisation or
// reads an object graph (model/ApplicationServices.h): an edit made on the main thread
// meanwhile still marks its file modified.

#include "app/RestServiceModel.h"
#include "app/ViewEnum.h"
#include "model/ApplicationServices.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Guid.h"
#include "sync/ConnectionServices.h"

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace orm {
class TObjectManager;
}
namespace ui {
class Bitmap;
class CalloutPanel;
}
class IAreaItemLookup;
class IMainViewController;
class TAreaItemPermissions;
class TKelvaneObjectManager;
class TLocalDatabase;
class TPresentationController;
class TProgramCaches;
class TStartupObject;
class TIBF_Area;
class TIBF_AreaItem;
class TIBF_ControlAreaItem;
class TIBF_OperatingSchedule;
class TIBF_Program;
class TIBF_TieredCost;
class TIBF_Utility;
class TMeasures;
class TMeasuresEngine;
class TAreaItemNoteHelper;
class TUniqueFileItems;

// What new notes attach to.
enum class TNoteTarget { FileTarget, AreaTarget, AreaItemTarget, AllInFileTarget };
// How the proposal screen opens.
enum class TProposalViewStartupMode { pvsDefault, pvsReport, pvsSpecificReport };
// How the item list screen opens.
struct TListViewStartup {
    int32_t mode = 0;
    QString areaName;
};

// One changed column of an area item, with the logical property name its class
// mapping gives the column.
struct TChangedProperties {
    QString name;          // the logical property name, else the member name
    QString propertyName;  // the member, without its leading "F"
    QString oldValue;
    QString newValue;
};

class TKOApplication : public IApplicationServices, public IConnectionServices {
public:
    using TNotifyEvent = std::function<void(TKOApplication* sender)>;

    // Creates the start-up object, the presentation controller, the catalogue lookup,
    // the permissions and the caches; no file, no program; defaults 10, 10, 5.
    // Installs itself as the application services until it is destroyed.
    TKOApplication();
    ~TKOApplication() override;
    TKOApplication(const TKOApplication&) = delete;
    TKOApplication& operator=(const TKOApplication&) = delete;

    // ---- creation and start-up ------------------------------------------------------

    // Stores the main form's controller (handed to the presentation controller), opens
    // the local database and creates the photo folder (a failure there is logged).
    void InitializeMainView(IMainViewController* controller);
    // Opens the local database (InitializeMainView does it); raises what opening raises.
    void OpenDatabase();
    // The start-up sequence: controllers prepared, settings loaded or created and the
    // first screen presented, catalogue load started, program caches filled, custom
    // measure templates added, the keyboard's auto-show mode set.
    void Startup();
    void StartupForAccountChange();
    // Long work on the main thread tells how far it is, as a line for the user ("Checking
    // project file 3 of 200"): the start-up's loading, checking and saving of the
    // project files. The main form shows it on the splash while it starts; nothing else
    // listens. The same work on the synchronisation's worker reports nothing.
    using TProgressEvent = std::function<void(const QString& text)>;
    TProgressEvent OnProgress;
    // Calls OnProgress when it is set and the caller runs on the main thread.
    void ReportProgress(const QString& text);
    // Restarts the catalogue load and reloads the caches (after a synchronisation).
    void UpdateAreaItemLookup();
    // Clears and fills the four per-program caches from the stored programs.
    void LoadProgramCaches();

    // ---- read services --------------------------------------------------------------

    QString GetUserID() const override;
    QString GetUserFullname() const override;
    int32_t GetLastFileStageID() const override { return FLastStageID; }
    bool IsCurrentFileReadOnly() const;
    // Areas (count at least 1) summed over the stage's items of areas not deleted.
    int32_t GetAreaItemExistingCount(const TIBF_File* file) const;
    // The same with each item's count (at least 1) as factor.
    int32_t GetAreaItemCount(const TIBF_File* file) const;
    // Area counts (at least 1) of the areas not deleted.
    int32_t GetAreaCount(const TIBF_File* file) const;
    // Live targets of the collector measures' transformations.
    int32_t GetAreaItemRecommendationCount(TIBF_File* file) const;
    void ResetUsageCounter() {}

    // ---- state ------------------------------------------------------------------------

    TStartupObject& StartupObject() const { return *FStartupObject; }
    TPresentationController& PresentationController() const { return *presentationController; }
    TLocalDatabase* Database() const { return FDatabase.get(); }
    TProgramCaches& Caches() const { return *FCaches; }
    TIBF_Program* CurrentProgram() const { return FCurrentProgram; }
    // Reloads the permissions when the program differs.
    void SetCurrentProgram(TIBF_Program* program);
    TIBF_File* CurrentFile() const override { return FcurrentFile.load(); }
    // Sets the program, the last stage and resets the proposal index.
    void SetCurrentFile(TIBF_File* file) override;
    // Forgets everything of the store the application hands out, for a clearing of
    // the object manager (a synchronisation's end, a logout, a change of user), which
    // frees every object it held: the current file and program (the permissions with
    // it), the settings and anchor rows of the start-up object, the hand-over fields
    // that point at stored objects, the program caches and the scripts' temporary
    // value lists, the catalogue search's program stage, and the report server's
    // published model (a request meanwhile gets the no-model answer, never a freed
    // file; the screen that shows the file publishes a new one). Nothing is read from the
    // objects forgotten, so it may run before or after the clearing; the caches and
    // rows are read again by the start-up for the account (UpdateAreaItemLookup,
    // ReloadSettings, CheckAnchorObject). The item hooks and the condition engines
    // keep no state and stay. Main thread.
    void ResetAccountObjects();
    // The catalogue lookup (the catalogue search unless replaced); the application owns it.
    IAreaItemLookup* AreaItemLookup() const { return areaItemlookup.get(); }
    // Replaces the lookup (a running load of the old one is stopped first).
    void SetAreaItemLookup(std::unique_ptr<IAreaItemLookup> lookup);
    // Adds the built-in custom measure templates to the measure templates' own set,
    // once per process (each addition appends four more).
    void AddCustomMeasureTemplates();

    // ---- change tracking, saving, removal (ApplicationObjectChanges.cpp) ------------------

    void MarkCurrentFileAsChanged() override;
    void UpdateHash(rtl::TObject* obj, bool force, bool markFileChanged) override;
    QString ContentHashOf(const TIBF_AreaItem& item) const override;
    void SaveAnchor() override;
    void RefreshAnchor();
    void RehashFiles() override;
    void RemoveArea(TIBF_File* file, TIBF_Area* area);
    void RecoverDeletedArea(TIBF_File* file, TIBF_Area* area);
    void RemoveAreaItem(TIBF_File* file, TIBF_AreaItem* item);
    // The items removed as RemoveAreaItem removes one (their links from control items,
    // the deletion in their histories or, for items new in this stage, the items
    // themselves), with one anchor save at the end.
    void RemoveAreaItems(TIBF_File* file, const std::vector<TIBF_AreaItem*>& items);
    void RemoveAreaItem(TIBF_AreaItem* item) override;
    void RemoveFile(TIBF_File* file);
    std::vector<TChangedProperties> GetAreaItemChanges(TIBF_AreaItem* item) const;
    void UpdateAreaItemHistoryPropertyChanges(TIBF_AreaItem* item);
    // A document the report page sent back: currentSignableDocument := its JSON, then
    // OnSignableDocumentReceived. Main thread (the report server hands it over).
    void SendSignableDocumentReceived(const QString& documentJson);
    void DoOnSignableDocumentReceived();
    TNotifyEvent OnSignableDocumentReceived;

    // ---- the report server's model --------------------------------------------------------

    // The published model (null when none is); any thread.
    std::shared_ptr<TRESTServiceModel> currentRESTData() const { return FPublishedRESTData.Current(); }
    // Publishes `model` in place of the one before (which goes when its last user lets
    // it go); null withdraws it. Main thread.
    void PublishRESTData(std::shared_ptr<TRESTServiceModel> model) { FPublishedRESTData.Publish(std::move(model)); }

    // ---- application services -----------------------------------------------------------

    TKOSettings* SettingsObject() const override;
    orm::TObjectManager* ObjectManager() const override;
    IProgramReportsCache* ProgramReportsCache() const override;
    IProgramFundingSourcesCache* ProgramFundingSourcesCache() const override;
    IProgramLookupTablesCache* ProgramLookupTablesCache() const override;
    IProgramMeasuresCache* ProgramMeasuresCache() const override;
    IMeasureConditionEngines* MeasureConditionEngines() const override;
    // The expression engine's item hooks, unless SetItemHooks put others in their place.
    IItemHooks* ItemHooks() const override;
    // Puts `hooks` (not owned; they must outlive their use) in place of the expression
    // engine's; null restores those.
    void SetItemHooks(IItemHooks* hooks) { FItemHooks = hooks; }
    TAreaItemPermissions* Permissions() const override { return permissions.get(); }
    void ShowMessage(const QString& text) override;
    double DefaultLifetimeYears() const override { return FDefaultLifetimeYears; }

    // ---- connection services ------------------------------------------------------------

    TKOSettings* Settings() const override { return SettingsObject(); }
    void SaveUserData(TKOUserData* userData) override;
    bool IsFileMarkedAsDone(TIBF_File* file) const override;
    bool IsFileModified(TIBF_File* file) const override;
    void ResetNewlyCreatedItemStates(TIBF_File* file) override;
    void ReloadSettings() override;
    TIBF_UserExtension* CheckAnchorObject() override;

    // ---- calculation defaults and hand-over fields ----------------------------------------

    double DefaultInstallationCostMargin = 10.0;
    double DefaultItemCostMargin = 10.0;
    double FDefaultLifetimeYears = 5.0;
    // Local time of the last idle turn of the main loop.
    rtl::TDateTime IdleTickTime = 0;
    bool useProjectInfo = false;

    TIBF_Area* currentArea = nullptr;
    bool currentAreaSingleArea = false;
    TIBF_AreaItem* currentAreaItem = nullptr;
    bool currentAreaItemEditMultipleItem = false;
    TIBF_OperatingSchedule* currentOperatingSchedule = nullptr;
    TIBF_Utility* currentUtility = nullptr;
    TNoteTarget currentNoteTarget = TNoteTarget::FileTarget;
    // The picture the camera screen hands back; the previous one goes when it is replaced.
    std::unique_ptr<ui::Bitmap> currentPhoto;
    double currentPhotoLatitude = 0;
    double currentPhotoLongitude = 0;
    TIBF_ControlAreaItem* currentControlAreaItem = nullptr;
    QString currentOtherDeviceName;
    rtl::TObject* currentBoilerCombustionEffTestResults = nullptr;
    TIBF_TieredCost* currentTieredCost = nullptr;
    TListViewStartup currentListViewStartup;
    TProposalViewStartupMode currentProposalViewStartupMode = TProposalViewStartupMode::pvsDefault;
    QString currentProposalViewStartupReport;
    bool jsonModeForAddItem = false;
    QString jsonTAG;
    QString jsonItem;
    QString jsonItemHashID;
    QString jsonItemClass;
    bool jsonItemOperationAdd = false;
    bool jsonItemOperationRevert = false;
    int32_t currentProposalIndex = -1;
    QString currentProposalID;
    QString currentProposalItemID;
    bool currentProposalDescriptionDialogModeNew = false;
    QString currentProposalAreaItemClassName;
    QString currentMeasureJSON;
    bool currentMeasureJSONIsTemplate = false;
    QString currentMeasureID;
    QString currentProposalAdditionalItemID;
    bool currentIsIncentiveForProposal = false;
    bool jsonModeForAddLocalControl = false;
    bool jsonModeForAddNetworkControl = false;
    bool currentInventoryIsTabular = true;
    QString currentSignableDocument;
    struct {
        float x = 0;
        float y = 0;
    } popoverTargetPosition;
    ui::CalloutPanel* popover = nullptr;

private:
    TKelvaneObjectManager* Manager() const;
    // The store's lock (none without a database).
    std::unique_lock<std::recursive_mutex> StoreLock() const;
    // The catalogue pause handshake: true when the lookup was asked to pause.
    bool PauseLookup();
    void ResumeLookup(bool paused);
    // Waits, pumping the main thread's queued calls when on it, until `done`.
    static void WaitUntil(const std::function<bool()>& done);
    void UpdateFileHistory(TIBF_File* file);
    void UpdateAreaHistory(TIBF_Area* area);
    void RemoveDuplicateUtilities(TIBF_File* file);
    // The history documents kept read while many hash updates run (a rehash, a removal
    // across areas).
    struct HistoryDocuments;
    // Runs `work` with every hash update changing the kept history documents of the
    // files and areas it touches; each is written back once when `work` is done (also
    // when it fails). Inside another such run, that run's documents are used.
    void KeepingHistoryDocuments(const std::function<void()>& work);
    // The rehash of one file: its item groups, areas and the file itself; `progress` is
    // the line reported meanwhile.
    void RehashGroups(TIBF_File* file, const TUniqueFileItems& groups, TMeasuresEngine& engine,
                      TAreaItemNoteHelper& notes, const QString& progress);
    // Removes the control links of the file's control items that name an item for
    // which `named` holds, each saved away with foreign keys off.
    void RemoveControlLinks(TIBF_File* file, const std::function<bool(const rtl::TGUID&)>& named);
    void RemoveWithForeignKeysOff(rtl::TObject* obj);
    void SaveAnchorLocked();

    std::unique_ptr<TLocalDatabase> FDatabase;
    std::unique_ptr<TStartupObject> FStartupObject;
    std::unique_ptr<TPresentationController> presentationController;
    std::unique_ptr<IAreaItemLookup> areaItemlookup;
    std::unique_ptr<TAreaItemPermissions> permissions;
    std::unique_ptr<TProgramCaches> FCaches;
    IMainViewController* controllerMain = nullptr;
    TIBF_Program* FCurrentProgram = nullptr;
    IItemHooks* FItemHooks = nullptr;
    // Set while KeepingHistoryDocuments runs (under the store's lock): the hash updates
    // then change the kept documents instead of reading and writing the texts.
    HistoryDocuments* FKeptDocuments = nullptr;
    std::atomic<TIBF_File*> FcurrentFile{nullptr};
    int32_t FLastStageID = 0;
    TPublishedRESTData FPublishedRESTData;
};

// The application object installed as the application services, or null.
TKOApplication* KOApplication();
