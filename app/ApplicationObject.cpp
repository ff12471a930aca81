// The application object's state, creation, start-up and read services; its changes
// of stored data are in ApplicationObjectChanges.cpp.

#include "app/ApplicationObject.h"

#include "app/AreaItemLookup.h"
#include "app/PresentationController.h"
#include "app/ProgramCaches.h"
#include "app/StartupObject.h"
#include "engine/expression/ItemHooks.h"
#include "engine/expression/MeasureConditionEngines.h"
#include "engine/proposal/MeasuresEngine.h"
#include "model/ApplicationFolders.h"
#include "model/LocalDatabase.h"
#include "model/ProgramLibrary.h"
#include "model/programlibrary/ValueLists.h"
#include "model/Settings.h"
#include "model/objectgraph/DecodedAreaItems.h"
#include "platform/log/Log.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/MainThread.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/VirtualKeyboard.h"
#include "casefile/AreaItemPermissions.h"
#include "casefile/FileStates.h"
#include "documents/HistoryDocuments.h"
#include "documents/MeasuresAndProposals.h"
#include "casefile/StageHelpers.h"

// Builds the application object, brings it up in stages and answers the questions that screens and
// the synchronisation put to it. InitializeMainView opens the database, then Startup loads the
// settings through the start-up object and fills the caches from the database's object manager.
// SetCurrentFile is the centre of the state: it pulls the program, the permissions and the last
// stage along with the file. Much of the rest hands out raw pointers into the object manager's
// store, so ResetAccountObjects and the destructor drop these before the objects are freed.
// Services that touch stored rows for the synchronisation take the store's lock first.
TKOApplication* KOApplication() { return dynamic_cast<TKOApplication*>(Application()); }

TKOApplication::TKOApplication()
    : FStartupObject(std::make_unique<TStartupObject>(*this)),
      presentationController(std::make_unique<TPresentationController>()),
      areaItemlookup(std::make_unique<TCatalogueLookup>()),
      permissions(std::make_unique<TAreaItemPermissions>()),
      FCaches(std::make_unique<TProgramCaches>()) {
    SetCurrentFile(nullptr);
    SetApplication(this);
}

TKOApplication::~TKOApplication() {
    // Another application object may have been installed since; its registration is left alone.
    if (Application() == this) SetApplication(nullptr);
    if (areaItemlookup) {
        // The load's completion runs on the main thread: let it run before the lookup goes.
        areaItemlookup->TerminateThread();
        // The raw pointer is captured because the wait polls it repeatedly. On the main thread
        // WaitUntil runs queued calls between polls, so a completion that is queued there cannot
        // block this loop.
        IAreaItemLookup* lookup = areaItemlookup.get();
        WaitUntil([lookup] { return !lookup->IsThreadRunning(); });
    }
    FPublishedRESTData.Clear();
    // The rows the start-up object holds belong to the database's object manager.
    FStartupObject->ClearForAccountChange();
    FcurrentFile.store(nullptr);
    FCurrentProgram = nullptr;
    // FDatabase is declared first and would by itself be destroyed last. Resetting it here frees
    // the stored objects at a known point, after the published model, the start-up rows and the
    // current file have let go of them.
    FDatabase.reset();
}

// ---- creation and start-up -------------------------------------------------------------

void TKOApplication::InitializeMainView(IMainViewController* controller) {
    controllerMain = controller;
    presentationController->SetControllerMain(controller);
    OpenDatabase();
    // Opening the database stays outside the try, so its failure reaches the caller, while a
    // missing photo folder is logged and the program goes on.
    try {
        GetPhotoFolder();
    } catch (const rtl::Exception& e) {
        LogMessage(ltInfo, QStringLiteral("TKOApplication: failed to create photos directory, ") + e.Message());
    }
}

void TKOApplication::OpenDatabase() {
    // A second call keeps the database that is open, and with it every object pointer already
    // handed out.
    if (!FDatabase) FDatabase = std::make_unique<TLocalDatabase>();
}

void TKOApplication::Startup() {
    presentationController->InitializeControllers();
    FStartupObject->StartWorkingAction();
    if (areaItemlookup) areaItemlookup->Initialize();
    LoadProgramCaches();
    AddCustomMeasureTemplates();
    // Read after StartWorkingAction, which loads or creates the settings. With no settings, or
    // with the value unset, the keyboard's mode is left untouched.
    const TKOSettings* settings = SettingsObject();
    if (settings && settings->IsVKAutoShowModeEnabledOnWindows().ValueOrDefault(false))
        ui::VirtualKeyboard::SetAutoShowMode(ui::VKAutoShowMode::Always);
}

void TKOApplication::ReportProgress(const QString& text) {
    if (OnProgress && rtl::MainThread::IsMainThread()) OnProgress(text);
}

// Repeats the account-dependent part of Startup. Controllers, measure templates and keyboard mode
// belong to the process and are not set up again. The former account's rows are dropped before the
// new ones are loaded.
void TKOApplication::StartupForAccountChange() {
    FStartupObject->ClearForAccountChange();
    FStartupObject->StartWorkingAction();
    if (areaItemlookup) areaItemlookup->Initialize();
    LoadProgramCaches();
}

void TKOApplication::UpdateAreaItemLookup() {
    if (areaItemlookup) areaItemlookup->Initialize();
    LoadProgramCaches();
}

void TKOApplication::LoadProgramCaches() {
    // Without a database the caches are emptied rather than left with entries of an earlier store.
    if (TKelvaneObjectManager* manager = Manager()) FCaches->Load(*manager);
    else FCaches->Clear();
}

// The new lookup is not started here: its load begins with the next Initialize, from Startup,
// StartupForAccountChange or UpdateAreaItemLookup. Null is accepted, and callers here test for it.
void TKOApplication::SetAreaItemLookup(std::unique_ptr<IAreaItemLookup> lookup) {
    if (areaItemlookup) areaItemlookup->TerminateThread();
    areaItemlookup = std::move(lookup);
}

// ---- state ------------------------------------------------------------------------------

void TKOApplication::SetCurrentProgram(TIBF_Program* program) {
    // The comparison is by address, so setting the same program again does not reload its
    // permissions. To force a reload, pass null first.
    if (program == FCurrentProgram) return;
    FCurrentProgram = program;
    permissions->SetPermissionsForProgram(program);
}

void TKOApplication::SetCurrentFile(TIBF_File* file) {
    // The items decoded for the file that closes are not needed by the next.
    if (FcurrentFile.exchange(file) != file) TDecodedAreaItems::Shared().Clear();
    if (file) {
        SetCurrentProgram(file->_Program());
        // Kept as a number so that GetLastFileStageID need not read the file's configuration
        // again. It is a snapshot: a stage added later shows after the file is set again.
        FLastStageID = GetFileStageID(file);
    } else {
        SetCurrentProgram(nullptr);
        FLastStageID = 0;
    }
    currentProposalIndex = -1;
}

void TKOApplication::ResetAccountObjects() {
    // The published model's engine holds the file about to be freed.
    FPublishedRESTData.Clear();
    SetCurrentFile(nullptr);
    FStartupObject->ClearForAccountChange();
    // These are plain pointers to stored objects, with no ownership to release. The hand-over
    // texts, such as currentProposalID, are not cleared here.
    currentArea = nullptr;
    currentAreaItem = nullptr;
    currentOperatingSchedule = nullptr;
    currentUtility = nullptr;
    currentTieredCost = nullptr;
    currentControlAreaItem = nullptr;
    currentBoilerCombustionEffTestResults = nullptr;
    FCaches->Clear();
    TemporaryValueListOverrides().Clear();
    // The catalogue's first stage names the program it was built for: a new program
    // object at the same address must not find the old stage still standing.
    if (areaItemlookup) areaItemlookup->ClearFilter();
}

TKelvaneObjectManager* TKOApplication::Manager() const { return FDatabase ? FDatabase->ObjectManager() : nullptr; }

// The caller must keep the returned lock in a variable, as a discarded one unlocks at once. The
// mutex is recursive, so an operation holding it may call another that locks again, as RehashFiles
// does with SaveAnchorLocked. Without a database the lock is empty and guards nothing.
std::unique_lock<std::recursive_mutex> TKOApplication::StoreLock() const {
    if (!FDatabase) return {};
    return std::unique_lock<std::recursive_mutex>(FDatabase->SQLiteAdapter()->Mutex());
}

TKOSettings* TKOApplication::SettingsObject() const { return FStartupObject->Settings(); }

orm::TObjectManager* TKOApplication::ObjectManager() const { return Manager(); }

IProgramReportsCache* TKOApplication::ProgramReportsCache() const { return FCaches.get(); }
IProgramFundingSourcesCache* TKOApplication::ProgramFundingSourcesCache() const { return FCaches.get(); }
IProgramLookupTablesCache* TKOApplication::ProgramLookupTablesCache() const { return FCaches.get(); }
IProgramMeasuresCache* TKOApplication::ProgramMeasuresCache() const { return FCaches.get(); }

IMeasureConditionEngines* TKOApplication::MeasureConditionEngines() const {
    // Stateless: one set of engines serves every application object.
    static ExpressionConditionEngines engines;
    return &engines;
}

IItemHooks* TKOApplication::ItemHooks() const { return FItemHooks ? FItemHooks : &ExpressionItemHooks(); }

void TKOApplication::AddCustomMeasureTemplates() {
    static std::once_flag added;
    // The leading :: picks the free function, since the plain name would find this member. If the
    // call throws, the flag stays unset and the next call tries again.
    std::call_once(added, [] { ::AddCustomMeasureTemplates(); });
}

void TKOApplication::ShowMessage(const QString& text) { ui::Dialogs::ShowMessage(text); }

// ---- read services ------------------------------------------------------------------------

QString TKOApplication::GetUserID() const {
    const TKOSettings* settings = SettingsObject();
    return settings ? settings->UserID().ValueOrDefault(QString()) : QString();
}

QString TKOApplication::GetUserFullname() const {
    const TKOSettings* settings = SettingsObject();
    return settings ? settings->FullName().ValueOrDefault(QString()) : QString();
}

bool TKOApplication::IsCurrentFileReadOnly() const {
    const TIBF_File* file = CurrentFile();
    return file && ::IsFileMarkedAsDone(file);
}

namespace {

// Each item of the file's current stage in an area not deleted, with its area.
template <class Visit>
void ForEachStageItem(const TIBF_File* file, Visit visit) {
    if (!file) return;
    // Read once for the whole walk, so every item is tested against the same stage.
    const int32_t stageID = GetFileStageID(file);
    for (const TIBF_Area* area : *file->Areas()) {
        if (!area || !IsAreaNotDeleted(area)) continue;
        for (const TIBF_AreaItem* item : *area->AreaItems())
            if (IsAreaItemInStage(item, file->FileType(), stageID)) visit(area, item);
    }
}

}  // namespace

// The area's count is added once per item and the item's own count is ignored: an area counted 3
// times with 2 items in the stage gives 3 + 3 = 6.
int32_t TKOApplication::GetAreaItemExistingCount(const TIBF_File* file) const {
    int32_t count = 0;
    ForEachStageItem(file, [&](const TIBF_Area* area, const TIBF_AreaItem*) { count = AddCount(count, AreaCountOf(area)); });
    return count;
}

int32_t TKOApplication::GetAreaItemCount(const TIBF_File* file) const {
    int32_t count = 0;
    ForEachStageItem(file, [&](const TIBF_Area* area, const TIBF_AreaItem* item) {
        // An area count of 3 and an item count of 4 add 12. One factor is widened before
        // multiplying, as 50,000 times 50,000 would already overflow 32 bits.
        count = AddCount(count, int64_t(AreaCountOf(area)) * ItemCountOf(item));
    });
    return count;
}

// Unlike the item counts, this includes areas without items in the current stage.
int32_t TKOApplication::GetAreaCount(const TIBF_File* file) const {
    int32_t count = 0;
    if (!file) return count;
    for (const TIBF_Area* area : *file->Areas())
        if (area && IsAreaNotDeleted(area)) count = AddCount(count, AreaCountOf(area));
    return count;
}

// Each live target counts as one, whatever its area's count: transformations with 2 and 1 live
// targets give 3. Measures whose usage is not exactly "Collection" are passed over.
int32_t TKOApplication::GetAreaItemRecommendationCount(TIBF_File* file) const {
    TMeasuresEngine engine;
    engine.SetFile(file);
    const TMeasures* measures = engine.GetMeasures();
    int32_t count = 0;
    if (!measures) return count;
    for (const Measure* measure : measures->items) {
        if (!measure || measure->usage != u"Collection") continue;
        for (const TransformationV1* transformation : measure->transformations) {
            if (!transformation || !transformation->actionV1) continue;
            for (const AreaTarget* target : transformation->actionV1->targets)
                if (target && !target->isDeleted) ++count;
        }
    }
    return count;
}

// ---- connection services ------------------------------------------------------------------

void TKOApplication::SaveUserData(TKOUserData* userData) {
    TKelvaneObjectManager* manager = Manager();
    if (!manager || !userData) return;
    // Held over both calls, so no other holder of the lock comes between the save and its flush.
    auto lock = StoreLock();
    manager->SaveOrUpdate(userData);
    manager->Flush();
}

bool TKOApplication::IsFileMarkedAsDone(TIBF_File* file) const {
    auto lock = StoreLock();
    return ::IsFileMarkedAsDone(file);
}

bool TKOApplication::IsFileModified(TIBF_File* file) const {
    auto lock = StoreLock();
    // A file the device holds no state for is sent as changed rather than left unsent.
    return !GetFileState(file) || ::IsFileModified(file);
}

void TKOApplication::ResetNewlyCreatedItemStates(TIBF_File* file) {
    auto lock = StoreLock();
    ::ResetNewlyCreatedItemStates(file);
}

void TKOApplication::ReloadSettings() { FStartupObject->ReloadSettings(); }

TIBF_UserExtension* TKOApplication::CheckAnchorObject() {
    // The check runs first, so the pointer returned is the one it leaves in place.
    FStartupObject->CheckAnchorObject();
    return FStartupObject->AnchorObject();
}
