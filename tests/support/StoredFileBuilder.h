#pragma once
// Project files on the real store, as a synchronisation or the device would have left
// them, for screen tests and benchmarks: programs with their switches and funding
// sources, and files of any kind (0 to 12) with their program, client, project and
// building records, areas and items, the configuration and history of one stage,
// guided-audit steps, notes, signable documents, measures (through the measure
// builders) and the file's state row with its dynamic UI configuration.
//
// Everything is deterministic: every object the builder makes gets its identifier
// from FixtureGuids (the n-th object of a builder has the same GUID in every run),
// note and history entries get fixed ids, and times are given or read from the
// process clock (the fake clock in tests). No test framework here: benchmarks link
// the same library (kelvane_file_builder).
//
// Use, with a signed-in user (the anchor row must exist; StoreSignedInUser makes one):
//
//     testsupport::StoredFileBuilder files(*app);
//     TIBF_Program* program = files.AddProgram(QStringLiteral("Residential"), {"A B", "C"});
//     TIBF_File* file = files.File(QStringLiteral("Acme"))
//                           .Kind(TEnumFileType::ProposalData)
//                           .Address(QStringLiteral("1 Main St"), QStringLiteral("Springfield"),
//                                    QStringLiteral("12345"), QStringLiteral("IL"))
//                           .Program(program)
//                           .Stage(1, assessmentUtc)
//                           .Area(QStringLiteral("Kitchen"), 3)
//                           .Save().file;
//
// Save stores one file at once; for many files, Attach each and call SaveAll once.

#include "model/ProjectFile.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Guid.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TKOApplication;
class TKOFileState;
class TKOSettings;
class TIBF_Program;
class TMeasures;
class Proposals;
class JSONDynamicUIConfiguration;

namespace testsupport {

// The user a fixture signs in.
struct FixtureUser {
    QString portalURL = QStringLiteral("https://127.0.0.1/");
    QString userName = QStringLiteral("auditor");
    QString password = QStringLiteral("secret");
    QString userID = QStringLiteral("{0000000A-0000-0000-0000-000000000001}");
    QString fullName = QStringLiteral("Ann Auditor");
    QString company = QStringLiteral("Efficiency Co");
};

// The application object over the store of a documents folder, opened as the
// program's start opens it, for building a store the program then starts on: the
// secure store in memory, the welcome and home screens registered as plain
// controllers. The model's classes must be registered (WarmUpRtti).
class DocumentsStore {
public:
    explicit DocumentsStore(const QString& documents);
    ~DocumentsStore();
    DocumentsStore(const DocumentsStore&) = delete;
    DocumentsStore& operator=(const DocumentsStore&) = delete;
    TKOApplication& Application() const;

private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
};

// Stores a settings row of `user`, signed in, first synchronisation done (every
// download stage marked done), and the anchor row, as the start-up finds them after
// a sign-in; the password goes to the secure store. The application's store must be
// open. Returns the settings row (owned by the start-up object).
TKOSettings* StoreSignedInUser(TKOApplication& application, const FixtureUser& user = {});

// GUIDs counted up from 1: "{F1C70000-0000-4000-8000-000000000001}", then ...02.
class FixtureGuids {
public:
    rtl::TGUID Next();
    // The GUID `Next` gives as its n-th (from 1).
    static rtl::TGUID Nth(uint64_t n);

private:
    uint64_t m_next = 1;
};

// The Boolean switches of a program.
struct ProgramSwitches {
    bool IsMultiFamily = false;
    bool UseFundingSourceFilteringForExistingItems = false;
    bool IsMultiInstallerMode = false;
    bool UsesRecommendations = true;
    bool IsHideOperatingScheduleFunctionality = false;
};

// What Save made; the objects belong to the object manager.
struct StoredFile {
    TIBF_File* file = nullptr;
    TKOFileState* state = nullptr;  // null when made without one
    std::vector<TIBF_Area*> areas;
    std::vector<TIBF_AreaItem*> items;
};

class StoredFileBuilder;

// One file being described; nothing is made until Attach or Save.
class FileBuilder {
public:
    // FileType by enumeration or by its code 0 to 12. SiteAssessmentData at first.
    FileBuilder& Kind(TEnumFileType type);
    FileBuilder& Kind(int code);
    // FileState (New at first).
    FileBuilder& State(TEnumFileState state);
    // FileID ("F-" and the company at first).
    FileBuilder& FileID(const QString& id);
    // The program link and the file's SelectedFundingSources (comma text; left null
    // when not given).
    FileBuilder& Program(TIBF_Program* program);
    FileBuilder& SelectedFundingSources(const QString& commaText);
    // The client's address (the company is the builder's argument).
    FileBuilder& Address(const QString& street, const QString& city, const QString& zip, const QString& state);
    // No client info at all (the file as an older server sent it).
    FileBuilder& WithoutClient();
    // A slot of the project info, S100_1 to S100_30 (the file gets a project info).
    FileBuilder& ProjectSlot(int slot, const QString& value);
    // A building record with its address and position.
    FileBuilder& Building(const QString& address, double latitude = 0, double longitude = 0);
    // The configuration and history of one stage: the configuration's only entry
    // `stageID` with the file's kind and the assessment date (UTC; 0: none), the
    // history's only entry with the stage, the time of the build and the signed-in
    // user. Without it the file has neither document.
    FileBuilder& Stage(int stageID, rtl::TDateTime assessmentUtc = 0);
    // An area of `items` items ("Item <area>.<n>", class "Lighting") whose area count
    // is `areaCount`; areas in the order given.
    FileBuilder& Area(const QString& name, int items, int areaCount = 1);
    // Guided-audit steps: `visible` of them visible, the first `completed` completed
    // (as many steps as the larger of the two).
    FileBuilder& AuditSteps(int visible, int completed);
    // Notes on the file's first item (AreaItemNotes) and on the file (FileNotes).
    FileBuilder& ItemNotes(int photos, int texts);
    FileBuilder& FileNotes(int photos, int texts);
    // Signable documents "Document 1" ...
    FileBuilder& SignableDocuments(int count);
    // One collector measure ("Collection") with one live target per area, in the
    // file's areas, `perArea` times over; needs areas.
    FileBuilder& CollectorMeasure(int perArea = 1);
    // Any measures and proposals, built on the file's areas' compare ids.
    FileBuilder& Measures(std::function<void(TMeasures&, Proposals&, const std::vector<TIBF_Area*>&)> build);
    // The file's state row: made unless WithoutFileState; marked done, new and local,
    // and with a dynamic UI configuration when asked.
    FileBuilder& WithoutFileState();
    FileBuilder& MarkedAsDone();
    FileBuilder& NewAndLocal();
    FileBuilder& DynamicUI(std::function<void(JSONDynamicUIConfiguration&)> configure);
    FileBuilder& DynamicUIText(const QString& text);
    // LastModifiedDate (UTC; the clock's time at first).
    FileBuilder& LastModified(rtl::TDateTime utc);

    // Makes the file and puts it under the anchor, unsaved (SaveAll stores it).
    TIBF_File* Attach();
    // Makes the file, stores it with its state row and returns what was made.
    StoredFile Save();

private:
    friend class StoredFileBuilder;
    FileBuilder(StoredFileBuilder& owner, const QString& company);
    StoredFile Make();

    StoredFileBuilder& m_owner;
    QString m_company;
    QString m_fileID;
    TEnumFileType m_kind = TEnumFileType::SiteAssessmentData;
    TEnumFileState m_state = TEnumFileState::New;
    TIBF_Program* m_program = nullptr;
    rtl::Nullable<QString> m_fundingSources;
    bool m_withClient = true;
    QString m_street, m_city, m_zip, m_clientState;
    std::vector<std::pair<int, QString>> m_projectSlots;
    bool m_withBuilding = false;
    QString m_buildingAddress;
    double m_latitude = 0, m_longitude = 0;
    bool m_withStage = false;
    int m_stageID = 0;
    rtl::TDateTime m_assessmentUtc = 0;
    struct AreaSpec {
        QString name;
        int items;
        int areaCount;
    };
    std::vector<AreaSpec> m_areas;
    int m_visibleSteps = 0, m_completedSteps = 0;
    int m_itemPhotos = 0, m_itemTexts = 0, m_filePhotos = 0, m_fileTexts = 0;
    int m_documents = 0;
    int m_collectorTargetsPerArea = 0;
    std::function<void(TMeasures&, Proposals&, const std::vector<TIBF_Area*>&)> m_measures;
    bool m_withState = true;
    bool m_done = false;
    bool m_newAndLocal = false;
    std::function<void(JSONDynamicUIConfiguration&)> m_dynamicUI;
    QString m_dynamicUIText;
    bool m_hasLastModified = false;
    rtl::TDateTime m_lastModified = 0;
};

class StoredFileBuilder {
public:
    // On the application's open store; files go under the start-up object's anchor.
    explicit StoredFileBuilder(TKOApplication& application);
    ~StoredFileBuilder();
    StoredFileBuilder(const StoredFileBuilder&) = delete;
    StoredFileBuilder& operator=(const StoredFileBuilder&) = delete;

    // A stored program with its funding sources (names in order; none leaves the
    // FundingSources text null) and switches, in the application's program caches.
    TIBF_Program* AddProgram(const QString& title, const QStringList& fundingSources = {},
                             const ProgramSwitches& switches = {});

    // Describes a file of the client `company`.
    FileBuilder File(const QString& company);

    // Stores every attached file with its state row (one save of the anchor and one
    // of the settings); returns them in the order attached.
    std::vector<StoredFile> SaveAll();

    TKOApplication& Application() const { return m_app; }
    FixtureGuids& Guids() { return m_guids; }

private:
    friend class FileBuilder;
    void StoreStates(std::vector<StoredFile>& files);

    TKOApplication& m_app;
    FixtureGuids m_guids;
    std::vector<StoredFile> m_attached;
    // The file builders' settings for their state rows, by attached file.
    struct PendingState {
        bool withState;
        bool done;
        bool newAndLocal;
        QString dynamicUI;
    };
    std::vector<PendingState> m_pendingStates;
};

}  // namespace testsupport
