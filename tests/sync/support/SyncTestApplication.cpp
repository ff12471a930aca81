/*
 * Implements the test application over a real local database and builds the project files that
 * tests seed into it. Construction puts the object in place as the application services, then
 * loads or creates the settings row and the anchor; both are kept as atomic pointers that other
 * threads can read. Methods that touch the store take the adapter's recursive mutex first, so one
 * can call another while holding it. Seeding goes from an in-memory graph to the store, then to
 * the anchor's list, then to the file's state.
 */
#include "tests/sync/support/SyncTestApplication.h"

#include "model/FileInfo.h"
#include "model/ProgramLibrary.h"
#include "model/Settings.h"
#include "model/objectgraph/ObjectGraphWriter.h"
#include "platform/orm/ObjectManager.h"
#include "casefile/AreaItemNoteHelper.h"
#include "casefile/FileStates.h"
#include "casefile/StageHelpers.h"

namespace testsupport {

// The previous application is read in the initialiser list, before SetApplication replaces it, so
// the destructor can put it back.
SyncTestApplication::SyncTestApplication() : m_db(std::make_unique<TLocalDatabase>()), m_previous(Application()) {
    SetApplication(this);
    auto lock = Lock();
    ReloadSettings();
    if (!m_settings.load()) {
        auto* settings = new TKOSettings();
        settings->SetSyncState(new TKOSyncState());
        settings->SetUserData(new TKOUserData());
        settings->SetUsername(QStringLiteral("auditor"));
        settings->SetIsMultiInstallerMode(QStringLiteral("False"));
        settings->SetIsMultiInspectorMode(QStringLiteral("False"));
        ObjectManager()->Save(settings);
        ObjectManager()->Flush();
        // Published only after the flush, so a reader of the pointer finds settings that already
        // have their row.
        m_settings.store(settings);
    }
    CheckAnchorObject();
}

// The earlier application is restored before the database goes, so the global pointer no longer
// leads here when the object manager is destroyed.
SyncTestApplication::~SyncTestApplication() {
    SetApplication(m_previous);
    m_db.reset();
}

std::unique_lock<std::recursive_mutex> SyncTestApplication::Lock() const {
    return std::unique_lock<std::recursive_mutex>(m_db->SQLiteAdapter()->Mutex());
}

// The list is a copy made under the lock, but its pointers lead to managed entities. A caller that
// reads them while a job runs must hold Lock() itself.
QList<TIBF_File*> SyncTestApplication::LocalFiles() const {
    auto lock = Lock();
    QList<TIBF_File*> files;
    if (TIBF_UserExtension* anchor = m_anchor.load())
        for (TIBF_File* file : *anchor->TransferFiles()) files << file;
    return files;
}

void SyncTestApplication::MarkCurrentFileAsChanged() {
    TIBF_File* file = CurrentFile();
    // Changes made by synchronising or by reading a graph are not the user's edits, so they must
    // not mark the file modified.
    if (!file || isSynchronizing() || isDeserializing()) return;
    auto lock = Lock();
    SetFileModified(file);
}

void SyncTestApplication::SaveAnchor() {
    auto lock = Lock();
    orm::TObjectManager* om = ObjectManager();
    if (TKOSettings* settings = m_settings.load()) om->SaveOrUpdate(settings);
    if (TIBF_UserExtension* anchor = m_anchor.load()) om->SaveOrUpdate(anchor);
    om->Flush();
    // Counted after the flush, so a save that throws is not counted.
    ++anchorSaves;
}

QString SyncTestApplication::GetUserID() const {
    const TKOSettings* settings = m_settings.load();
    return settings ? settings->UserID().ValueOrDefault(QString()) : QString();
}

QString SyncTestApplication::GetUserFullname() const {
    const TKOSettings* settings = m_settings.load();
    return settings ? settings->FullName().ValueOrDefault(QString()) : QString();
}

// Messages have a mutex of their own, so showing one never waits for the store's lock.
void SyncTestApplication::ShowMessage(const QString& text) {
    std::lock_guard lock(m_messagesMutex);
    m_messages << text;
}

void SyncTestApplication::SaveUserData(TKOUserData* userData) {
    auto lock = Lock();
    ObjectManager()->SaveOrUpdate(userData);
    ObjectManager()->Flush();
}

bool SyncTestApplication::IsFileMarkedAsDone(TIBF_File* file) const {
    auto lock = Lock();
    // The global qualifier is needed: the bare name would find this member and call it without
    // end.
    return ::IsFileMarkedAsDone(file);
}

bool SyncTestApplication::IsFileModified(TIBF_File* file) const {
    auto lock = Lock();
    // A file without a state row counts as modified, which is what a seed marked NoState gives.
    return !GetFileState(file) || ::IsFileModified(file);
}

void SyncTestApplication::ResetNewlyCreatedItemStates(TIBF_File* file) {
    auto lock = Lock();
    ::ResetNewlyCreatedItemStates(file);
}

void SyncTestApplication::ReloadSettings() {
    auto lock = Lock();
    const std::vector<rtl::TObject*> rows = ObjectManager()->CreateCriteria<TKOSettings>().Take(1).ListObjects();
    m_settings.store(rows.empty() ? nullptr : static_cast<TKOSettings*>(rows.front()));
}

// Takes the first anchor row or creates one, so repeated calls do not add rows. Each call also
// refreshes the cached pointer.
TIBF_UserExtension* SyncTestApplication::CheckAnchorObject() {
    auto lock = Lock();
    orm::TObjectManager* om = ObjectManager();
    const std::vector<rtl::TObject*> rows = om->CreateCriteria<TIBF_UserExtension>().Take(1).ListObjects();
    auto* anchor = rows.empty() ? nullptr : static_cast<TIBF_UserExtension*>(rows.front());
    if (!anchor) {
        anchor = new TIBF_UserExtension();
        om->Save(anchor);
        om->Flush();
    }
    m_anchor.store(anchor);
    return anchor;
}

// ---- seeded files ----------------------------------------------------------------------------

TIBF_File* BuildFileGraph(const FileSeed& seed) {
    // Only the file takes its id from the seed. Client, areas and items get new GUIDs, so two
    // graphs of one seed share the file id and differ below it.
    auto* file = new TIBF_File();
    file->ID = rtl::TGUID::FromString(seed.id);
    file->SetFileType(seed.type);
    file->SetFileState(TEnumFileState::InProgress);
    file->SetFileID(QStringLiteral("F-") + seed.company);
    auto* client = new TIBF_ClientInfo();
    client->ID = rtl::TGUID::NewGuid();
    client->SetCompany(seed.company);
    file->SetClientInfo(client);
    for (int a = 0; a < seed.areas; ++a) {
        auto* area = new TIBF_Area();
        area->ID = rtl::TGUID::NewGuid();
        area->SetName(QStringLiteral("Area %1").arg(a + 1));
        area->Set_File(file);
        file->Areas()->Add(area);
        for (int i = 0; i < seed.itemsPerArea; ++i) {
            auto* item = new TIBF_AreaItem();
            item->ID = rtl::TGUID::NewGuid();
            item->SetName(QStringLiteral("LED tube %1").arg(i + 1));
            item->SetClassIdentifier(QStringLiteral("LED"));
            // Counts follow the position: two items per area get counts 1 and 2.
            item->SetItemCount(i + 1);
            item->SetArea(area);
            area->AreaItems()->Add(item);
        }
    }
    if (!seed.photos.isEmpty()) {
        TAreaItemNoteHelper notes;
        notes.FromJson(QString());
        for (const QString& photo : seed.photos) notes.AddPhotoNote(QStringLiteral("hash"), photo, QStringLiteral("a photo"));
        file->SetAreaItemNotes(notes.ToJson());
    }
    return file;
}

// Works from the leaves up, because the lists are reached through their owners. Only for graphs
// that were never stored.
void FreeGraph(TIBF_File* file) {
    if (!file) return;
    for (TIBF_Area* area : *file->Areas()) {
        for (TIBF_AreaItem* item : *area->AreaItems()) delete item;
        delete area;
    }
    delete file->ClientInfo();
    delete file;
}

QByteArray FileGraphText(const FileSeed& seed) {
    TIBF_File* file = BuildFileGraph(seed);
    const QByteArray text = TKelvaneJsonSerializer().ToJson(file).toUtf8();
    FreeGraph(file);
    return text;
}

TIBF_File* SeedFile(SyncTestApplication& app, const FileSeed& seed) {
    auto lock = app.Lock();
    orm::TObjectManager* om = app.ObjectManager();
    TIBF_File* file = BuildFileGraph(seed);
    // Keeps the id given by the seed, so a test can find the file by it.
    om->SaveWithId(file);
    app.CheckAnchorObject()->TransferFiles()->Add(file);
    // The file and its link to the anchor are written before any state is added for it.
    om->Flush();
    switch (seed.mark) {
    case FileSeed::Mark::NoState: break;
    case FileSeed::Mark::Unchanged: AddFileState(file); break;
    case FileSeed::Mark::Modified:
        SetFileModified(AddFileState(file) ? file : nullptr);
        SaveSettingsRow();
        break;
    case FileSeed::Mark::Done: MarkFileAsDone(file); break;
    }
    return file;
}

}  // namespace testsupport
