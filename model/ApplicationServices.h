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
// declare them (serialization/ReportHelper.h, engine/proposal/FundingSources.h).
class IProgramReportsCache;
class IProgramFundingSourcesCache;
class IProgramLookupTablesCache;
// The area-item permissions of the current program (serialization/AreaItemPermissions.h).
class TAreaItemPermissions;

class IApplicationServices {
public:
    virtual ~IApplicationServices() = default;

    // True while a synchronisation job runs.
    virtual bool isSynchronizing() const = 0;
    // True while the object-graph reader reads; the reader sets and clears it (also
    // when the read fails), possibly on another thread, so implementations keep it
    // in a std::atomic<bool>.
    virtual bool isDeserializing() const = 0;
    virtual void SetDeserializing(bool value) = 0;

    // The project file open on the screens, or null.
    virtual TIBF_File* CurrentFile() const = 0;
    // The start-up object's settings row, null before the settings are loaded.
    virtual TKOSettings* SettingsObject() const = 0;
    // The local database's object manager, null when no database is open. Fetch it
    // for each use: clearing the database replaces it.
    virtual orm::TObjectManager* ObjectManager() const = 0;

    // Marks the current file's per-file state modified; does nothing without a
    // current file or while synchronising or deserialising. Raises nothing.
    virtual void MarkCurrentFileAsChanged() = 0;
    // Renews the modification stamps and runs the object's OnSaving hook before a
    // save (an area item, area or file); skips an unchanged object unless forced.
    virtual void UpdateHash(rtl::TObject* obj, bool force, bool markFileChanged) = 0;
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
