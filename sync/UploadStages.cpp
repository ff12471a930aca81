// The stages that send the device's work to the server: photos, project files (all,
// or the current one), upload activities, the user data and an e-mail, and the
// local rehash. A project file marked done leaves the device only when the server
// has accepted it, nobody edited it while it was sent and every photo it names is
// known; a file not done stays, no longer marked modified, until the file download
// stores its new copy (or finds the server no longer assigns it).

#include "sync/SyncJob.h"

#include "model/ApplicationFolders.h"
#include "model/ApplicationServices.h"
#include "model/ProgramLibrary.h"
#include "model/ProjectFile.h"
#include "model/Settings.h"
#include "platform/meta/ChangeReport.h"
#include "platform/meta/Registry.h"
#include "platform/orm/ObjectManager.h"
#include "platform/rtl/MainThread.h"
#include "platform/rtl/SysUtils.h"
#include "casefile/FileStates.h"
#include "sync/ConnectionServices.h"
#include "sync/EmailClient.h"
#include "sync/EmailModel.h"
#include "sync/FileActivitiesClient.h"
#include "sync/FilesClient.h"
#include "sync/PhotoNames.h"
#include "sync/PhotosClient.h"
#include "sync/ServerConnection.h"
#include "sync/StageSupport.h"
#include "sync/SyncStore.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

using namespace syncstages;

// Read in reads of the file and its client information: the screens edit them while
// the upload runs.
QString syncstages::CompanyOf(const TIBF_File* file) {
    const TIBF_ClientInfo* client = nullptr;
    {
        const meta::TChangeRead reading(file);
        client = file->ClientInfo();
    }
    const meta::TChangeRead reading(client);
    return client ? client->Company() : QString();
}

namespace {

QString FileTypeText(const TIBF_File* file) {
    const meta::TypeInfo* type = meta::Registry::Instance().FindTypeBySimpleName(u"TEnumFileType");
    const QString name = type ? type->EnumNameOf(int32_t(file->FileType())) : QString();
    return name.isEmpty() ? QString::number(int32_t(file->FileType())) : name;
}

// The file was edited (on another thread, as the current file) since `changesBefore`.
bool EditedSince(const TIBF_File* file, uint64_t changesBefore) { return ReportedChangeCount(file) != changesBefore; }

// Removes the file's state rows from the settings and the store.
void RemoveStatesOf(orm::TObjectManager& om, const rtl::TGUID& fileID) {
    while (TKOFileState* state = RemoveFileState(fileID))
        if (om.IsAttached(state)) om.Remove(state);
}

// The server holds what the file holds now: its state (made when missing) says it
// is neither modified nor new here. Written with the settings row.
void MarkAccepted(TStoreTransaction& tx, TKOSettings* settings, const TIBF_File* file) {
    TKOFileState* state = GetFileState(file);
    if (!state && settings) {
        state = new TKOFileState();
        tx.Adopt(state);
        state->SetFileOid(file->ID);
        state->SetMarkedAsDone(false);
        settings->FileStates()->Add(state);
    }
    if (!state) return;
    state->SetIsModified(false);
    state->SetIsNewAndLocal(false);
}

// What cannot be read of the file's photo names ("the area notes cannot be read:
// ..."); empty when every name is known.
QStringList PhotoNameProblems(TIBF_File* file) {
    QStringList names;
    return AddPhotoNamesOf(file, names);
}

// The user's line about a file whose photos cannot all be named.
QString PhotosWarning(const TIBF_File* file, const QStringList& problems) {
    return CompanyOf(file) + QStringLiteral(": WARNING: not every photo of file ") + file->ID.ToStringNoBraces() +
           QStringLiteral(" can be sent: ") + problems.join(QStringLiteral("; "));
}

// The user's line about a file kept on the device for it.
QString KeptForPhotosWarning(const TIBF_File* file, const QStringList& problems) {
    return CompanyOf(file) + QStringLiteral(": WARNING: file ") + file->ID.ToStringNoBraces() +
           QStringLiteral(" stays on this device because not every photo of it can be sent: ") +
           problems.join(QStringLiteral("; "));
}

}  // namespace

struct TKVESyncThread::UploadResult {
    bool accepted = false;       // the server took the file (file or failed-file resource)
    bool locked = false;         // refused as locked (409): stays on the device
    bool sent = false;           // a request carried it
    bool viaFailedFile = false;  // taken by the failed-file resource
    QString fileID;              // as the client returned it
    QString warning;
};

// ---- photos ------------------------------------------------------------------------------

void TKVESyncThread::PostPhotoNames(const QStringList& names, bool reportMissing, bool progressFirst) {
    isSuccess = true;
    TKVEPhotos client(tokenObj.get());
    const int total = int(names.size());
    for (int p = 0; p < total; ++p) {
        if (StopRequested()) break;
        const QString counter = rtl::Format(QStringLiteral("(%d of %d)"), {p + 1, total});
        QFile file(TPhotosEncodeDecode::PhotoFilePath(names[p]));
        if (!file.exists()) {
            if (reportMissing)
                Progress(rtl::Format(QStringLiteral("Skipping (%d of %d) - photo/doc not found!"), {p + 1, total}), true);
            continue;
        }
        if (progressFirst) Progress(counter, true);
        if (!file.open(QIODevice::ReadOnly)) throw rtl::EInOutError(QStringLiteral("Cannot read photo ") + names[p]);
        const QByteArray bytes = file.readAll();
        bool ok = false;
        {
            TStopwatch network(FTimings.network);
            ok = client.PutPhoto(names[p], 0, errorString, bytes);
        }
        if (!ok) {
            isSuccess = false;
            Progress(errorString, false);
            break;
        }
        if (!progressFirst) Progress(counter, true);
    }
}

void TKVESyncThread::TellWarning(const QString& line) {
    if (!notificationMessages.contains(line)) notificationMessages << line;
    Progress(line, true);
}

void TKVESyncThread::DoPostPhotos() {
    QStringList names;
    QStringList warnings;
    {
        auto lock = LockStore();
        for (TIBF_File* file : SyncObjectManager().FindAll<TIBF_File>())
            if (const QStringList problems = AddPhotoNamesOf(file, names); !problems.isEmpty())
                warnings << PhotosWarning(file, problems);
    }
    for (const QString& line : warnings) TellWarning(line);
    PostPhotoNames(names, true, false);
}

void TKVESyncThread::DoPostCurrentFilePhotos() {
    isSuccess = true;
    QStringList names;
    QString warning;
    {
        auto lock = LockStore();
        IApplicationServices* app = Application();
        if (TIBF_File* file = app ? app->CurrentFile() : nullptr)
            if (const QStringList problems = AddPhotoNamesOf(file, names); !problems.isEmpty())
                warning = PhotosWarning(file, problems);
    }
    if (!warning.isEmpty()) TellWarning(warning);
    if (!names.isEmpty()) PostPhotoNames(names, false, true);
}

// ---- project files ----------------------------------------------------------------------

TKVESyncThread::UploadResult TKVESyncThread::UploadFile(TKVEFiles& client, TIBF_File* file, const QString& progressText) {
    UploadResult result;
    const QString idText = file->ID.ToStringNoBraces();
    int code = 0;
    QString fileID;
    auto send = [&](bool failedFile) {
        const auto jsonBefore = client.jsonTime;
        bool ok = false;
        {
            TStopwatch network(FTimings.network);
            ok = failedFile ? client.PutFailedFile(file, code, errorString, fileID)
                            : client.PostOrPutFile(file, code, errorString, fileID);
        }
        const auto json = client.jsonTime - jsonBefore;
        FTimings.network -= json;
        FTimings.json += json;
        return ok;
    };
    bool ok = send(false);
    // After a cancel nothing is sent again: the file stays as it was, marked for upload.
    if (!ok && StopRequested()) {
        Progress(errorString, false);
        return result;
    }
    if (!ok) {
        Progress(errorString, false);
        Progress(QStringLiteral("Retrying to send file"), false);
        RequestToken();
        Progress(progressText, true);
        ok = send(false);
        if (!ok && StopRequested()) return result;
        if (!ok) {
            Progress(QStringLiteral("Retry failed for fileID: ") + idText +
                         QStringLiteral(". Posting to FailedFile controller. Error was: ") + errorString,
                     false);
            RequestToken();
            ok = send(true);
            if (!ok) {
                Progress(QStringLiteral("Posting to FailedFile controller failed with message: ") + errorString, false);
                return result;
            }
            Progress(QStringLiteral("Posting to FailedFile controller was successful"), true);
            result.viaFailedFile = true;
        }
    }
    result.locked = code == 409;
    result.accepted = !result.locked;
    result.sent = code != 0;
    result.fileID = fileID;
    result.warning = errorString;
    return result;
}

void TKVESyncThread::DoPostFiles() {
    isSuccess = true;
    ClearFileLists();
    keptFileIDs.clear();
    FAwaitingDownload.clear();
    TKVEFiles client(tokenObj.get());
    QList<TIBF_File*> files;
    {
        TStopwatch store(FTimings.store);
        auto lock = LockStore();
        if (TIBF_UserExtension* anchor = fServices->CheckAnchorObject())
            for (TIBF_File* file : *anchor->TransferFiles()) files << file;
    }
    struct Handled {
        TIBF_File* file;
        uint64_t changesBefore;
    };
    QList<Handled> removable;  // accepted, or nothing to send
    const int total = int(files.size());
    int n = 0;
    for (TIBF_File* file : files) {
        if (StopRequested()) break;
        ++n;
        QString company, fileType, modifiedText = QStringLiteral("True");
        uint64_t changesBefore = 0;
        {
            auto lock = LockStore();
            company = CompanyOf(file);
            fileType = FileTypeText(file);
            if (fServices->Settings()) {
                for (const TKOFileState* state : *fServices->Settings()->FileStates()) {
                    if (!state || state->FileOid().ValueOrDefault(rtl::TGUID::Empty()) != file->ID) continue;
                    const bool modified = state->IsModified().ValueOrDefault(false);
                    if (!modified) modifiedText = QStringLiteral("False");
                    SyncLog(QStringLiteral("... test has File Has Been Modified? (") + (modified ? QStringLiteral("-1") : QStringLiteral("0")) +
                            QStringLiteral(")"));
                }
            }
            changesBefore = ReportedChangeCount(file);
        }
        const QString message = rtl::Format(QStringLiteral("(%d of %d) [%s]"), {n, total, company});
        Progress(message, true);
        SyncLog(QStringLiteral("... fState? (") + modifiedText + QStringLiteral(")"));
        const UploadResult result = UploadFile(client, file, message);
        if (!result.accepted && !result.locked) {
            isSuccess = false;
            break;
        }
        if (!result.warning.isEmpty()) {
            const QString line = company + QStringLiteral(": ") + result.warning;
            notificationMessages << line;
            Progress(line, true);
        }
        if (result.locked) {
            // Refused as locked: the file, its state and its data stay for the next time.
            keptFileIDs << file->ID.ToStringNoBraces();
            continue;
        }
        if (!result.viaFailedFile) {
            fileIDs << result.fileID;
            fileStates << (result.sent ? modifiedText : QStringLiteral("False"));
            fileTypes << fileType;
        }
        removable.append({file, changesBefore});
    }

    if (isSuccess && !FStageCutShort && !Cancelled()) {
        TStopwatch store(FTimings.store);
        QStringList warnings;
        {
            TStoreTransaction tx(true);
            orm::TObjectManager& om = tx.Manager();
            fServices->ReloadSettings();
            TIBF_UserExtension* anchor = fServices->CheckAnchorObject();
            IApplicationServices* app = Application();
            for (auto it = removable.crbegin(); it != removable.crend(); ++it) {
                TIBF_File* file = it->file;
                if (EditedSince(file, it->changesBefore)) {
                    // Edited while it was sent: the server lacks that edit.
                    SyncLog(Stamped(QStringLiteral("file %1 was changed during the sync and stays on this device")
                                        .arg(file->ID.ToStringNoBraces())));
                    keptFileIDs << file->ID.ToStringNoBraces();
                    continue;
                }
                if (const QStringList problems = PhotoNameProblems(file); !problems.isEmpty()) {
                    // Its photos would stay behind with no file that names them.
                    keptFileIDs << file->ID.ToStringNoBraces();
                    warnings << KeptForPhotosWarning(file, problems);
                    continue;
                }
                if (!fServices->IsFileMarkedAsDone(file)) {
                    // Still the device's work: it stays until the download has stored
                    // its new copy, so a job ended before that leaves it in place.
                    MarkAccepted(tx, fServices->Settings(), file);
                    FAwaitingDownload.insert(file->ID);
                    continue;
                }
                RemoveStatesOf(om, file->ID);
                if (anchor) anchor->TransferFiles()->Remove(file);
                if (app && app->CurrentFile() == file) fServices->SetCurrentFile(nullptr);
                if (om.IsAttached(file)) om.Remove(file);
            }
            // State rows of files no longer on the device go as well.
            if (TKOSettings* settings = fServices->Settings()) {
                QSet<rtl::TGUID> local;
                if (anchor)
                    for (const TIBF_File* file : *anchor->TransferFiles()) local.insert(file->ID);
                const QList<TKOFileState*> states(settings->FileStates()->begin(), settings->FileStates()->end());
                for (TKOFileState* state : states) {
                    if (state && local.contains(state->FileOid().ValueOrDefault(rtl::TGUID::Empty()))) continue;
                    settings->FileStates()->Remove(state);
                    if (state && om.IsAttached(state)) om.Remove(state);
                }
                om.SaveOrUpdate(settings);
            }
            tx.Commit();
        }
        for (const QString& line : warnings) TellWarning(line);
        auto lock = LockStore();
        if (IApplicationServices* app = Application()) app->SaveAnchor();
    } else if (Cancelled()) {
        SyncLog(QStringLiteral("[SYNC PROCESS]: upload cancelled - the projects on this device were kept and will be sent again on the next sync."));
    }
    auto lock = LockStore();
    fServices->CheckAnchorObject();
}

void TKVESyncThread::DoPostCurrentFile() {
    isSuccess = true;
    ClearFileLists();
    keptFileIDs.clear();
    FAwaitingDownload.clear();
    TKVEFiles client(tokenObj.get());
    IApplicationServices* app = Application();
    TIBF_File* file = app ? app->CurrentFile() : nullptr;
    UploadResult result;
    uint64_t changesBefore = 0;
    if (file) {
        QString fileType, modifiedText, company;
        {
            auto lock = LockStore();
            company = CompanyOf(file);
            fileType = FileTypeText(file);
            if (const TKOFileState* state = GetFileState(file))
                modifiedText = state->IsModified().ValueOrDefault(false) ? QStringLiteral("True") : QStringLiteral("False");
            changesBefore = ReportedChangeCount(file);
        }
        const QString message = rtl::Format(QStringLiteral("(%d of %d)"), {1, 1});
        Progress(message, true);
        result = UploadFile(client, file, message);
        if (!result.accepted && !result.locked) {
            isSuccess = false;
        } else {
            if (!result.warning.isEmpty()) {
                const QString line = company + QStringLiteral(": ") + result.warning;
                notificationMessages << line;
                Progress(line, true);
            }
            if (result.locked) keptFileIDs << file->ID.ToStringNoBraces();
            else if (!result.viaFailedFile) {
                fileIDs << result.fileID;
                fileStates << (result.sent ? modifiedText : QStringLiteral("False"));
                fileTypes << fileType;
            }
        }
    }
    if (isSuccess && !Cancelled()) {
        TStopwatch store(FTimings.store);
        QString warning;
        if (file && !result.locked) {
            TStoreTransaction tx(true);
            orm::TObjectManager& om = tx.Manager();
            QStringList problems;
            if (EditedSince(file, changesBefore)) {
                SyncLog(Stamped(QStringLiteral("file %1 was changed during the sync and stays on this device")
                                    .arg(file->ID.ToStringNoBraces())));
                keptFileIDs << file->ID.ToStringNoBraces();
            } else if (problems = PhotoNameProblems(file); !problems.isEmpty()) {
                keptFileIDs << file->ID.ToStringNoBraces();
                warning = KeptForPhotosWarning(file, problems);
            } else if (!fServices->IsFileMarkedAsDone(file)) {
                // Stays until the download has stored its new copy; it is no longer
                // the current file, as after an upload that removes it.
                MarkAccepted(tx, fServices->Settings(), file);
                if (TKOSettings* settings = fServices->Settings()) om.SaveOrUpdate(settings);
                FAwaitingDownload.insert(file->ID);
                fServices->SetCurrentFile(nullptr);
            } else {
                RemoveStatesOf(om, file->ID);
                if (TKOSettings* settings = fServices->Settings()) om.SaveOrUpdate(settings);
                fServices->SetCurrentFile(nullptr);
                if (auto* found = om.Find<TIBF_File>(file->ID)) {
                    if (TIBF_UserExtension* anchor = fServices->CheckAnchorObject()) anchor->TransferFiles()->Remove(found);
                    om.Remove(found);
                }
            }
            tx.Commit();
        } else if (!file) {
            fServices->SetCurrentFile(nullptr);
        }
        if (!warning.isEmpty()) TellWarning(warning);
        auto lock = LockStore();
        if (app) app->SaveAnchor();
    }
    auto lock = LockStore();
    fServices->CheckAnchorObject();
}

void TKVESyncThread::DoPostUploadActivities() {
    isSuccess = true;
    TKVEFileActivities client(tokenObj.get());
    for (int i = 0; i < fileIDs.size(); ++i) {
        if (StopRequested()) break;
        SyncLog(QStringLiteral("... File Has Been Modified? (") + fileStates.value(i) + QStringLiteral(")"));
        if (fileStates.value(i) == QLatin1String("False")) continue;
        bool ok = false;
        {
            TStopwatch network(FTimings.network);
            ok = client.PutActivity(fileIDs[i], fileTypes.value(i), 1, 0, errorString);
        }
        if (!ok) {
            isSuccess = false;
            Progress(errorString, false);
            break;
        }
    }
}

// ---- user, e-mail, rehash -------------------------------------------------------------------

void TKVESyncThread::DoUpdateUser() {
    bool updated = false;
    {
        auto lock = LockStore();
        const TKOSettings* settings = fServices->Settings();
        const TKOUserData* data = settings ? settings->UserData() : nullptr;
        updated = data && data->isExternalSystemUserIDUpdated().ValueOrDefault(false);
    }
    isSuccess = true;
    if (updated) {
        int code = 0;
        TStopwatch network(FTimings.network);
        isSuccess = tokenObj->UpdateUser(code, errorString);
    }
    if (!isSuccess) Progress(errorString, false);
}

void TKVESyncThread::DoSendEmail() {
    TKVEEmails client(tokenObj.get());
    {
        TStopwatch network(FTimings.network);
        isSuccess = client.PutEmail(emailData.get(), 0, errorString);
    }
    if (!isSuccess) Progress(errorString, false);
}

void TKVESyncThread::DoRehashFiles() {
    isSuccess = true;
    TStopwatch store(FTimings.store);
    // The rehash reads and writes the objects of every file, which the screens edit
    // without the store's lock: it runs where they do, on the main thread (which takes
    // the lock itself; this thread holds it not, or the two would wait for each other).
    rtl::MainThread::Synchronize([this] { fServices->RehashFiles(); });
}
