#pragma once
// The fixture of the synchronisation job's tests: a temporary documents folder with
// a local database (SyncTestApplication), the fake server, and a runner that starts
// a job from the main thread, records its events in order and pumps the main
// thread's queue until the job has completed (or been cancelled).

#include "model/Settings.h"
#include "platform/rtl/TimerService.h"
#include "sync/SyncJob.h"
#include "sync/SyncRegistration.h"
#include "tests/support/LogCapture.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestSupport.h"
#include "tests/sync/support/FakeServer.h"
#include "tests/sync/support/SyncTestApplication.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace testsupport {

// The short name of a stage in recorded events ("PostFiles").
QString StageName(TKVESyncStage stage);

// "Sync All" with no stage skipped, in the synchronisation screen's order.
inline const std::vector<TKVESyncStage> SyncAll = {
    kvessConnect,         kvessGetUser,  kvessPostPhotos,  kvessPostFiles, kvessPostUploadActivities,
    kvessGetDefinitions,  kvessGetPrograms, kvessGetFiles, kvessPostDownloadActivities,
    kvessUpdateAreaItems, kvessGetLogos, kvessUpdateUser,  kvessDisConnect};

// What one job did, as its owner saw it.
// A GUID text without its braces, as the server's paths carry it.
inline QString NoBraces(const QString& id) { return QString(id).remove(QLatin1Char('{')).remove(QLatin1Char('}')); }

struct JobResult {
    bool done = false;
    bool cancelled = false;
    TKVEJobOutcome outcome = TKVEJobOutcome::NotFinished;
    std::vector<TKVEStageOutcome> stageOutcomes;
    bool success = false;
    QString errorString;
    QStringList notifications, fileIDs, fileStates, fileTypes, keptFileIDs;
    TKVESyncTimings timings;
    // "start <stage> <last> <flag>", "progress <stage> <message> <flag>",
    // "end <stage> <last> <flag>", "done", "cancelled", in the order they ran;
    // every one on the main thread.
    QStringList events;
    bool allOnMainThread = true;

    QStringList Progress() const;  // the progress messages alone
};

class SyncFixture : public ::testing::Test {
protected:
    static constexpr int TimeoutMs = 2000;
    // A hook run on the main thread after each recorded event (the job waits).
    using Hook = std::function<void(TKVESyncThread& job, const QString& event)>;

    static void SetUpTestSuite() { RegisterSyncTypes(); }
    SyncFixture();
    ~SyncFixture() override;

    // A job on the address (the fake server's by default) with the fake server's
    // credentials and a short time-out; the caller configures and runs it.
    TKVESyncThread* NewJob(const QString& address = QString(), const QString& password = QString());
    // Runs the stage list to its end and returns what happened.
    JobResult Run(const std::vector<TKVESyncStage>& stages, const Hook& hook = {},
                  const std::function<void(TKVESyncThread&)>& configure = {}, const QString& address = QString());
    // Starts the job with recording into `result`; pump with Wait.
    void Start(TKVESyncThread* job, const std::vector<TKVESyncStage>& stages, JobResult& result, const Hook& hook = {});
    // Pumps the main thread until the job completed and its worker is gone. Under
    // UseFakeClock, a pause the job waits on the timer service is passed by
    // advancing the fake clock to its end (recorded in `pauses`).
    bool Wait(const JobResult& result, int timeoutMs = 30000);
    // Pumps the main thread (without moving the fake clock) until `done`.
    static bool Pump(const std::function<bool()>& done, int timeoutMs = 30000);

    // Installs a fake clock, standing at the real time now, for the rest of the test.
    void UseFakeClock();
    // The milliseconds of each pause passed by Wait, in order.
    std::vector<int64_t> pauses;
    std::unique_ptr<rtl::FakeClock> fakeClock;

    // A new documents folder, database and fake server (for a table of cases).
    void Reset();
    // The ids (braced) of the project files on the device, in list order.
    QStringList LocalFileIDs() const;
    // The server's text of a file of the seed, served under its id.
    void ServeFile(const FileSeed& seed);
    // The server assigns exactly these files (no site-assessment date), each served.
    void AssignFiles(const QList<FileSeed>& seeds);

    // A project file as the store holds it.
    struct StoredFile {
        QString id;  // braced
        QString company;
        QStringList areaIDs;  // braced, in list order
        bool hasState = false;
        bool modified = false;
        bool done = false;
    };
    // The anchor's project files in list order, read through a second object manager
    // on the database file: what the store holds, not what the application's manager
    // has in memory.
    QList<StoredFile> StoredFiles() const;
    // The file of the id among them, or none.
    std::optional<StoredFile> StoredFileOf(const QString& id) const;
    // The file of the id among them; a failure of the running test (and an empty
    // file) when the store lacks it.
    StoredFile Stored(const QString& id) const;
    // Whether the store holds a row of the area (through a second manager).
    bool StoresArea(const QString& id) const;
    // A second manager on the application's database file that has loaded nothing, to
    // read what the store holds.
    std::unique_ptr<orm::TObjectManager> StoreReader() const;

    std::unique_ptr<TempDocuments> documents;
    std::unique_ptr<FakeServer> server;
    std::unique_ptr<SyncTestApplication> app;

private:
    std::unique_ptr<rtl::ClockScope> m_clockScope;
};

}  // namespace testsupport
