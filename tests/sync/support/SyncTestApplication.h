#pragma once
// The application as the synchronisation job sees it, over a real local database in
// the documents folder: the model's application services and the connection's
// services in one object, with a settings row (sync state and user data), the
// anchor row, a current file, the anchor save and the per-file states. Rehashing is
// counted, not done. Change tracking marks the current file's state modified, as
// the application does, except on a thread that synchronises or reads an object
// graph.

#include "model/ApplicationServices.h"
#include "model/LocalDatabase.h"
#include "model/ProjectFile.h"
#include "platform/rtl/MainThread.h"
#include "sync/ConnectionServices.h"

#include <QStringList>
#include <atomic>
#include <memory>
#include <mutex>

namespace testsupport {

class SyncTestApplication : public IApplicationServices, public IConnectionServices {
public:
    // Opens (builds when missing) the database of the current documents folder, loads
    // or creates the settings row and the anchor, and installs itself as the
    // application services until it is destroyed.
    SyncTestApplication();
    ~SyncTestApplication() override;
    SyncTestApplication(const SyncTestApplication&) = delete;
    SyncTestApplication& operator=(const SyncTestApplication&) = delete;

    TLocalDatabase& Database() const { return *m_db; }
    // The store's lock, for code of the test that reads or changes managed entities
    // while a job runs.
    std::unique_lock<std::recursive_mutex> Lock() const;
    TIBF_UserExtension* Anchor() const { return m_anchor.load(); }
    // The project files on the device (the anchor's list), under the lock.
    QList<TIBF_File*> LocalFiles() const;

    // ---- IApplicationServices ------------------------------------------------------
    TIBF_File* CurrentFile() const override { return m_currentFile.load(); }
    TKOSettings* SettingsObject() const override { return m_settings.load(); }
    orm::TObjectManager* ObjectManager() const override { return m_db->ObjectManager(); }
    void MarkCurrentFileAsChanged() override;
    void UpdateHash(rtl::TObject*, bool, bool) override {}
    void RemoveAreaItem(TIBF_AreaItem*) override {}
    void SaveAnchor() override;
    QString GetUserID() const override;
    QString GetUserFullname() const override;
    int32_t GetLastFileStageID() const override { return 0; }
    IProgramReportsCache* ProgramReportsCache() const override { return nullptr; }
    IProgramFundingSourcesCache* ProgramFundingSourcesCache() const override { return nullptr; }
    IProgramLookupTablesCache* ProgramLookupTablesCache() const override { return nullptr; }
    TAreaItemPermissions* Permissions() const override { return nullptr; }
    void ShowMessage(const QString& text) override;

    // ---- IConnectionServices ---------------------------------------------------------
    TKOSettings* Settings() const override { return m_settings.load(); }
    void SaveUserData(TKOUserData* userData) override;
    bool IsFileMarkedAsDone(TIBF_File* file) const override;
    bool IsFileModified(TIBF_File* file) const override;
    void ResetNewlyCreatedItemStates(TIBF_File* file) override;
    void ReloadSettings() override;
    TIBF_UserExtension* CheckAnchorObject() override;
    void RehashFiles() override {
        ++rehashes;
        if (rtl::MainThread::IsMainThread()) ++rehashesOnMainThread;
    }
    void SetCurrentFile(TIBF_File* file) override { m_currentFile.store(file); }

    std::atomic<int> rehashes{0};
    std::atomic<int> rehashesOnMainThread{0};
    std::atomic<int> anchorSaves{0};

private:
    std::unique_ptr<TLocalDatabase> m_db;
    std::atomic<TKOSettings*> m_settings{nullptr};
    std::atomic<TIBF_UserExtension*> m_anchor{nullptr};
    std::atomic<TIBF_File*> m_currentFile{nullptr};
    mutable std::mutex m_messagesMutex;
    QStringList m_messages;
    IApplicationServices* m_previous;
};

// What a seeded project file holds and how the device regards it.
struct FileSeed {
    enum class Mark { NoState, Unchanged, Modified, Done };
    FileSeed(QString id, QString company, Mark mark = Mark::Modified, TEnumFileType type = TEnumFileType::SiteAssessmentData,
             int areas = 1, int itemsPerArea = 2, QStringList photos = {})
        : id(std::move(id)), company(std::move(company)), mark(mark), type(type), areas(areas), itemsPerArea(itemsPerArea),
          photos(std::move(photos)) {}
    QString id;  // braced GUID
    QString company;
    Mark mark = Mark::Modified;
    TEnumFileType type = TEnumFileType::SiteAssessmentData;
    int areas = 1;
    int itemsPerArea = 2;
    QStringList photos;  // file names of photo notes
};

// A project file saved in the store, linked to the anchor, with its state row.
TIBF_File* SeedFile(SyncTestApplication& app, const FileSeed& seed);
// A project file graph in memory (not stored), as the server would send it; the
// caller owns the file and everything under it (FreeGraph).
TIBF_File* BuildFileGraph(const FileSeed& seed);
void FreeGraph(TIBF_File* file);
// The object-graph JSON of a file built from the seed.
QByteArray FileGraphText(const FileSeed& seed);

}  // namespace testsupport
