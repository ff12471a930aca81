// The application object's changes of stored data: the hash update every edit ends
// with, the anchor save, the rehash of every file, the removal and recovery of areas,
// items and files, and the history records of an item's property changes.
//
// Every operation that saves or removes while the catalogue loads first asks the
// loader to pause and waits for it, and asks it to resume afterwards (also when the
// work failed). The waits on the main thread keep running the main thread's queued
// calls, so a loader that hands something to the main thread still gets through.

#include "app/ApplicationObject.h"

#include "app/AreaItemLookup.h"
#include "app/StartupObject.h"
#include "engine/expression/ItemHooks.h"
#include "engine/proposal/MeasuresEngine.h"
#include "model/ClassMappings.h"
#include "model/ContentHash.h"
#include "model/FileInfo.h"
#include "model/LocalDatabase.h"
#include "model/ProgramLibrary.h"
#include "model/ReflectionHelpers.h"
#include "model/Settings.h"
#include "platform/json/Json.h"
#include "platform/json/JsonParser.h"
#include "platform/json/JsonWriter.h"
#include "platform/log/Log.h"
#include "platform/rtl/MainThread.h"
#include "platform/rtl/StrUtils.h"
#include "casefile/AreaItemNoteHelper.h"
#include "casefile/FileStates.h"
#include "documents/HistoryDocuments.h"
#include "casefile/StageHelpers.h"
#include "casefile/UniqueAreasAndItems.h"
#include "casefile/UnreadableTexts.h"

#include <QHash>

#include <chrono>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr int kPollMs = 10;

// A document read from a stored text: an empty text (and "null") is a new document.
template <class T>
std::unique_ptr<T> ReadDocument(const rtl::Nullable<QString>& text) {
    std::unique_ptr<T> document = T::FromString(text.ValueOrDefault(QString()));
    return document ? std::move(document) : std::make_unique<T>();
}

// A file with a text the rehash reads that cannot be read is left as stored, even its
// duplicate utilities (logged): its items' stage and groups, and so what a rehash
// would write, are unknown, and a read failing half way would stop every file's.
// Any other text that cannot be read is named too (the file is rehashed: the rehash
// does not read it, and the screens that show it say so).
bool IsRehashable(const TIBF_File* file) {
    const std::optional<TUnreadableText> unreadable = FindUnreadableText(file, TFileTexts::Rehash);
    if (unreadable) {
        LogFormat(ltExcept, QStringLiteral("Rehash Files: file %s is skipped, %s"),
                  {file->ID.ToString(), unreadable->CannotBeRead()});
        return false;
    }
    // Named by its client's company too: the id alone does not tell a user which
    // project it is.
    const TIBF_ClientInfo* client = file->ClientInfo();
    const QString company = client ? client->Company() : QString();
    for (const TUnreadableText& text : FindUnreadableTexts(file))
        LogFormat(ltExcept, QStringLiteral("Rehash Files: file %s [%s], %s"),
                  {file->ID.ToString(), company, text.CannotBeRead()});
    return true;
}

// Runs one history update of a hash update. A configuration or history that cannot
// be read keeps its stored text and gets no entry (logged): the stamp and the save
// that follow still happen, so a screen that stamps on leaving can always be left.
template <class Update>
void UpdateHistoryKeepingUnreadable(const QString& what, const rtl::TGUID& id, Update&& update) {
    try {
        update();
    } catch (const rtl::Exception& e) {
        LogFormat(ltExcept, QStringLiteral("UpdateHash: the history of %s %s is left as stored, it cannot be read: %s"),
                  {what, id.ToString(), e.Message()});
    }
}

QString ValueText(const meta::TValue& value) {
    try {
        return value.AsString();
    } catch (const std::exception&) {
        return QString();  // an object or bytes: no text to record
    }
}

}  // namespace

// ---- the catalogue handshake ------------------------------------------------------------

void TKOApplication::WaitUntil(const std::function<bool()>& done) {
    while (!done()) {
        if (rtl::MainThread::IsMainThread()) rtl::MainThread::CheckSynchronize(kPollMs);
        else std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
}

bool TKOApplication::PauseLookup() {
    IAreaItemLookup* lookup = areaItemlookup.get();
    if (!lookup || lookup->IsListAvailable()) return false;
    lookup->Pause();
    WaitUntil([lookup] { return !lookup->IsThreadRunning() || lookup->IsPaused() || lookup->IsListAvailable(); });
    return true;
}

void TKOApplication::ResumeLookup(bool paused) {
    IAreaItemLookup* lookup = areaItemlookup.get();
    if (!paused || !lookup) return;
    lookup->Resume();
    WaitUntil([lookup] { return !lookup->IsPaused(); });
}

// ---- change tracking ---------------------------------------------------------------------

void TKOApplication::MarkCurrentFileAsChanged() {
    TIBF_File* file = CurrentFile();
    if (!file || isSynchronizing() || isDeserializing()) return;
    auto lock = StoreLock();
    SetFileModified(file);
}

void TKOApplication::UpdateHash(rtl::TObject* obj, bool force, bool markFileChanged) {
    if (!obj) return;
    auto lock = StoreLock();
    if (!force) {
        const TKelvaneObjectManager* manager = Manager();
        if (manager && !manager->IsObjectChanged(obj)) return;
    }
    if (markFileChanged) {
        TIBF_File* current = CurrentFile();
        if (current && current->FileState() == TEnumFileState::New) current->SetFileState(TEnumFileState::InProgress);
    }
    const rtl::TDateTime now = rtl::NowUtc();
    TIBF_File* stamped = nullptr;  // the file that holds the object
    if (auto* item = dynamic_cast<TIBF_AreaItem*>(obj)) {
        item->SetLastModifiedDate(now);
        TIBF_Area* area = item->Area();
        if (area) {
            area->SetLastModifiedDate(now);
            if (TIBF_File* file = area->_File()) file->SetLastModifiedDate(now);
        }
        if (area) {
            UpdateHistoryKeepingUnreadable(QStringLiteral("area"), area->ID, [&] { UpdateAreaHistory(area); });
            if (TIBF_File* file = area->_File())
                UpdateHistoryKeepingUnreadable(QStringLiteral("file"), file->ID, [&] { UpdateFileHistory(file); });
            stamped = area->_File();
        }
    } else if (auto* area = dynamic_cast<TIBF_Area*>(obj)) {
        area->SetLastModifiedDate(now);
        if (TIBF_File* file = area->_File()) file->SetLastModifiedDate(now);
        const rtl::Nullable<rtl::TGUID> compareID = area->CompareID();
        if (!compareID.HasValue() || compareID.Value().IsEmpty()) area->SetCompareID(rtl::TGUID::NewGuid());
        UpdateHistoryKeepingUnreadable(QStringLiteral("area"), area->ID, [&] { UpdateAreaHistory(area); });
        if (TIBF_File* file = area->_File())
            UpdateHistoryKeepingUnreadable(QStringLiteral("file"), file->ID, [&] { UpdateFileHistory(file); });
        stamped = area->_File();
    } else if (auto* file = dynamic_cast<TIBF_File*>(obj)) {
        file->SetLastModifiedDate(now);
        UpdateHistoryKeepingUnreadable(QStringLiteral("file"), file->ID, [&] { UpdateFileHistory(file); });
        stamped = file;
    }
    // A hash update that marks is the end of a user's edit, also of one written without
    // a setter's change report (a removal, a history, the signable documents): the file
    // is marked for upload as a reported change marks it. Not while this thread
    // synchronises or reads an object graph (their hash updates do not mark anyway).
    if (markFileChanged && stamped && !isSynchronizing() && !isDeserializing()) SetFileModified(stamped);
    if (auto* bo = dynamic_cast<TBOBaseObject*>(obj)) bo->OnSaving();
    else TObjectHelper::TryCallParameterlessMethod(obj, u"OnSaving");
}

// What OnSaving stores in a detached item: its content hash, or the hash it holds when
// its class has no mapping.
QString TKOApplication::ContentHashOf(const TIBF_AreaItem& item) const {
    const rtl::Nullable<QString> hash = GetAreaItemContentHash(item);
    return hash.HasValue() ? hash.Value() : item.AreaItemHashID();
}

// The configuration and history documents of the files and areas that a run of many
// hash updates touches: each read from its text when first needed, changed in memory
// by every hash update, and written back once when the run is done (also when the
// work fails). Writing a document and reading it again gives the same document, so the
// texts written back are those that reading and writing them at every update leaves.
struct TKOApplication::HistoryDocuments {
    struct OfFile {
        std::unique_ptr<JSONModel_FileConfigItems> configuration;
        std::unique_ptr<JSONModel_FileHistoryItems> history;
        bool updated = false;  // a history update ran (the configuration alone is only read)
    };
    struct OfArea {
        std::unique_ptr<JSONModel_AreaConfigItems> configuration;
        std::unique_ptr<JSONModel_AreaHistoryItems> history;
        bool updated = false;
    };

    OfFile& Of(TIBF_File* file) {
        auto [it, added] = files.try_emplace(file);
        if (added) fileOrder.push_back(file);
        return it->second;
    }
    OfArea& Of(TIBF_Area* area) {
        auto [it, added] = areas.try_emplace(area);
        if (added) areaOrder.push_back(area);
        return it->second;
    }
    JSONModel_FileConfigItems* Configuration(TIBF_File* file) {
        OfFile& docs = Of(file);
        if (!docs.configuration) docs.configuration = ReadDocument<JSONModel_FileConfigItems>(file->Configuration());
        return docs.configuration.get();
    }

    // The length of a document's text: about the length it is written back with.
    static qsizetype LengthOf(const rtl::Nullable<QString>& text) { return text.HasValue() ? text.Value().size() : 0; }

    // Writes the updated documents into their entities and forgets every document.
    void WriteBack() {
        for (TIBF_Area* area : areaOrder) {
            const OfArea& docs = areas.at(area);
            if (!docs.updated) continue;
            area->SetHistory(JSONModel_AreaHistoryItems::ToString(docs.history.get(), LengthOf(area->History())));
            area->SetConfiguration(
                JSONModel_AreaConfigItems::ToString(docs.configuration.get(), LengthOf(area->Configuration())));
        }
        for (TIBF_File* file : fileOrder) {
            const OfFile& docs = files.at(file);
            if (!docs.updated) continue;
            file->SetHistory(JSONModel_FileHistoryItems::ToString(docs.history.get(), LengthOf(file->History())));
            file->SetConfiguration(
                JSONModel_FileConfigItems::ToString(docs.configuration.get(), LengthOf(file->Configuration())));
        }
        files.clear();
        areas.clear();
        fileOrder.clear();
        areaOrder.clear();
    }

    std::unordered_map<TIBF_File*, OfFile> files;
    std::unordered_map<TIBF_Area*, OfArea> areas;
    std::vector<TIBF_File*> fileOrder;
    std::vector<TIBF_Area*> areaOrder;
};

void TKOApplication::KeepingHistoryDocuments(const std::function<void()>& work) {
    if (FKeptDocuments) {
        work();
        return;
    }
    HistoryDocuments documents;
    FKeptDocuments = &documents;
    try {
        work();
    } catch (...) {
        FKeptDocuments = nullptr;
        documents.WriteBack();
        throw;
    }
    FKeptDocuments = nullptr;
    documents.WriteBack();
}

void TKOApplication::UpdateFileHistory(TIBF_File* file) {
    if (!file) return;
    // Both documents are read before either changes, so a text that cannot be read
    // leaves both as they were.
    std::unique_ptr<JSONModel_FileConfigItems> ownConfiguration;
    std::unique_ptr<JSONModel_FileHistoryItems> ownHistory;
    JSONModel_FileConfigItems* configuration = nullptr;
    JSONModel_FileHistoryItems* history = nullptr;
    HistoryDocuments::OfFile* kept = nullptr;
    if (FKeptDocuments) {
        configuration = FKeptDocuments->Configuration(file);
        kept = &FKeptDocuments->Of(file);
        if (!kept->history) kept->history = ReadDocument<JSONModel_FileHistoryItems>(file->History());
        history = kept->history.get();
    } else {
        ownConfiguration = ReadDocument<JSONModel_FileConfigItems>(file->Configuration());
        ownHistory = ReadDocument<JSONModel_FileHistoryItems>(file->History());
        configuration = ownConfiguration.get();
        history = ownHistory.get();
    }
    JSONModel_FileConfigItem* stage = nullptr;
    if (configuration->stages.IsEmpty()) {
        stage = configuration->GetEnsuredStage(1);
        stage->fileType = file->FileType();
    } else {
        stage = configuration->GetLast();
    }
    JSONModel_FileHistoryItem* entry = history->GetEnsuredStage(stage->stageID);
    entry->lastChanged = rtl::NowUtc();
    entry->userID = GetUserID();
    entry->fullName = GetUserFullname();
    if (kept) {
        kept->updated = true;
        return;
    }
    file->SetHistory(JSONModel_FileHistoryItems::ToString(history));
    file->SetConfiguration(JSONModel_FileConfigItems::ToString(configuration));
}

void TKOApplication::UpdateAreaHistory(TIBF_Area* area) {
    if (!area) return;
    TIBF_File* file = area->_File();
    if (!file) return;
    std::unique_ptr<JSONModel_AreaConfigItems> ownConfiguration;
    std::unique_ptr<JSONModel_AreaHistoryItems> ownHistory;
    JSONModel_AreaConfigItems* configuration = nullptr;
    JSONModel_AreaHistoryItems* history = nullptr;
    int32_t fileStage = 0;
    HistoryDocuments::OfArea* kept = nullptr;
    if (FKeptDocuments) {
        kept = &FKeptDocuments->Of(area);
        if (!kept->configuration) kept->configuration = ReadDocument<JSONModel_AreaConfigItems>(area->Configuration());
        fileStage = FKeptDocuments->Configuration(file)->GetLastStageID();
        if (!kept->history) kept->history = ReadDocument<JSONModel_AreaHistoryItems>(area->History());
        configuration = kept->configuration.get();
        history = kept->history.get();
    } else {
        ownConfiguration = ReadDocument<JSONModel_AreaConfigItems>(area->Configuration());
        fileStage = ReadDocument<JSONModel_FileConfigItems>(file->Configuration())->GetLastStageID();
        ownHistory = ReadDocument<JSONModel_AreaHistoryItems>(area->History());
        configuration = ownConfiguration.get();
        history = ownHistory.get();
    }
    JSONModel_AreaConfigItem* stage = configuration->GetEnsuredStage(fileStage);
    JSONModel_AreaHistoryItem* entry = history->GetEnsuredStage(stage->stageID);
    entry->lastChanged = rtl::NowUtc();
    entry->userID = GetUserID();
    entry->fullName = GetUserFullname();
    if (kept) {
        kept->updated = true;
        return;
    }
    area->SetHistory(JSONModel_AreaHistoryItems::ToString(history));
    area->SetConfiguration(JSONModel_AreaConfigItems::ToString(configuration));
}

// ---- saving --------------------------------------------------------------------------------

void TKOApplication::SaveAnchorLocked() {
    TKelvaneObjectManager* manager = Manager();
    if (!manager) return;
    auto lock = StoreLock();
    if (TKOSettings* settings = SettingsObject()) manager->SaveOrUpdate(settings);
    if (TIBF_UserExtension* anchor = FStartupObject->AnchorObject()) manager->SaveOrUpdate(anchor);
    manager->Flush();
}

void TKOApplication::SaveAnchor() {
    const bool paused = PauseLookup();
    try {
        SaveAnchorLocked();
    } catch (...) {
        ResumeLookup(paused);
        throw;
    }
    ResumeLookup(paused);
}

void TKOApplication::RefreshAnchor() {
    TKelvaneObjectManager* manager = Manager();
    TIBF_UserExtension* anchor = FStartupObject->AnchorObject();
    if (!manager || !anchor) return;
    auto lock = StoreLock();
    manager->Refresh(anchor);
}

// ---- rehashing ----------------------------------------------------------------------------

void TKOApplication::RemoveDuplicateUtilities(TIBF_File* file) {
    meta::TList<TIBF_Utility*>* utilities = file->Utilities();
    std::vector<TIBF_Utility*> duplicates;
    for (int i = 0; i < utilities->Count(); ++i) {
        TIBF_Utility* utility = (*utilities)[i];
        if (!utility) continue;
        for (int j = 0; j < i; ++j) {
            const TIBF_Utility* earlier = (*utilities)[j];
            if (earlier && rtl::SameText(earlier->FuelType(), utility->FuelType())) {
                duplicates.push_back(utility);
                break;
            }
        }
    }
    if (duplicates.empty()) return;
    SaveAnchorLocked();
    TKelvaneObjectManager* manager = Manager();
    for (TIBF_Utility* utility : duplicates) {
        if (manager && manager->IsAttached(utility)) manager->Remove(utility);
        utilities->Remove(utility);
    }
}

void TKOApplication::RehashGroups(TIBF_File* file, const TUniqueFileItems& groups, TMeasuresEngine& engine,
                                  TAreaItemNoteHelper& notes, const QString& progress) {
    for (const std::unique_ptr<TUniqueAreaItem>& group : groups.Items) {
        if (group->areaItems.empty()) continue;
        // A file of many items takes a while: the line stays, the splash repaints.
        ReportProgress(progress);
        for (TIBF_AreaItem* item : group->areaItems) UpdateHash(item, true, false);
        const QString newHash = group->areaItems.back()->AreaItemHashID();
        if (newHash == group->hash) continue;
        LogFormat(ltInfo, QStringLiteral("Rehash - Hash Changed from %s to %s for %s"),
                  {group->hash, newHash, group->areaItems.front()->Name()});
        engine.ChangeHashInAllTransformations(group->hash, newHash);
        engine.UpdateFile();
        notes.FromJson(file->AreaItemNotes().ValueOrDefault(QString()));
        notes.ChangeNotesHash(group->hash, newHash);
        file->SetAreaItemNotes(notes.ToJson());
    }
    for (TIBF_Area* area : *file->Areas()) UpdateHash(area, true, false);
    UpdateHash(file, true, false);
}

void TKOApplication::RehashFiles() {
    TKelvaneObjectManager* manager = Manager();
    if (!manager) return;
    const bool paused = PauseLookup();
    try {
        auto lock = StoreLock();
        const meta::TList<TIBF_File*> files = manager->FindAll<TIBF_File>();
        TMeasuresEngine engine;
        TAreaItemNoteHelper notes;
        LogMessage(ltInfo, QStringLiteral("Rehash Files - Start"));
        const int count = files.Count();
        for (int i = 0; i < count; ++i) {
            TIBF_File* file = files[i];
            const QString progress = QStringLiteral("Checking project file %1 of %2").arg(i + 1).arg(count);
            ReportProgress(progress);
            if (!file || !IsRehashable(file)) continue;
            RemoveDuplicateUtilities(file);
            engine.SetFile(file);
            TUniqueFileItems groups(file, true);
            // The file's and its areas' history documents are read once for the file's
            // hash updates and written back when they are done.
            KeepingHistoryDocuments([&] { RehashGroups(file, groups, engine, notes, progress); });
        }
        ReportProgress(QStringLiteral("Saving the project files"));
        // The lookup is paused already: the save does not go through the handshake again.
        SaveAnchorLocked();
        LogMessage(ltInfo, QStringLiteral("Rehash Files - Done"));
    } catch (...) {
        ResumeLookup(paused);
        throw;
    }
    ResumeLookup(paused);
}

// ---- removal ----------------------------------------------------------------------------------

void TKOApplication::RemoveWithForeignKeysOff(rtl::TObject* obj) {
    TKelvaneObjectManager* manager = Manager();
    if (!manager || !obj || !manager->IsAttached(obj)) return;
    auto lock = StoreLock();
    orm::ForeignKeysOffGuard off(*FDatabase->SQLiteAdapter());
    manager->Remove(obj);
}

void TKOApplication::RemoveControlLinks(TIBF_File* file, const std::function<bool(const rtl::TGUID&)>& named) {
    if (!file) return;
    std::vector<std::pair<TIBF_AreaItem*, TIBF_ControlAreaItem*>> links;
    // Whether a class is a control, asked once per class of the file's items.
    QHash<QString, bool> controlClasses;
    const auto isControl = [&controlClasses](const TIBF_AreaItem* item) {
        const QString classIdentifier = item->ClassIdentifier();
        const auto known = controlClasses.constFind(classIdentifier);
        if (known != controlClasses.cend()) return *known;
        const bool control = TAreaItemClassMappingHelper::IsControl(classIdentifier);
        controlClasses.insert(classIdentifier, control);
        return control;
    };
    for (TIBF_Area* area : *file->Areas()) {
        if (!area) continue;
        for (TIBF_AreaItem* control : *area->AreaItems()) {
            if (!control || !isControl(control)) continue;
            for (TIBF_ControlAreaItem* link : *control->ControlledItems())
                if (link && named(link->AreaItemLinkID())) links.emplace_back(control, link);
        }
    }
    for (const auto& [control, link] : links) {
        control->ControlledItems()->Remove(link);
        SaveAnchorLocked();
        RemoveWithForeignKeysOff(link);
    }
}

namespace {

// Takes the links to the area (by its CompareID text, exactly) out of every drawing;
// the rest of the document stays as it was written.
QString RemoveDrawingLinks(const QString& drawings, const QString& compareID) {
    std::unique_ptr<json::Node> root = json::Parse(drawings);
    json::Object* document = root ? root->AsObject() : nullptr;
    json::Node* list = document ? document->Find(u"drawings") : nullptr;
    if (!list || !list->IsArray()) return drawings;
    bool changed = false;
    for (const std::unique_ptr<json::Node>& drawing : list->AsArray()->Items()) {
        json::Object* object = drawing->AsObject();
        json::Node* links = object ? object->Find(u"areaLinks") : nullptr;
        if (!links || !links->IsArray()) continue;
        json::Array* array = links->AsArray();
        for (int i = array->Count() - 1; i >= 0; --i) {
            const json::Object* link = array->At(i)->AsObject();
            const json::Node* id = link ? link->Find(u"areaCompareID") : nullptr;
            if (id && id->IsString() && id->AsString()->Value() == compareID) {
                array->Remove(i);
                changed = true;
            }
        }
    }
    return changed ? json::ToJson(*root) : drawings;
}

}  // namespace

void TKOApplication::RemoveArea(TIBF_File* file, TIBF_Area* area) {
    if (!file || !area) return;
    bool newlyCreated = false;
    const bool paused = PauseLookup();
    try {
        auto lock = StoreLock();
        RemoveControlLinks(file, [area](const rtl::TGUID& id) {
            const TIBF_AreaItem* item = FindAreaItemByID(id);
            return item && item->Area() == area;
        });
        if (TIBF_File* current = CurrentFile()) {
            const QString drawings = current->FileDrawings().ValueOrDefault(QString());
            if (!drawings.isEmpty()) current->SetFileDrawings(RemoveDrawingLinks(drawings, CompareIDText(area)));
        }
        std::unique_ptr<JSONModel_AreaHistoryItems> history = ReadDocument<JSONModel_AreaHistoryItems>(area->History());
        const int32_t stageID = ReadDocument<JSONModel_FileConfigItems>(file->Configuration())->GetLastStageID();
        JSONModel_AreaHistoryItem* stage = history->GetEnsuredStage(stageID);
        if (history->itemState == JSONModel_AreaItemObjectState::iosNewlyCreated) {
            newlyCreated = true;
            file->Areas()->Remove(area);
        } else {
            history->itemState = JSONModel_AreaItemObjectState::iosDeleted;
            stage->state = JSONModel_AreaHistoryItemState::hisDeletedArea;
            stage->lastChanged = rtl::Now();
            stage->isDeleted = true;
            stage->userID = GetUserID();
            stage->fullName = GetUserFullname();
            area->SetHistory(JSONModel_AreaHistoryItems::ToString(history.get()));
        }
        UpdateHash(file, true, true);
    } catch (...) {
        ResumeLookup(paused);
        throw;
    }
    ResumeLookup(paused);
    SaveAnchor();
    if (newlyCreated) {
        const bool pausedAgain = PauseLookup();
        try {
            RemoveWithForeignKeysOff(area);
        } catch (...) {
            ResumeLookup(pausedAgain);
            throw;
        }
        ResumeLookup(pausedAgain);
    }
}

void TKOApplication::RecoverDeletedArea(TIBF_File* file, TIBF_Area* area) {
    if (!file || !area) return;
    {
        auto lock = StoreLock();
        std::unique_ptr<JSONModel_AreaHistoryItems> history = ReadDocument<JSONModel_AreaHistoryItems>(area->History());
        const int32_t stageID = ReadDocument<JSONModel_FileConfigItems>(file->Configuration())->GetLastStageID();
        JSONModel_AreaHistoryItem* stage = history->GetEnsuredStage(stageID);
        if (history->itemState != JSONModel_AreaItemObjectState::iosNewlyCreated) {
            history->itemState = JSONModel_AreaItemObjectState::iosActive;
            stage->state = JSONModel_AreaHistoryItemState::hisRecoveredArea;
            stage->lastChanged = rtl::Now();
            stage->isDeleted = false;
            stage->userID = GetUserID();
            stage->fullName = GetUserFullname();
            area->SetHistory(JSONModel_AreaHistoryItems::ToString(history.get()));
            // The area comes back without its former items.
            const std::vector<TIBF_AreaItem*> items(area->AreaItems()->begin(), area->AreaItems()->end());
            for (TIBF_AreaItem* item : items) RemoveAreaItem(file, item);
            // Its history was written without a change report: marked for upload here
            // (also when it held no items, whose removal would have marked it).
            if (!isSynchronizing() && !isDeserializing()) SetFileModified(file);
        }
    }
    SaveAnchor();
}

void TKOApplication::RemoveAreaItem(TIBF_AreaItem* item) {
    TIBF_Area* area = item ? item->Area() : nullptr;
    TIBF_File* file = area ? area->_File() : nullptr;
    RemoveAreaItem(file ? file : CurrentFile(), item);
}

void TKOApplication::RemoveAreaItem(TIBF_File* file, TIBF_AreaItem* item) {
    if (!item) return;
    RemoveAreaItems(file, {item});
}

void TKOApplication::RemoveAreaItems(TIBF_File* file, const std::vector<TIBF_AreaItem*>& items) {
    std::unordered_set<rtl::TGUID> itemIDs;
    for (const TIBF_AreaItem* item : items)
        if (item) itemIDs.insert(item->ID);
    if (itemIDs.empty()) return;
    const bool paused = PauseLookup();
    try {
        auto lock = StoreLock();
        RemoveControlLinks(file, [&itemIDs](const rtl::TGUID& id) { return itemIDs.count(id) > 0; });
        const int32_t stageID =
            file ? ReadDocument<JSONModel_FileConfigItems>(file->Configuration())->GetLastStageID() : 0;
        // Each copy stamps its area and file as its own removal would; the history
        // documents of the areas and files are read once and written back once, not at
        // each of the two hash updates of every copy.
        KeepingHistoryDocuments([&] {
            for (TIBF_AreaItem* item : items) {
                if (!item) continue;
                std::unique_ptr<JSONModel_AreaItemHistoryItems> history =
                    ReadDocument<JSONModel_AreaItemHistoryItems>(item->History());
                JSONModel_AreaItemHistoryStage* stage = history->GetEnsuredStage(stageID);
                TIBF_Area* area = item->Area();
                ItemHooks()->HandleOnBeforeItemDeleting(file, area, item, nullptr, nullptr, QString());
                if (history->itemState == JSONModel_AreaItemObjectState::iosNewlyCreated) {
                    if (area) area->AreaItems()->Remove(item);
                    TKelvaneObjectManager* manager = Manager();
                    if (manager && manager->IsAttached(item)) manager->Remove(item);
                } else {
                    history->itemState = JSONModel_AreaItemObjectState::iosDeleted;
                    stage->state = JSONModel_AreaItemHistoryItemState::hisDeleted;
                    stage->lastChanged = rtl::Now();
                    stage->isDeleted = true;
                    stage->userID = GetUserID();
                    stage->fullName = GetUserFullname();
                    item->SetHistory(JSONModel_AreaItemHistoryItems::ToString(
                        history.get(), HistoryDocuments::LengthOf(item->History())));
                }
                UpdateHash(area, true, true);
                if (area) UpdateHash(area->_File(), true, true);
            }
        });
    } catch (...) {
        ResumeLookup(paused);
        throw;
    }
    ResumeLookup(paused);
    // One save for all of them: each save reads the change mark of every object the
    // store holds and commits (and syncs the file) once.
    SaveAnchor();
}

void TKOApplication::RemoveFile(TIBF_File* file) {
    if (!file || !FDatabase) return;
    {
        auto lock = StoreLock();
        TKelvaneObjectManager* manager = Manager();
        orm::ForeignKeysOffGuard off(*FDatabase->SQLiteAdapter());
        TKOFileState* state = RemoveFileStateOfFile(file);
        if (manager->IsAttached(file)) manager->Remove(file);
        if (state && manager->IsAttached(state)) manager->Remove(state);
        if (TIBF_UserExtension* anchor = FStartupObject->AnchorObject()) anchor->TransferFiles()->Remove(file);
    }
    if (CurrentFile() == file) SetCurrentFile(nullptr);
    SaveAnchor();
}

// ---- property changes -------------------------------------------------------------------------

std::vector<TChangedProperties> TKOApplication::GetAreaItemChanges(TIBF_AreaItem* item) const {
    std::vector<TChangedProperties> changes;
    const TKelvaneObjectManager* manager = Manager();
    if (!manager || !item) return changes;
    auto lock = StoreLock();
    const TAreaItemClassMappingAccessor accessor(item);
    for (const orm::TItemChange& change : manager->GetItemChanges(item)) {
        TChangedProperties entry;
        entry.propertyName = change.propertyName;
        if (entry.propertyName.startsWith(u'F')) entry.propertyName.remove(0, 1);
        entry.name = entry.propertyName;
        entry.oldValue = ValueText(change.oldValue);
        entry.newValue = ValueText(change.newValue);
        const QString logical = accessor.GetPropertyNameByColumnName(entry.propertyName);
        if (!logical.isEmpty()) entry.name = logical;
        changes.push_back(entry);
    }
    return changes;
}

void TKOApplication::UpdateAreaItemHistoryPropertyChanges(TIBF_AreaItem* item) {
    if (!item) return;
    const std::vector<TChangedProperties> changes = GetAreaItemChanges(item);
    std::unique_ptr<JSONModel_AreaItemHistoryItems> history = ReadDocument<JSONModel_AreaItemHistoryItems>(item->History());
    JSONModel_AreaItemHistoryStage* stage = history->GetEnsuredStage(GetLastFileStageID());
    static const QStringList kNotRecorded = {QStringLiteral("history"), QStringLiteral("configuration"),
                                             QStringLiteral("areaitemhashid"), QStringLiteral("lastmodifieddate")};
    for (const TChangedProperties& change : changes) {
        if (kNotRecorded.contains(change.name.toLower())) continue;
        JSONModel_PropertyChangeItem* entry = nullptr;
        for (JSONModel_PropertyChangeItem* existing : stage->propertyChangeItems)
            if (existing && existing->propertyName == change.name) {
                entry = existing;
                break;
            }
        if (entry) {
            // The first old value of the stage stays.
            entry->newPropertyValue = change.newValue;
        } else {
            auto created = std::make_unique<JSONModel_PropertyChangeItem>();
            created->id = rtl::TGUID::NewGuid().ToString();
            created->propertyName = change.name;
            created->oldPropertyValue = change.oldValue;
            created->newPropertyValue = change.newValue;
            entry = created.get();
            stage->propertyChangeItems.Add(created.release());
        }
        entry->lastChange = rtl::Now();
        entry->userID = GetUserID();
    }
    item->SetHistory(JSONModel_AreaItemHistoryItems::ToString(history.get()));
}

// ---- the signed document --------------------------------------------------------------------

void TKOApplication::SendSignableDocumentReceived(const QString& documentJson) {
    currentSignableDocument = documentJson;
    DoOnSignableDocumentReceived();
}

void TKOApplication::DoOnSignableDocumentReceived() {
    if (OnSignableDocumentReceived) OnSignableDocumentReceived(this);
}
