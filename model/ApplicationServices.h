#pragma once
// The services of the application object that the model layers call. The
// application shell implements them (TKOApplication) and installs its instance at
// start-up; tests install a double. Until one is installed, Application() is null
// and callers behave as if there were no current file and no user.

#include <QString>
#include <cstdint>

namespace rtl {
class TObject;
}
namespace orm {
class TObjectManager;
}
class TIBF_File;
class TIBF_AreaItem;
class TKOSettings;
// The per-program caches of the application object; the layers that read them
// declare them (casefile/ReportHelper.h, engine/proposal/FundingSources.h).
class IProgramReportsCache;
class IProgramFundingSourcesCache;
class IProgramLookupTablesCache;
// The measures engine's upward needs (engine/proposal/MeasureTemplates.h,
// engine/proposal/MeasureQualification.h).
class IProgramMeasuresCache;
class IMeasureConditionEngines;
// The expression engine's item-event hooks as the screens call them
// (engine/expression/ItemHooks.h).
class IItemHooks;
// The area-item permissions of the current program (casefile/AreaItemPermissions.h).
class TAreaItemPermissions;

// ---- change tracking, per thread -------------------------------------------------
// The synchronisation job's worker and the object-graph reader change entities
// without marking the current file modified. The suppression covers only the thread
// that runs them: an edit made meanwhile on another thread (the screens on the main
// thread) still marks its file, so the next synchronisation sends it.

enum class TChangeTrackingReason { Synchronizing, Deserializing };

// Suppresses change tracking on the calling thread for the life of the object;
// scopes nest.
class ChangeTrackingSuppression {
public:
    explicit ChangeTrackingSuppression(TChangeTrackingReason reason);
    ~ChangeTrackingSuppression();
    ChangeTrackingSuppression(const ChangeTrackingSuppression&) = delete;
    ChangeTrackingSuppression& operator=(const ChangeTrackingSuppression&) = delete;

private:
    TChangeTrackingReason m_reason;
};

// True on the calling thread inside a scope of that reason.
bool IsChangeTrackingSuppressed(TChangeTrackingReason reason);
// How many changes property setters have reported, on threads that track changes,
// while the file was the application's current file (the file such a change marks
// modified). The synchronisation compares it before and after sending a file to
// tell whether the file was edited meanwhile.
uint64_t ReportedChangeCount(const TIBF_File* file);
// Counts one reported change for the current file; nothing without one
// (TBOBaseObject::PropertyChanged).
void CountReportedChange(const TIBF_File* currentFile);

class IApplicationServices {
public:
    virtual ~IApplicationServices() = default;

    // True on the calling thread while it runs a synchronisation job (the job's
    // worker thread); any other thread is not synchronising.
    virtual bool isSynchronizing() const { return IsChangeTrackingSuppressed(TChangeTrackingReason::Synchronizing); }
    // True on the calling thread while it reads an object graph.
    virtual bool isDeserializing() const { return IsChangeTrackingSuppressed(TChangeTrackingReason::Deserializing); }
    // Told when the calling thread begins (true) and ends (false) reading object
    // graphs, once for nested reads; nothing by default.
    virtual void SetDeserializing(bool value) { (void)value; }

    // The project file open on the screens, or null.
    virtual TIBF_File* CurrentFile() const = 0;
    // The start-up object's settings row, null before the settings are loaded.
    virtual TKOSettings* SettingsObject() const = 0;
    // The local database's object manager, null when no database is open. Fetch it
    // for each use: clearing the database replaces it.
    virtual orm::TObjectManager* ObjectManager() const = 0;

    // Marks the current file's per-file state modified; does nothing without a
    // current file, or when the calling thread synchronises or deserialises
    // (isSynchronizing(), isDeserializing()). Raises nothing.
    virtual void MarkCurrentFileAsChanged() = 0;
    // Renews the modification stamps and runs the object's OnSaving hook before a
    // save (an area item, area or file); skips an unchanged object unless forced.
    virtual void UpdateHash(rtl::TObject* obj, bool force, bool markFileChanged) = 0;
    // The content hash that UpdateHash with a save would give a detached item, without
    // changing it. Here: the hash the item holds.
    virtual QString ContentHashOf(const TIBF_AreaItem& item) const;
    // Deletes an area item and the control links that name it.
    virtual void RemoveAreaItem(TIBF_AreaItem* item) = 0;
    // Persists the settings row and the anchor object with everything reachable.
    virtual void SaveAnchor() = 0;
    // The signed-in user's identifier and full name (empty text when none).
    virtual QString GetUserID() const = 0;
    virtual QString GetUserFullname() const = 0;
    // Stage identifier of the current file's last configuration entry (0 without one).
    virtual int32_t GetLastFileStageID() const = 0;
    // The caches of the programs' parsed report templates and funding sources; null
    // when the application keeps none.
    virtual IProgramReportsCache* ProgramReportsCache() const = 0;
    virtual IProgramFundingSourcesCache* ProgramFundingSourcesCache() const = 0;
    // The cache of the programs' lookup tables (engine/expression/LookupTables.h);
    // null when the application keeps none.
    virtual IProgramLookupTablesCache* ProgramLookupTablesCache() const = 0;
    // The permissions of the current program, reloaded whenever it changes; null
    // when the application keeps none (then everything is allowed).
    virtual TAreaItemPermissions* Permissions() const = 0;
    // Shows the text to the user in a message box that does not block the caller.
    virtual void ShowMessage(const QString& text) = 0;
    // The default lifetime of a new item in years (new transformations, savings ratios).
    virtual double DefaultLifetimeYears() const { return 5.0; }
    // The cache of the programs' measure templates, and the maker of the expression
    // engines that qualify measures; null when the application keeps none.
    virtual IProgramMeasuresCache* ProgramMeasuresCache() const { return nullptr; }
    virtual IMeasureConditionEngines* MeasureConditionEngines() const { return nullptr; }
    // The item-event hooks the screens call; null leaves them to the expression
    // engine (ItemHooks() in engine/expression/ItemHooks.h takes its process-wide
    // hooks then), so services that do not choose keep the real ones.
    virtual IItemHooks* ItemHooks() const { return nullptr; }
};

// The installed application services, or null.
IApplicationServices* Application();
// The signed-in user's identifier and full name through the installed services;
// empty text without services or user.
QString CurrentUserID();
QString CurrentUserFullname();
// The installed application's caches; null without services or cache.
IProgramReportsCache* ProgramReportsCache();
IProgramFundingSourcesCache* ProgramFundingSourcesCache();
// The installed application's default item lifetime; 5 years without services.
double DefaultLifetimeYears();

// Installs the services (not owned); null uninstalls.
void SetApplication(IApplicationServices* services);

// Installs services for a scope and restores the previous ones (tests).
class ApplicationScope {
public:
    explicit ApplicationScope(IApplicationServices* services) : m_previous(Application()) { SetApplication(services); }
    ~ApplicationScope() { SetApplication(m_previous); }
    ApplicationScope(const ApplicationScope&) = delete;
    ApplicationScope& operator=(const ApplicationScope&) = delete;

private:
    IApplicationServices* m_previous;
};
