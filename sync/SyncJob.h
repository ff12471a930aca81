#pragma once
// TKVESyncThread: the synchronisation job. A plain object (not a thread) that runs
// an ordered list of stages on one worker thread, retries a failed stage after a
// fresh token request, stops between stages when its owner cancels, and reports
// stage start, progress, stage end, completion and cancellation as events on the
// main thread (the worker waits until the main thread has run each handler).
//
// Owner's calling order: create the job; assign the events and DaysAfterToday (and
// emailData for an e-mail); SetStages; Execute; then free the job in OnDone, or
// Cancel and let it free itself after OnCancelled, or CancelAndDispose and forget it.
//
// What the job reports:
//  - Every stage it starts gets one stage-start and one stage-end event; the end
//    event's flag is true only when the stage finished and succeeded. Retries are
//    told by progress events; a retry's token request is never reported as the
//    stage's result.
//  - Without a password no token request is sent: the request fails with
//    NoPasswordText (the server could only refuse an empty one).
//  - A stage that failed on a reply that arrived whole (status 200, its body as
//    long as announced) and does not read (the program, definitions, catalogue or
//    file list reply) is not run again: the same reply would come again. It fails at once,
//    its error text (logged and told as progress) saying which reply and why; a
//    transfer that broke off is a failure like any other.
//  - A failed stage is run again up to maxRetryCount times (counted anew after a run
//    that got further than the runs before it: it stored, or gave up on, a file they
//    had not). Before each retry the
//    job pauses (RetryPauseMs: 0.5 s, doubling, at most 8 s, on the timer service,
//    so a cancel ends the pause at once) and then asks for a new token; when that
//    request fails the retry fails with its text (a network failure is told as one,
//    never as a refused password) and the stage is not sent without a token.
//  - The file download asks again only for the files its earlier runs did not
//    store. A file whose request fails (its transfer breaks off, the server answers
//    an error) fails the run, which is retried as above; once the file has failed
//    maxRetryCount + 1 times it is named as not stored and the other files are still
//    asked for and stored.
//  - What the job did not store although it went on (a file refused or given up on,
//    a program or a report template left out) is named in the log, told as progress
//    and listed in notStored for the screen that ends the job.
//  - StageOutcome(i) is each stage's final outcome; Outcome() the job's: Completed
//    when every stage ran and none failed except those whose failure may be
//    ignored (kvessDisConnect and the activity stages), Failed, or Cancelled.
//  - An upload stage lists in keptFileIDs the local files it left on the device
//    unsent: refused as locked, not accepted, edited while the job ran, or naming
//    photos that cannot all be read (told to the user with a warning). Of the
//    files the server accepted and the files with nothing to send, those marked
//    done are removed; the others stay, no longer marked modified, until the file
//    download of the same job stores their new copies in their place (each in one
//    transaction) and removes those the server no longer assigns. A job ended
//    between the two leaves them on the device as they were.
//
// Change tracking is suppressed on the worker thread only (model/ApplicationServices.h):
// edits made on the main thread meanwhile still mark their file modified. The
// worker reads and writes entities only under the store's lock (sync/SyncStore.h).

#include "platform/log/WorkerThread.h"
#include "platform/rtl/Guid.h"
#include "platform/rtl/Object.h"
#include "sync/PhotosClient.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class IConnectionServices;
class TIBF_File;
class TKVEModel_Email;
class TKVEToken;
class TKVEFiles;
class TKVEModel_FileDescriptor;
class TIBF_UserExtension;
namespace json {
class Node;
}

// The stages, by their fixed values.
enum TKVESyncStage : int32_t {
    kvessNone = 0,
    kvessConnect = 1,
    kvessGetUser = 2,
    kvessGetDefinitions = 4,
    kvessGetValueListItems = 5,
    kvessGetAreaItems = 6,
    kvessGetPrograms = 7,
    kvessGetFiles = 8,
    kvessGetSpecificFile = 9,
    kvessGetPhotos = 10,
    kvessUpdateAreaItems = 11,
    kvessUpdateValueLists = 12,
    kvessPostFiles = 13,
    kvessPostCurrentFile = 14,
    kvessPostPhotos = 15,
    kvessPostCurrentFilePhotos = 16,
    kvessRehashFiles = 17,
    kvessDisConnect = 18,
    kvessPostDownloadActivities = 19,
    kvessPostUploadActivities = 20,
    kvessGetLogos = 21,
    kvessUpdateUser = 22,
    kvessSendEmail = 23,
};

// The final outcome of one stage of the list.
enum class TKVEStageOutcome {
    NotRun,         // the job ended before the stage
    Succeeded,      // finished and succeeded
    FailedIgnored,  // failed after its retries; a stage whose failure the job goes past
    Failed,         // failed after its retries (or raised); the job stopped there
    Cancelled,      // stopped early by a cancellation
};

// The outcome of the whole job.
enum class TKVEJobOutcome { NotFinished, Completed, Failed, Cancelled };

// Stage start and end: (job, last stage, current stage, success flag). The flag is
// named as the original names it; true means success.
using TNotifyStage = std::function<void(rtl::TObject* sender, TKVESyncStage lastStage, TKVESyncStage currentStage, bool isFailed)>;
// Progress: (job, current stage, message, success flag).
using TNotifyProgressEvent = std::function<void(rtl::TObject* sender, TKVESyncStage currentStage, const QString& amessage, bool isFailed)>;

// Where the connectivity probe connects and how long it waits. A host named by the
// ini file's "testurl" (else by defaultHost) is probed on `port`; with neither, the
// probe connects to the service address's own host and port, so a server reachable
// where no public host is (a site or company network, this machine) counts as
// connected.
struct TKVEProbeTarget {
    // The ini file whose key "testurl" in section "user" names the host; empty,
    // missing or without the key: defaultHost.
    QString configFile;
    // The host probed when the ini file names none; empty: the service address's.
    QString defaultHost;
    // The port of a named host.
    int port = 80;
    int connectTimeoutMs = 2000;
    // The time-out of the token request that follows a successful connection.
    int tokenTimeoutMs = 30000;
};

// Where the job's time went, for measurements: waiting for the server, writing and
// reading JSON, and working in the store.
struct TKVESyncTimings {
    std::chrono::nanoseconds network{0};
    std::chrono::nanoseconds json{0};
    std::chrono::nanoseconds store{0};
    // Each downloaded file's share of the three, in the order of the download.
    struct File {
        std::chrono::nanoseconds network{0};
        std::chrono::nanoseconds json{0};
        std::chrono::nanoseconds store{0};
    };
    std::vector<File> files;
};

class TKVESyncThread : public rtl::TObject {
public:
    // The error of a token request that has no password to send (a desktop that does
    // not keep it between starts): no request is made.
    static constexpr const char* NoPasswordText =
        "The password must be entered again: enter it on the Account screen and tap \"Update Password\".";

    // The job on the server address, user name and password (never logged).
    // `services` (not owned) is the application's side of the connection and of the
    // job's store work; it must outlive the job.
    TKVESyncThread(const QString& url, const QString& username, const QString& pwd, IConnectionServices* services);
    ~TKVESyncThread() override;
    TKVESyncThread(const TKVESyncThread&) = delete;
    TKVESyncThread& operator=(const TKVESyncThread&) = delete;

    void SetStages(const std::vector<TKVESyncStage>& stages);
    // Runs the stage list on a new worker thread; the completion handler runs on the
    // main thread afterwards. Call once.
    void Execute();
    // Asks the job to stop before its next stage; the running stage stops at its
    // next item.
    void Cancel();
    // Cancel, and the request in flight is given up at once, as is every later one
    // (each fails before it is sent): the job stops as a cancel stops it, without
    // waiting for the server, and sends nothing more (its token is not deleted on the
    // server). A failure this causes is told as "The request in flight was given up."
    // For a user's Cancel and the end of the program. Any thread.
    void Abandon();
    // Every job still running abandons its work (Abandon). Main thread only.
    static void AbandonRunning();
    // No event is raised from now on.
    void Detach();
    bool Cancelled() const { return FCancelled.load(std::memory_order_acquire) == 1; }
    // Cancel and Detach, then free the job: at once when it never ran; else after
    // waiting up to `ms` milliseconds (running the main thread's pending calls, so a
    // worker waiting in an event goes on) for its completion; else its completion
    // frees it later. The caller drops its reference at once. Main thread only.
    void CancelAndDispose(int ms);

    // A job still runs (its completion handler has not run yet).
    static bool HasActiveWorker();
    // The connectivity probe: a TCP connection to the probe host (the service
    // address's own host and port unless the target names one), then a token request
    // on the server address. False with "No internet connection." when the host
    // cannot be reached, else the token request's result and error text; without a
    // password false with NoPasswordText and nothing sent.
    static bool IsGenerallyConnected(const QString& url, const QString& username, const QString& pwd, QString& message);
    static bool IsGenerallyConnected(const QString& url, const QString& username, const QString& pwd, QString& message,
                                     const TKVEProbeTarget& target);
    // The probe's target: the "testurl" of the application package's
    // Resources/Startup/config.xml beside the executable (port 80), else the service
    // address's own host and port.
    static TKVEProbeTarget DefaultProbeTarget();

    // ---- properties -----------------------------------------------------------

    // The window of the file download; 0 (or less than a day) downloads every file.
    double DaysAfterToday() const { return FDaysAfterToday; }
    void SetDaysAfterToday(double days) { FDaysAfterToday = days; }
    // The outcome of the last stage run.
    bool Success() const { return FSuccess; }
    int StagesCount() const { return int(executionStages.size()); }
    // 1-based position of the running stage.
    int CurrentStageIndex() const { return FcurrentStageIndex; }
    TKVEStageOutcome StageOutcome(int index) const;
    TKVEJobOutcome Outcome() const { return FOutcome; }
    const TKVESyncTimings& Timings() const { return FTimings; }
    // The job's connection (its transport settings: time-out, trusted issuers).
    TKVEToken& Connection() const { return *tokenObj; }

    TNotifyEvent OnDone;
    TNotifyEvent OnCancelled;
    TNotifyProgressEvent OnStageProgress;
    TNotifyStage OnStageStart;
    TNotifyStage OnStageEnd;

    // ---- what the owner reads (after OnDone or in an event) ---------------------

    // Error text of the last failed request.
    QString errorString;
    // Warnings of uploads: client company, ": " and the warning.
    QStringList notificationMessages;
    // The files the last file stage handled: id, file type text, modified text.
    QStringList fileIDs;
    QStringList fileTypes;
    QStringList fileStates;
    // The ids (without braces) of the local files the last upload stage kept unsent.
    QStringList keptFileIDs;
    // What the job did not store although it went on, one line each for the user:
    // which one, why, and what to do.
    QStringList notStored;
    // Result of the last token request.
    bool isConnected = false;
    // The e-mail kvessSendEmail sends; filled by the owner before Execute.
    std::unique_ptr<TKVEModel_Email> emailData;
    // How often a failed stage is run again.
    int maxRetryCount = 10;
    // The pause before the first retry, doubled before each further one up to
    // maxRetryPauseMs; 0 runs the retries without a pause.
    int firstRetryPauseMs = 500;
    int maxRetryPauseMs = 8000;
    // The pause before retry `retry` (0 for the first).
    int RetryPauseMs(int retry) const;
    // The most bytes a photo, document page or logo fetched may have (lower in tests).
    int64_t maxPhotoBytes = TKVEPhotos::kMaxPhotoBytes;

private:
    void Executor(TWorkerThread* thread);
    void Completed();
    void RunStage(TKVESyncStage stage);
    bool Ignorable(TKVESyncStage stage) const;
    // Waits `ms` on the timer service (a timer started on the main thread) or until
    // the job is cancelled; false when cancelled.
    bool PauseBeforeRetry(int ms);

    // Events, raised from the worker and run on the main thread.
    void StageStart(TKVESyncStage last, bool flag);
    void StageEnd(TKVESyncStage last, bool flag);
    void Progress(const QString& message, bool flag);
    void Raise(const std::function<void()>& call);

    // ---- stage routines (UploadStages.cpp, DownloadStages.cpp) ----------------
    void DoConnect();
    bool RequestToken();
    void DoGetUser();
    void DoGetDefinitions();
    void DoGetValueListItems();
    void DoGetAreaItems();
    void DoGetPrograms();
    void DoGetFiles();
    void DoGetSpecificFile();
    void DoGetPhotos();
    void DoGetLogos();
    void DoPostDownloadActivities();
    void DoDisConnect();
    void DoPostPhotos();
    void DoPostCurrentFilePhotos();
    void DoPostFiles();
    void DoPostCurrentFile();
    void DoPostUploadActivities();
    void DoUpdateUser();
    void DoSendEmail();
    void DoRehashFiles();

    // Upload helpers.
    struct UploadResult;
    UploadResult UploadFile(TKVEFiles& client, TIBF_File* file, const QString& progressText);
    void PostPhotoNames(const QStringList& names, bool reportMissing, bool progressFirst);
    // A warning for the user: in notificationMessages (once) and as progress.
    void TellWarning(const QString& line);
    // Download helpers.
    void KeepSyncFlag(const std::function<void(bool)>& set);
    // After a failed request: when its reply arrived whole and does not read (the
    // connection's UnreadableReply), errorString := `reply` + " cannot be read: " +
    // why, logged under the stage's name, and the stage is not run again; true then.
    bool ReplyCannotBeRead(const char* stage, const QString& reply);
    // The job was cancelled: the running stage stops here (and counts as cut short).
    bool StopRequested();
    // A downloaded file not stored is named, with the reason, in the job's log and in
    // the screen's, which the user reads and keeps: "file <id> [<company>] is not
    // stored: <why>".
    void NameRefusedFile(const char* stage, const QString& id, const QString& company, const QString& why);
    // A line for the user of something not stored: logged, told as progress, kept in notStored.
    void TellNotStored(const char* stage, const QString& line);
    // A downloaded file on its way into the store, and the files that wait for the
    // new copy of another file (DownloadStages.cpp).
    struct TDownloadedFile;
    struct TWaitingFiles;
    enum class TFileStoring { Stored, Skipped, Waiting };
    // Reads one downloaded file (its document as the client parsed it, else its text)
    // and stores the file under the anchor in one transaction; Skipped (logged) when
    // it cannot be read, which skips the file. A copy the upload kept for it is
    // replaced in the same transaction. A file that names an object of another stored
    // file is not stored: Waiting when `mayWait` and that file's copy is still to be
    // replaced by this download, else Skipped (logged).
    TFileStoring StoreDownloadedFile(TDownloadedFile& file, TIBF_UserExtension* anchor, bool mayWait);
    // Stores the file and notes it in the file lists; one that must wait goes to
    // `waiting` (with none, it is refused instead).
    void TakeDownloadedFile(std::unique_ptr<TDownloadedFile> file, TIBF_UserExtension* anchor, TWaitingFiles* waiting);
    // After the download: stores the files that waited, again while any of them is
    // stored (it may be the copy another waits for); the rest are refused.
    void StoreWaitingFiles(TWaitingFiles& waiting, TIBF_UserExtension* anchor);
    // Logs the files still waiting when the stage ends early, and lets go of them.
    void DropWaitingFiles(TWaitingFiles& waiting);
    // After a complete file download: the files kept by the upload for their new
    // copies that the server no longer assigns leave the device.
    void RemoveFilesNoLongerAssigned(const TKVEFiles& client);
    // Downloads and stores one file of the assigned list under the anchor the stage
    // checked (`stage` names the stage in the log): a file this device holds unsent
    // changes of, or one whose text cannot be read, is skipped; one that waits for
    // another file's new copy goes to `waiting`; false when the download failed and
    // the stage must stop.
    // With `mayGiveUp`, a file whose request has failed maxRetryCount + 1 times is
    // named as not stored (true) instead of failing the stage.
    bool DownloadFile(TKVEFiles& client, const TKVEModel_FileDescriptor& descriptor, TIBF_UserExtension* anchor,
                      const char* stage, bool makeCurrent, bool mayGiveUp, TWaitingFiles& waiting);
    void ClearFileLists();

    QString url;
    QString username;
    QString pwd;
    IConnectionServices* fServices;
    bool FSuccess = false;
    TWorkerThread* threadReference = nullptr;
    std::atomic<int32_t> FCancelled{0};
    // The pause in progress, woken by its timer or by Cancel.
    struct TRetryPause;
    std::mutex FPauseGuard;
    std::shared_ptr<TRetryPause> FPause;
    bool FStarted = false;
    bool FSelfFree = false;
    bool FDisposing = false;
    bool FDoneCalled = false;
    bool FDetached = false;
    bool FTokenDeleted = false;
    TKVESyncStage lastStage = kvessNone;
    TKVESyncStage currentStage = kvessNone;
    int FcurrentStageIndex = 0;
    QString progressMessage;
    bool isSuccess = false;
    bool FStageCutShort = false;
    // The running stage failed on a reply that does not read (ReplyCannotBeRead).
    bool FReplyUnreadable = false;
    // The running stage's run (0 for the first, counting retries).
    int FStageRun = 0;
    // This run stored, or gave up on, a file the runs before it had not.
    bool FStageAdvanced = false;
    // The file download's files (ids as listed, lower case) stored, refused or given
    // up on by its runs so far, and how often each file's request failed.
    QSet<QString> FFilesTaken;
    QHash<QString, int> FFileFailures;
    std::vector<TKVESyncStage> executionStages;
    // The files the last upload stage kept on the device for the download to
    // replace.
    QSet<rtl::TGUID> FAwaitingDownload;
    std::vector<TKVEStageOutcome> FStageOutcomes;
    TKVEJobOutcome FOutcome = TKVEJobOutcome::NotFinished;
    TKVESyncTimings FTimings;
    std::unique_ptr<TKVEToken> tokenObj;
    double FDaysAfterToday = 0;
};

// The stage's text in the job's log lines ("Connect to Kelvane Cloud" ...).
QString KVEStageText(TKVESyncStage stage);
