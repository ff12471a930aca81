/*
 * Builds project files on an application's open store and saves them through the object manager.
 * DocumentsStore opens the application over a folder, and StoreSignedInUser then leaves the
 * settings and anchor rows that the StoredFileBuilder constructor and the state rows depend on. A
 * FileBuilder collects wishes through its chained calls; Make turns them into objects and hangs
 * the file under the anchor. Attach queues that result and its state-row wishes in two lists of
 * the owner, matched by position. SaveAll then saves the anchor first and the state rows second.
 * Identifiers come from one counter per StoredFileBuilder, so the order of calls decides which
 * object gets which GUID.
 */
#include "tests/support/StoredFileBuilder.h"

#include "app/ApplicationObject.h"
#include "app/PresentationController.h"
#include "app/ProgramCaches.h"
#include "app/StartupObject.h"
#include "app/ViewControllerBase.h"
#include "casefile/FileStates.h"
#include "documents/AreaItemNotes.h"
#include "documents/AuditStepState.h"
#include "documents/DynamicUIConfiguration.h"
#include "documents/ExpressionDocuments.h"
#include "documents/HistoryDocuments.h"
#include "documents/ProposalDocuments.h"
#include "documents/SignableDocuments.h"
#include "model/FileInfo.h"
#include "model/LocalDatabase.h"
#include "model/ProgramLibrary.h"
#include "model/ReflectionHelpers.h"
#include "model/Settings.h"
#include "platform/device/SecureStore.h"
#include "platform/json/JsonBinding.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Files.h"
#include "tests/casefile/support/ProjectFileBuilder.h"
#include "tests/support/MeasureBuilders.h"

#include <algorithm>

namespace testsupport {

namespace {

// The id text of the n-th entry of a document of the builder.
QString EntryId(FixtureGuids& guids) { return guids.Next().ToString(); }

// Gives the history document of an item already assessed in the stage: for stage 1 the entry is
// "1:hisAssessed".
QString ItemHistoryText(int stageID) { return HistoryText("iosActive", {QStringLiteral("%1:hisAssessed").arg(stageID)}); }

}  // namespace

// ---- the store of a documents folder ------------------------------------------------------

struct DocumentsStore::Parts {
    // The order matters: the secure store scope is in place before the application exists, the
    // documents path is set before the application is made, and both screens are registered before
    // the database opens.
    explicit Parts(const QString& documents) : secretScope(&secrets) {
        rtl::SetDocumentsPath(documents);
        app = std::make_unique<TKOApplication>();
        app->PresentationController().RegisterViewController(TViewEnum::Welcome, &welcome);
        app->PresentationController().RegisterViewController(TViewEnum::Home, &home);
        app->OpenDatabase();
    }
    // Declared before secretScope because members are initialised in declaration order and the
    // scope takes this object's address. Destruction runs in reverse, so the store also outlives
    // the scope.
    device::MemorySecureStore secrets;
    device::SecureStoreScope secretScope;
    TViewControllerBaseImpl welcome;
    TViewControllerBaseImpl home;
    // As the last member it is destroyed before the two controllers, to which it was given plain
    // pointers, and before the secure store.
    std::unique_ptr<TKOApplication> app;  // goes first
};

DocumentsStore::DocumentsStore(const QString& documents) : m_parts(std::make_unique<Parts>(documents)) {}
// Defaulted here and not in the header, because unique_ptr needs the complete Parts type to delete
// it.
DocumentsStore::~DocumentsStore() = default;
TKOApplication& DocumentsStore::Application() const { return *m_parts->app; }

// ---- the signed-in user ---------------------------------------------------------------------

TKOSettings* StoreSignedInUser(TKOApplication& application, const FixtureUser& user) {
    // Works on an empty store and on one that already has a settings row: a missing row is made
    // first, then the same fields are set either way, so a second call overwrites the user of the
    // first.
    TStartupObject& startup = application.StartupObject();
    orm::TObjectManager* manager = application.ObjectManager();
    if (!startup.Settings()) {
        // Stored directly: the start-up's first-run path would present the welcome screen.
        auto* row = new TKOSettings();
        // Both child records are attached before the save; the code below uses SyncState() without
        // a null check.
        row->SetSyncState(new TKOSyncState());
        row->SetUserData(new TKOUserData());
        manager->Save(row);
        manager->Flush();
        // The start-up object reads the stored row itself, and the code goes on with what
        // Settings() returns instead of `row`.
        startup.ReloadSettings();
    }
    TKOSettings* settings = startup.Settings();
    settings->SetIsUserAndPasswordCorrect(true);
    settings->SetPortalURL(user.portalURL);
    settings->SetUsername(user.userName);
    settings->SetPassword(user.password);
    settings->SetUserID(user.userID);
    settings->SetFullName(user.fullName);
    settings->SetCompany(user.company);
    // Each stage is marked done so that the store looks like one whose first synchronisation has
    // finished.
    TKOSyncState* state = settings->SyncState();
    state->SetIsFirstSyncDone(true);
    state->SetIsClassMappingsLoaded(true);
    state->SetIsProgramsDownloaded(true);
    state->SetIsAreaItemsDownloaded(true);
    state->SetIsFilesDownloaded(true);
    state->SetIsUserLoaded(true);
    state->SetIsLogosDownloaded(true);
    // The anchor is checked before it is saved; StoredFileBuilder throws when the start-up object
    // has none.
    startup.CheckAnchorObject();
    application.SaveAnchor();
    // Needed even after the save above, which stored the new row before the user's fields and the
    // sync flags were set.
    manager->SaveOrUpdate(settings);
    manager->Flush();
    return settings;
}

// ---- identifiers ---------------------------------------------------------------------------

rtl::TGUID FixtureGuids::Nth(uint64_t n) {
    // The fixed parts mark the GUID as a fixture's; the number goes into the last six bytes.
    rtl::TGUID guid;
    guid.D1 = 0xF1C70000u;
    guid.D3 = 0x4000;  // version 4 in form, so the text looks like any other GUID
    guid.D4[0] = 0x80;
    // Writes the low 48 bits of n with the lowest byte last, so the text reads as a hexadecimal
    // number: n = 258 (0x102) puts 02 in D4[7] and 01 in D4[6], and the text ends in 0102. Higher
    // bits are dropped.
    for (int i = 7; i >= 2; --i) {
        guid.D4[size_t(i)] = uint8_t(n & 0xFF);
        n >>= 8;
    }
    return guid;
}

// Uses the number and then moves on, so the first call gives Nth(1). An added or removed call
// shifts the GUIDs of everything made after it by the same builder.
rtl::TGUID FixtureGuids::Next() { return Nth(m_next++); }

// ---- one file ------------------------------------------------------------------------------

FileBuilder::FileBuilder(StoredFileBuilder& owner, const QString& company)
    : m_owner(owner), m_company(company), m_fileID(QStringLiteral("F-") + company) {}

FileBuilder& FileBuilder::Kind(TEnumFileType type) {
    m_kind = type;
    return *this;
}

FileBuilder& FileBuilder::Kind(int code) {
    // Checked before the cast, since a cast from int would accept a number that names no kind.
    // MonitorInspection is the upper bound, so a kind added after it needs this line changed.
    if (code < 0 || code > int(TEnumFileType::MonitorInspection))
        throw rtl::Exception(QStringLiteral("No file kind %1").arg(code));
    return Kind(static_cast<TEnumFileType>(code));
}

FileBuilder& FileBuilder::State(TEnumFileState state) {
    m_state = state;
    return *this;
}

FileBuilder& FileBuilder::FileID(const QString& id) {
    m_fileID = id;
    return *this;
}

FileBuilder& FileBuilder::Program(TIBF_Program* program) {
    // Keeps the pointer only; the program must still exist when Make links it.
    m_program = program;
    return *this;
}

FileBuilder& FileBuilder::SelectedFundingSources(const QString& commaText) {
    m_fundingSources = commaText;
    return *this;
}

FileBuilder& FileBuilder::Address(const QString& street, const QString& city, const QString& zip, const QString& state) {
    m_street = street;
    m_city = city;
    m_zip = zip;
    m_clientState = state;
    return *this;
}

FileBuilder& FileBuilder::WithoutClient() {
    // Wins over Address whatever the order of the calls: Make then skips the client record, and
    // the company serves only the default FileID.
    m_withClient = false;
    return *this;
}

FileBuilder& FileBuilder::ProjectSlot(int slot, const QString& value) {
    // Make builds the property name from the number and uses the property found without a check,
    // so a wrong slot has to stop here.
    if (slot < 1 || slot > 30) throw rtl::Exception(QStringLiteral("No project slot S100_%1").arg(slot));
    // Slots are applied in the order given, so the later value of a repeated slot is set last.
    m_projectSlots.emplace_back(slot, value);
    return *this;
}

FileBuilder& FileBuilder::Building(const QString& address, double latitude, double longitude) {
    m_withBuilding = true;
    m_buildingAddress = address;
    m_latitude = latitude;
    m_longitude = longitude;
    return *this;
}

FileBuilder& FileBuilder::Stage(int stageID, rtl::TDateTime assessmentUtc) {
    // One stage per file: a second call replaces the first. It also makes Make give the items a
    // history.
    m_withStage = true;
    m_stageID = stageID;
    m_assessmentUtc = assessmentUtc;
    return *this;
}

FileBuilder& FileBuilder::Area(const QString& name, int items, int areaCount) {
    // Adds one area per call. A negative item count becomes 0; the area count is kept as given.
    m_areas.push_back({name, std::max(items, 0), areaCount});
    return *this;
}

FileBuilder& FileBuilder::AuditSteps(int visible, int completed) {
    m_visibleSteps = std::max(visible, 0);
    m_completedSteps = std::max(completed, 0);
    return *this;
}

FileBuilder& FileBuilder::ItemNotes(int photos, int texts) {
    // Kept unclamped: Make's loops run zero times for a negative count, so -1 photos and 2 texts
    // give two text notes.
    m_itemPhotos = photos;
    m_itemTexts = texts;
    return *this;
}

FileBuilder& FileBuilder::FileNotes(int photos, int texts) {
    m_filePhotos = photos;
    m_fileTexts = texts;
    return *this;
}

FileBuilder& FileBuilder::SignableDocuments(int count) {
    m_documents = std::max(count, 0);
    return *this;
}

FileBuilder& FileBuilder::CollectorMeasure(int perArea) {
    m_collectorTargetsPerArea = std::max(perArea, 0);
    return *this;
}

FileBuilder& FileBuilder::Measures(std::function<void(TMeasures&, Proposals&, const std::vector<TIBF_Area*>&)> build) {
    // Runs inside Make, once the areas and their compare ids exist. The measures and proposals it
    // receives are locals of Make, so the callback must not keep references to them.
    m_measures = std::move(build);
    return *this;
}

FileBuilder& FileBuilder::WithoutFileState() {
    m_withState = false;
    return *this;
}

FileBuilder& FileBuilder::MarkedAsDone() {
    m_done = true;
    return *this;
}

FileBuilder& FileBuilder::NewAndLocal() {
    m_newAndLocal = true;
    return *this;
}

FileBuilder& FileBuilder::DynamicUI(std::function<void(JSONDynamicUIConfiguration&)> configure) {
    // Runs in Attach on the configuration parsed from DynamicUIText's text, so the two can be
    // combined in either order.
    m_dynamicUI = std::move(configure);
    return *this;
}

FileBuilder& FileBuilder::DynamicUIText(const QString& text) {
    m_dynamicUIText = text;
    return *this;
}

FileBuilder& FileBuilder::LastModified(rtl::TDateTime utc) {
    // A flag of its own tells a date that was given from the field's initial 0.
    m_hasLastModified = true;
    m_lastModified = utc;
    return *this;
}

// Makes the objects in a fixed order, each drawing its GUIDs as it is made; moving a block changes
// the identifiers of what follows. Nothing is written to the store here. A second call on the same
// description makes a second file with new GUIDs but the same FileID.
StoredFile FileBuilder::Make() {
    FixtureGuids& guids = m_owner.m_guids;
    TKOApplication& app = m_owner.m_app;
    // Read once, so every time stamp this build takes from the clock is equal.
    const rtl::TDateTime nowUtc = rtl::NowUtc();
    StoredFile made;

    auto* file = new TIBF_File();
    // The file draws first: on a fresh builder it gets number 1 and its client number 2, or 2 and
    // 3 after one AddProgram.
    file->ID = guids.Next();
    file->SetFileType(m_kind);
    file->SetFileState(m_state);
    file->SetFileID(m_fileID);
    file->SetLastModifiedDate(m_hasLastModified ? m_lastModified : nowUtc);
    if (m_program) file->Set_Program(m_program);
    if (m_fundingSources.HasValue()) file->SetSelectedFundingSources(m_fundingSources);
    made.file = file;

    if (m_withClient) {
        auto* client = new TIBF_ClientInfo();
        client->ID = guids.Next();
        client->SetCompany(m_company);
        client->SetStreetAddress1(m_street);
        client->SetCity(m_city);
        client->SetZip(m_zip);
        client->SetState(m_clientState);
        file->SetClientInfo(client);
    }
    if (!m_projectSlots.empty()) {
        auto* project = new TIBF_ProjectInfo();
        project->ID = guids.Next();
        // Slots are set through reflection by name: slot 7 becomes the property "S100_7".
        for (const auto& [slot, value] : m_projectSlots)
            TObjectHelper::GetProperty(project, QStringLiteral("S100_%1").arg(slot))->SetValue(project, meta::TValue(value));
        file->SetProjectInfo(project);
    }
    if (m_withBuilding) {
        auto* building = new TIBF_Building();
        building->ID = guids.Next();
        building->SetGoogleAddress(m_buildingAddress);
        building->SetLatitude(m_latitude);
        building->SetLongitude(m_longitude);
        file->SetBuilding(building);
        // The file carries the address too, beside the building record.
        file->SetGoogleAddress(m_buildingAddress);
    }

    if (m_withStage) {
        JSONModel_FileConfigItems configuration;
        auto* config = new JSONModel_FileConfigItem();
        config->id = EntryId(guids);
        config->stageID = m_stageID;
        config->fileType = m_kind;
        config->assessmentDateTime = m_assessmentUtc;
        configuration.stages.Add(config);
        // The document is a local object; what the file keeps is its text.
        file->SetConfiguration(JSONModel_FileConfigItems::ToString(&configuration));

        JSONModel_FileHistoryItems history;
        auto* entry = new JSONModel_FileHistoryItem();
        entry->id = EntryId(guids);
        entry->stageID = m_stageID;
        entry->lastChanged = nowUtc;
        entry->userID = app.GetUserID();
        entry->fullName = app.GetUserFullname();
        history.stages.Add(entry);
        file->SetHistory(JSONModel_FileHistoryItems::ToString(&history));
    }

    int areaNumber = 0;
    for (const AreaSpec& spec : m_areas) {
        ++areaNumber;
        auto* area = new TIBF_Area();
        area->ID = guids.Next();
        area->SetName(spec.name);
        area->SetAreaType(QStringLiteral("Room"));
        area->SetAreaCount(spec.areaCount);
        // A second GUID beside the ID: measure targets refer to an area by this one. An area of 3
        // items therefore draws five numbers, two for itself and three for the items.
        area->SetCompareID(guids.Next());
        area->SetLastModifiedDate(nowUtc);
        // The link is set from both sides, the area's file here and the file's list next; items
        // and their area below are tied the same way.
        area->Set_File(file);
        file->Areas()->Add(area);
        made.areas.push_back(area);
        for (int i = 1; i <= spec.items; ++i) {
            auto* item = new TIBF_AreaItem();
            item->ID = guids.Next();
            // The area number counts from 1 across the file, so the first item of the second area
            // is "Item 2.1".
            item->SetName(QStringLiteral("Item %1.%2").arg(areaNumber).arg(i));
            item->SetClassIdentifier(QStringLiteral("Lighting"));
            item->SetItemCount(1);
            item->SetLastModifiedDate(nowUtc);
            if (m_withStage) item->SetHistory(ItemHistoryText(m_stageID));
            item->SetArea(area);
            area->AreaItems()->Add(item);
            made.items.push_back(item);
        }
    }

    if (m_visibleSteps > 0 || m_completedSteps > 0) {
        JSONAuditScriptDataArray steps;
        // The larger count decides: 2 visible and 3 completed give three steps, the third
        // completed but not visible.
        const int count = std::max(m_visibleSteps, m_completedSteps);
        for (int i = 0; i < count; ++i) {
            auto* step = new JSONAuditScriptData();
            step->order = i + 1;
            step->scriptID = QStringLiteral("Step %1").arg(i + 1);
            // The state object has to exist before the flags below are set.
            step->stateData = std::make_unique<JSONAuditStepStateData>();
            step->stateData->isEnabled = true;
            step->stateData->isVisible = i < m_visibleSteps;
            step->stateData->isCompleted = i < m_completedSteps;
            steps.items.Add(step);
        }
        file->SetAuditScriptData(steps.ToJSONString());
    }

    // Notes name the item they belong to by its content hash: the first item's when
    // it has one, else a hash of the builder's.
    const auto notesText = [&](int photos, int texts, const QString& hash) {
        TAreaItemNotes notes;
        for (int i = 1; i <= photos; ++i) {
            auto* note = new TAreaItemPhotoNote();
            note->id = EntryId(guids);
            note->hash = hash;
            note->text = QStringLiteral("Photo %1").arg(i);
            note->photoPath = QStringLiteral("mobile://photo%1.jpg").arg(i);
            note->userid = app.GetUserID();
            note->lastChangedDateTime = nowUtc;
            notes.photoNotes.Add(note);
        }
        for (int i = 1; i <= texts; ++i) {
            auto* note = new TAreaItemTextNote();
            note->id = EntryId(guids);
            note->hash = hash;
            note->text = QStringLiteral("Note %1").arg(i);
            note->userID = app.GetUserID();
            note->userName = app.GetUserFullname();
            note->lastChangedDateTime = nowUtc;
            notes.textNotes.Add(note);
        }
        return json::ObjectToJsonString(&notes);
    };
    if (m_itemPhotos > 0 || m_itemTexts > 0) {
        // The first item of the first area that has any. If the hash is empty, the replacement
        // draws a GUID ahead of the notes' own.
        QString hash = made.items.empty() ? QString() : made.items.front()->AreaItemHashID();
        if (hash.isEmpty()) hash = EntryId(guids);
        file->SetAreaItemNotes(notesText(m_itemPhotos, m_itemTexts, hash));
    }
    // Notes on the file itself use the file's ID text in place of an item hash.
    if (m_filePhotos > 0 || m_fileTexts > 0) file->SetFileNotes(notesText(m_filePhotos, m_fileTexts, file->ID.ToString()));

    if (m_documents > 0) {
        TSignableDocuments documents;
        for (int i = 1; i <= m_documents; ++i) {
            auto* document = new TSignableDocument();
            document->name = QStringLiteral("Document %1").arg(i);
            document->documentType = QStringLiteral("Contract");
            document->isStoredAsPhotos = true;
            document->lastChanged = nowUtc;
            documents.documents.Add(document);
        }
        file->SetSignableDocuments(json::ObjectToJsonString(&documents));
    }

    if (m_collectorTargetsPerArea > 0 || m_measures) {
        TMeasures measures;
        Proposals proposals;
        if (m_collectorTargetsPerArea > 0) {
            Measure* measure = NewMeasure(measures, QStringLiteral("M-1"), QStringLiteral("Collection"));
            // Counts on across the areas: two areas with two targets each give T-1 and T-2 for the
            // first and T-3 and T-4 for the second. Without areas the measure is stored with no
            // transformations.
            int n = 0;
            for (TIBF_Area* area : made.areas)
                for (int i = 0; i < m_collectorTargetsPerArea; ++i)
                    NewTransformation(*measure, QStringLiteral("T-%1").arg(++n), QStringLiteral("add"), QString(),
                                      {TargetSpec{area->CompareID().Value().ToString()}});
        }
        // Called after the collector measure is made, so the callback finds M-1 already in the
        // list when both were asked for.
        if (m_measures) m_measures(measures, proposals, made.areas);
        StoreProposalDocuments(file, &measures, &proposals);
    }

    // Being in the anchor's list is what lets SaveAnchor reach the file.
    app.StartupObject().AnchorObject()->TransferFiles()->Add(file);
    return made;
}

TIBF_File* FileBuilder::Attach() {
    // The list gets a copy of the result. StoreStates fills in the state row on the list's entry
    // later, which is why Save returns the entry from SaveAll and not this one.
    StoredFile made = Make();
    m_owner.m_attached.push_back(made);
    QString dynamicUI = m_dynamicUIText;
    if (m_dynamicUI) {
        std::unique_ptr<JSONDynamicUIConfiguration> configuration = JSONDynamicUIConfiguration::FromJSONString(dynamicUI);
        m_dynamicUI(*configuration);
        dynamicUI = JSONDynamicUIConfiguration::ToJSONString(configuration.get());
    }
    // One entry for each entry of m_attached, in the same order; StoreStates pairs them by index,
    // so the two lists must grow together.
    m_owner.m_pendingStates.push_back({m_withState, m_done, m_newAndLocal, dynamicUI});
    return made.file;
}

StoredFile FileBuilder::Save() {
    // Files attached earlier and not yet saved go with this one.
    Attach();
    // Attach has just appended this file, so the list is not empty and its last entry is this one.
    return m_owner.SaveAll().back();
}

// ---- the builder ---------------------------------------------------------------------------

StoredFileBuilder::StoredFileBuilder(TKOApplication& application) : m_app(application) {
    // Files are hung under the anchor, so its absence is reported here and not at the first Make.
    if (!m_app.StartupObject().AnchorObject())
        throw rtl::Exception(QStringLiteral("StoredFileBuilder: no anchor row (sign a user in first)"));
}

StoredFileBuilder::~StoredFileBuilder() = default;

// Unlike a file, a program is saved and flushed at once, so a file description can link to a
// stored one. It takes one GUID from the counter shared with the files.
TIBF_Program* StoredFileBuilder::AddProgram(const QString& title, const QStringList& fundingSources,
                                            const ProgramSwitches& switches) {
    auto* program = new TIBF_Program();
    program->ID = m_guids.Next();
    program->SetTitle(title);
    program->SetDescription(QStringLiteral("Program ") + title);
    program->SetIsMultiFamily(switches.IsMultiFamily);
    program->SetUseFundingSourceFilteringForExistingItems(switches.UseFundingSourceFilteringForExistingItems);
    program->SetIsMultiInstallerMode(switches.IsMultiInstallerMode);
    program->SetUsesRecommendations(switches.UsesRecommendations);
    program->SetIsHideOperatingScheduleFunctionality(switches.IsHideOperatingScheduleFunctionality);
    program->SetClientInfoClassIDForNewFiles(QStringLiteral("ClientInfo"));
    program->SetBuildingInfoClassIDForNewFiles(QStringLiteral("BuildingInfo"));
    if (!fundingSources.isEmpty()) {
        TFundingSources sources;
        for (const QString& name : fundingSources) {
            auto* source = new FundingSource();
            source->name = name;
            sources.fundingSources.Add(source);
        }
        program->SetFundingSources(json::ObjectToJsonString(&sources));
    }
    orm::TObjectManager* manager = m_app.ObjectManager();
    manager->SaveWithId(program);
    manager->Flush();
    // Follows the flush, so the caches take in the program when its row is already stored.
    m_app.Caches().LoadProgram(*program);
    return program;
}

// The description holds a reference to this builder and must not outlive it.
FileBuilder StoredFileBuilder::File(const QString& company) { return FileBuilder(*this, company); }

std::vector<StoredFile> StoredFileBuilder::SaveAll() {
    std::vector<StoredFile> files = std::move(m_attached);
    // A moved-from vector has no guaranteed content, so it is cleared before the next round of
    // Attach calls.
    m_attached.clear();
    // The files are saved before the state rows that name them by ID.
    m_app.SaveAnchor();
    StoreStates(files);
    return files;
}

void StoredFileBuilder::StoreStates(std::vector<StoredFile>& files) {
    std::vector<PendingState> pending = std::move(m_pendingStates);
    m_pendingStates.clear();
    TKOSettings* settings = m_app.StartupObject().Settings();
    if (!settings) throw rtl::Exception(QStringLiteral("StoredFileBuilder: no settings row for the file states"));
    // The rows are made as AddFileState makes them (keyed on the file's identifier,
    // appended to the settings row's list), all stored with one save of the settings:
    // saving the settings once per file would grow with the rows already there.
    bool changed = false;
    // Entry i of both lists describes the same file.
    for (size_t i = 0; i < files.size() && i < pending.size(); ++i) {
        const PendingState& wanted = pending[i];
        // No row is made when none was wanted or the file already has one. The lookup's result is
        // reported as it is, null if there is none, and an existing row does not take the wanted
        // flags.
        if (!wanted.withState || GetFileState(files[i].file)) {
            files[i].state = GetFileState(files[i].file);
            continue;
        }
        auto* state = new TKOFileState();
        state->ID = m_guids.Next();
        state->SetFileOid(files[i].file->ID);
        state->SetMarkedAsDone(wanted.done);
        state->SetIsNewAndLocal(wanted.newAndLocal);
        // Without a text the field stays unset.
        if (!wanted.dynamicUI.isEmpty()) state->SetDynamicUIConfiguration(wanted.dynamicUI);
        settings->FileStates()->Add(state);
        files[i].state = state;
        changed = true;
    }
    // With no new row the settings are not saved again.
    if (!changed) return;
    orm::TObjectManager* manager = m_app.ObjectManager();
    manager->SaveOrUpdate(settings);
    manager->Flush();
}

}  // namespace testsupport
