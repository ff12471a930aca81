// The upload stages against the fake server: which files are sent, which leave the
// device and which stay for the download, the three tries of a file, a file refused
// as locked, a file edited while it is sent, the photos of all files and of the
// current file (a document that cannot be read costing only its own photos and
// keeping its file), the upload activities, the user data, the e-mail and the
// rehash.

#include "model/ApplicationFolders.h"
#include "model/Settings.h"
#include "platform/rtl/Files.h"
#include "casefile/AreaItemNoteHelper.h"
#include "casefile/FileStates.h"
#include "sync/EmailModel.h"
#include "tests/sync/support/SyncFixture.h"

#include <QDir>
#include <QFile>

namespace {

using namespace testsupport;

// Seeds case files into the local store, runs a chosen list of job stages against the fake server
// and compares what comes out on three sides: the server's request log, the job's own report
// (outcome, listed and kept ids, notifications, progress) and the rows left in the store. Most
// tests let Run carry the job to its end; the one that edits a file in mid-upload uses Start,
// PumpUntil and Wait instead. The application and the server outlive a single run, so tests that
// run several jobs use Reset, ClearLog or a new scripted answer to keep one run's traces out of
// the next. Direct edits of model objects are made under the application's lock.
const QString FileX = QStringLiteral("{A1000000-0000-4000-8000-000000000001}");
// The ids carry braces, as the store's side of the checks expects them. The job's lists and the id
// in an upload's query have none, so those comparisons go through NoBraces; leaving it out makes a
// lookup find nothing.
const QString FileY = QStringLiteral("{A1000000-0000-4000-8000-000000000002}");
const QString FileZ = QStringLiteral("{A1000000-0000-4000-8000-000000000003}");
const QString FileW = QStringLiteral("{A1000000-0000-4000-8000-000000000004}");

// These helpers read the server's log and the database rather than the job's report, so that the
// report can be checked against them.
class UploadStagesTest : public SyncFixture {
protected:
    // Counts only the normal upload route. A try that goes to Files/PutFailedFile is not among
    // these, which matters where a file's third try is tested.
    QList<LoggedRequest> Uploads() const { return server->RequestsTo("POST", QStringLiteral("Files/PostOrPutFile")); }
    // The routes of the requests after the first token, in order ("token" for tokens).
    QStringList Routes() const {
        QStringList routes;
        for (const LoggedRequest& r : server->Requests()) routes << (r.route == QLatin1String("Tokens/Token") ? QStringLiteral("token") : r.route);
        // Drops the first entry, taken to be the token that the connect stage fetches. A log of
        // token, post, token, post comes out as post, token, post. A job that does not begin with
        // the connect stage would lose a real request here.
        return routes.mid(1);
    }
    int StoredStates() const {
        // The lock is held until the count has been read, as the query goes straight to the
        // application's own database. COUNT(*) gives one row even for an empty table, so no states
        // reads as 0.
        auto lock = app->Lock();
        return app->Database().SQLiteAdapter()->QueryText(QStringLiteral("SELECT COUNT(*) FROM KOFILE_STATE")).toInt();
    }
    void WritePhoto(const QString& name) {
        // The content is made from the name, so a photo that arrives under the wrong name is
        // noticed: page1.jpg holds "jpeg of page1.jpg". A failed ASSERT leaves only this helper
        // and the calling test goes on. The file is closed, and so written out, when the helper
        // returns.
        QFile file(rtl::PathCombine(GetPhotoFolder(), name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("jpeg of " + name.toUtf8());
    }
};

TEST_F(UploadStagesTest, WhatIsSentAndReportedFollowsTheFilesMarksAndOnlyDoneFilesLeave) {
    struct Case {
        QString id;
        FileSeed::Mark mark;
        bool sent;
        // Expected query values of the upload, left empty for a file that is not sent, and the
        // state text the job reports. The last also decides whether an upload activity is
        // expected.
        QString markAsDone, isFileChanged, modifiedText;
    };
    // A file without a state counts as changed, just like a modified one. The unchanged file is
    // not sent but is still reported, as "False". The done file is sent with isFileChanged false,
    // and therefore gets no activity.
    const Case cases[] = {
        {FileX, FileSeed::Mark::NoState, true, QStringLiteral("false"), QStringLiteral("true"), QStringLiteral("True")},
        {FileY, FileSeed::Mark::Unchanged, false, {}, {}, QStringLiteral("False")},
        {FileZ, FileSeed::Mark::Modified, true, QStringLiteral("false"), QStringLiteral("true"), QStringLiteral("True")},
        {FileW, FileSeed::Mark::Done, true, QStringLiteral("true"), QStringLiteral("false"), QStringLiteral("False")},
    };
    // All four are seeded before a single run, so the marks are also shown not to affect one
    // another.
    for (const Case& c : cases) SeedFile(*app, {c.id, QStringLiteral("Firm"), c.mark});
    const JobResult r = Run({kvessConnect, kvessPostFiles, kvessPostUploadActivities, kvessDisConnect});
    EXPECT_EQ(r.outcome, TKVEJobOutcome::Completed);
    QStringList activities;
    for (const LoggedRequest& request : server->RequestsTo("PUT", QStringLiteral("FileActivities/Activity")))
        activities << QString::fromUtf8(request.body);
    for (const Case& c : cases) {
        const QString id = NoBraces(c.id);
        QList<LoggedRequest> sent;
        for (const LoggedRequest& upload : Uploads())
            if (upload.QueryValue(QStringLiteral("id")) == id) sent << upload;
        // An ASSERT, because sent[0] is read below and must exist.
        ASSERT_EQ(sent.size(), c.sent ? 1 : 0) << id.toStdString();
        if (c.sent) {
            EXPECT_EQ(sent[0].QueryValue(QStringLiteral("markAsDone")), c.markAsDone);
            EXPECT_EQ(sent[0].QueryValue(QStringLiteral("isFileChanged")), c.isFileChanged);
        }
        // The ids, states and types in the report are parallel lists: the position of an id in the
        // first is the index into the other two. An id that is not found gives -1, which must stop
        // the test before it is used as an index.
        const qsizetype at = r.fileIDs.indexOf(id);
        ASSERT_GE(at, 0) << id.toStdString();
        EXPECT_EQ(r.fileStates[at], c.modifiedText) << id.toStdString();
        EXPECT_EQ(r.fileTypes[at], QStringLiteral("SiteAssessmentData"));
        // An upload activity exactly for the changed files sent.
        EXPECT_EQ(activities.filter(id).size(), c.modifiedText == QLatin1String("True") ? 1 : 0) << id.toStdString();
        // The done file leaves; the others stay for the download to replace, no
        // longer marked modified (a state made for the one without).
        const std::optional<StoredFile> stored = StoredFileOf(c.id);
        EXPECT_EQ(stored.has_value(), c.mark != FileSeed::Mark::Done) << id.toStdString();
        if (stored) {
            EXPECT_TRUE(stored->hasState) << id.toStdString();
            EXPECT_FALSE(stored->modified) << id.toStdString();
        }
    }
    EXPECT_EQ(LocalFileIDs(), QStringList({FileX, FileY, FileZ}));
    EXPECT_TRUE(r.keptFileIDs.isEmpty());
    // Three states for three files: the one made for FileX, which was seeded without any, and
    // those of FileY and FileZ. The state of FileW went with its file.
    EXPECT_EQ(StoredStates(), 3);
}

TEST_F(UploadStagesTest, AFileRefusedAsLockedStaysWithItsStateAndItsWarningGoesToTheUser) {
    SeedFile(*app, {FileX, QStringLiteral("Xray")});
    SeedFile(*app, {FileY, QStringLiteral("Yankee")});
    // Status 409 is what the upload stage takes as a lock. It becomes a warning and the job still
    // completes, unlike the 500 used for the retries below, which can fail the job.
    server->RefuseUpload(FileY, 409);
    const JobResult r = Run({kvessConnect, kvessPostFiles, kvessPostUploadActivities, kvessDisConnect});
    EXPECT_EQ(r.outcome, TKVEJobOutcome::Completed);
    const QString warning = QStringLiteral("Yankee: WARNING: Kelvane Cloud API: File is locked in Kelvane Cloud");
    EXPECT_EQ(r.notifications, QStringList{warning});
    EXPECT_TRUE(r.Progress().contains(warning));
    EXPECT_EQ(LocalFileIDs(), QStringList({FileX, FileY}));
    // An accepted file and a refused one end up in different lists: FileX only in fileIDs, FileY
    // only in keptFileIDs. The single activity below is in line with that, as the refused upload
    // earns none.
    EXPECT_EQ(r.keptFileIDs, QStringList{NoBraces(FileY)});
    EXPECT_EQ(r.fileIDs, QStringList{NoBraces(FileX)});
    EXPECT_EQ(server->RequestsTo("PUT", QStringLiteral("FileActivities/Activity")).size(), 1);
    EXPECT_EQ(StoredStates(), 2);
    // The accepted one waits for its new copy; the locked one keeps its changes.
    EXPECT_FALSE(Stored(FileX).modified);
    EXPECT_TRUE(Stored(FileY).modified);
}

TEST_F(UploadStagesTest, AFileGetsThreeTriesBeforeTheStageFails) {
    struct Case {
        const char* label;
        // The refusals are counted across both routes, so the third one hits the failed-file
        // resource.
        int refusals;  // of the file's uploads, in a row
        QStringList routes;
        bool accepted;
        // Whether the job reports the file in fileIDs. A file taken only by the failed-file
        // resource is accepted but not listed.
        bool listed;
    };
    const QString post = QStringLiteral("Files/PostOrPutFile");
    const QString failed = QStringLiteral("Files/PutFailedFile");
    const QString token = QStringLiteral("token");
    // Each new try is preceded by a new token. With two refusals both normal posts fail and the
    // failed-file resource takes the file; with three that fails too, and with it the job.
    const Case cases[] = {
        {"the second try", 1, {post, token, post}, true, true},
        {"the failed-file resource", 2, {post, token, post, token, failed}, true, false},
        {"no try", 3, {post, token, post, token, failed}, false, false},
    };
    for (const Case& c : cases) {
        Reset();
        SeedFile(*app, {FileX, QStringLiteral("Xray")});
        SeedFile(*app, {FileY, QStringLiteral("Yankee")});
        server->RefuseUpload(FileX, 500, c.refusals);
        // With maxRetryCount at 0 the three tries still take place, so they belong to the file's
        // upload and not to the job's retry setting.
        const JobResult r = Run({kvessConnect, kvessPostFiles}, {}, [](TKVESyncThread& job) { job.maxRetryCount = 0; });
        // Only the start of the log is compared, because after an accepted FileX the upload of
        // FileY follows. A log that is too short gives a shorter list and fails the comparison.
        EXPECT_EQ(Routes().mid(0, c.routes.size()), c.routes) << c.label;
        EXPECT_EQ(r.outcome, c.accepted ? TKVEJobOutcome::Completed : TKVEJobOutcome::Failed) << c.label;
        // Not done: both stay, marked modified until the server has taken them.
        EXPECT_EQ(LocalFileIDs().size(), 2) << c.label;
        // Acceptance by either route clears the mark. With three refusals it stays, so the changes
        // are still due to be sent.
        EXPECT_EQ(Stored(FileX).modified, !c.accepted) << c.label;
        EXPECT_EQ(r.fileIDs.contains(NoBraces(FileX)), c.listed) << c.label;
        const QStringList progress = r.Progress();
        EXPECT_TRUE(progress.contains(QStringLiteral("Retrying to send file"))) << c.label;
        if (c.refusals >= 2) {
            // filter matches part of a line, so whatever follows the quoted text does not matter,
            // while the size of 1 demands that it is reported once.
            EXPECT_EQ(progress.filter(QStringLiteral("Retry failed for fileID: ") + NoBraces(FileX) +
                                      QStringLiteral(". Posting to FailedFile controller. Error was: CRITICAL: File NOT Uploaded"))
                          .size(),
                      1)
                << c.label;
        }
        if (c.refusals == 2) {
            EXPECT_TRUE(progress.contains(QStringLiteral("Posting to FailedFile controller was successful")));
        }
        if (c.refusals == 3) {
            EXPECT_EQ(progress.filter(QStringLiteral("Posting to FailedFile controller failed with message: CRITICAL: File NOT uploaded")).size(), 1);
            // Both uploads are FileX's own first two tries, its third having gone to the other
            // route. Had FileY been tried, there would be three.
            EXPECT_TRUE(Uploads().size() == 2) << "the next file is not tried";
        }
    }
}

TEST_F(UploadStagesTest, AFileEditedWhileItIsSentStaysAndTheNextSyncSendsTheEdit) {
    TIBF_File* file = SeedFile(*app, {FileX, QStringLiteral("Xray")});
    app->SetCurrentFile(file);
    // The edit has to fall after the upload has reached the server and before the job has dealt
    // with the answer, so this answer is scripted.
    server->Script("POST", QStringLiteral("Files/PostOrPutFile"),
                   {200, QByteArray("{\"ID\":\"") + NoBraces(FileX).toUtf8() + "\"}", "application/json", 200});
    JobResult r;
    // Start returns while the job is still working, which lets the test act in the middle of it.
    // The result is complete only after Wait, so nothing is read from r before that.
    Start(NewJob(), {kvessConnect, kvessPostFiles, kvessDisConnect}, r);
    ASSERT_TRUE(PumpUntil([&] { return !Uploads().isEmpty(); }));
    {
        // The lock covers only the edit and is released at the closing brace, before the test
        // waits for the job.
        auto lock = app->Lock();
        file->ClientInfo()->SetCompany(QStringLiteral("Xray Edited"));
    }
    ASSERT_TRUE(Wait(r));
    EXPECT_EQ(r.outcome, TKVEJobOutcome::Completed);
    EXPECT_EQ(LocalFileIDs(), QStringList{FileX});
    EXPECT_EQ(r.keptFileIDs, QStringList{NoBraces(FileX)});
    // The body was made before the edit, so the server has accepted the older text. Clearing the
    // mark on that acceptance would lose the edit, since an unchanged file is not sent.
    EXPECT_FALSE(Uploads()[0].body.contains("Xray Edited"));

    EXPECT_TRUE(Stored(FileX).modified);

    // Empties the log so that the count below covers the second run alone.
    server->ClearLog();
    Run({kvessConnect, kvessPostFiles, kvessDisConnect});
    ASSERT_EQ(Uploads().size(), 1);
    EXPECT_TRUE(Uploads()[0].body.contains("Xray Edited"));
    EXPECT_EQ(LocalFileIDs(), QStringList{FileX});
    EXPECT_FALSE(Stored(FileX).modified);
}

TEST_F(UploadStagesTest, ThePhotosOfEveryFileGoUpOnceAndAnUnreadableDocumentCostsOnlyItsOwnPhotos) {
    // missing.jpg, named by the first file, is deliberately not written.
    for (const char* name : {"p1.jpg", "shared.jpg", "page1.jpg", "pdfpage.jpg", "other.jpg", "p3.jpg"}) WritePhoto(QLatin1String(name));
    SeedFile(*app, {FileX, QStringLiteral("Xray"), FileSeed::Mark::Modified, TEnumFileType::SiteAssessmentData, 1, 1,
                    {QStringLiteral("p1.jpg"), QStringLiteral("shared.jpg"), QStringLiteral("missing.jpg")}});
    // shared.jpg is named by the first file as well and must go up only once. The other name would
    // lead out of the photo folder and must be refused before anything is read.
    TIBF_File* second = SeedFile(*app, {FileY, QStringLiteral("Yankee"), FileSeed::Mark::Modified,
                                        TEnumFileType::SiteAssessmentData, 1, 1,
                                        {QStringLiteral("shared.jpg"), QStringLiteral("../evil.jpg")}});
    TIBF_File* third = SeedFile(*app, {FileZ, QStringLiteral("Zulu"), FileSeed::Mark::Modified,
                                       TEnumFileType::SiteAssessmentData, 1, 1, {QStringLiteral("p3.jpg")}});
    {
        auto lock = app->Lock();
        second->SetSignableDocuments(QStringLiteral(
            R"({"documents":[{"pages":["mobile://page1.jpg"],"isStoredAsPhotos":true},)"
            R"({"pages":["portal://pdfpage.jpg"],"isPDF":true},{"pages":["mobile://other.jpg"]}]})"));
        // Well-formed JSON, but an array where the other file has an object with documents. It has
        // to count as unreadable and not as a file without documents.
        third->SetSignableDocuments(QStringLiteral("[1,2]"));
        app->SaveAnchor();
    }
    LogCapture log;
    const JobResult r = Run({kvessConnect, kvessPostPhotos, kvessDisConnect});
    EXPECT_EQ(r.outcome, TKVEJobOutcome::Completed);
    QStringList sent;
    // Splitting at the quotes puts the first member's value in field 3: in {"k":"p1.jpg" the
    // fields are {, k, :, p1.jpg. This relies on the photo's name being the first member of the
    // body.
    for (const LoggedRequest& request : server->RequestsTo("PUT", QStringLiteral("Photos/Photo")))
        sent << QString::fromUtf8(request.body).section(QLatin1Char('"'), 3, 3);
    // The third file's notes still name its photo.
    EXPECT_EQ(sent, QStringList({QStringLiteral("p1.jpg"), QStringLiteral("shared.jpg"), QStringLiteral("page1.jpg"),
                                 QStringLiteral("pdfpage.jpg"), QStringLiteral("p3.jpg")}));
    EXPECT_EQ(server->Photo(QStringLiteral("page1.jpg")), QByteArray("jpeg of page1.jpg"));
    const QString warning = QStringLiteral("Zulu: WARNING: not every photo of file ") + NoBraces(FileZ) +
                            QStringLiteral(" can be sent: the signable documents cannot be read: ");
    ASSERT_EQ(r.notifications.size(), 1);
    EXPECT_TRUE(r.notifications[0].startsWith(warning)) << r.notifications[0].toStdString();
    // The six are p1, shared, missing, page1, pdfpage and p3: the repeated, the refused and the
    // unmarked names are not counted. The missing photo keeps its number, 3, so the count still
    // reaches 6. The warning comes first because the names are gathered before the first photo is
    // sent.
    EXPECT_EQ(r.Progress(), QStringList({r.notifications[0], QStringLiteral("(1 of 6)"), QStringLiteral("(2 of 6)"),
                                         QStringLiteral("Skipping (3 of 6) - photo/doc not found!"), QStringLiteral("(4 of 6)"),
                                         QStringLiteral("(5 of 6)"), QStringLiteral("(6 of 6)")}));
    // The log names the file with its braces, whereas the notification above names it without.
    EXPECT_EQ(log.LinesWith(QStringLiteral("the photos of file ") + FileZ +
                            QStringLiteral(" are not all known: the signable documents cannot be read"))
                  .size(),
              1);
    EXPECT_EQ(log.InfoMessages().filter(QStringLiteral("Unsafe file name refused: ../evil.jpg")).size(), 1);
}

// Each document of a done file made unreadable in turn: the photos the others name
// go up, the file stays on the device, still done, and the user is told which file
// and why; a done file beside it whose documents read leaves as usual.
TEST_F(UploadStagesTest, ADoneFileWhosePhotosCannotAllBeNamedStaysAndItsOtherPhotosGoUp) {
    // JSON cut off in the middle of a value, so it cannot be parsed.
    const QString broken = QStringLiteral(R"({"photoNotes":[{"id":)");
    // The order of the rows matters twice: k selects which document is broken, and the photos are
    // expected at the server in this same order.
    const struct Case {
        const char* document;  // as the warning names it
        const char* photo;     // the photo only that document names
    } cases[] = {
        {"the item notes", "item.jpg"},
        {"the file notes", "file.jpg"},
        {"the area notes", "area.jpg"},
        {"the signable documents", "page.jpg"},
    };
    // Gives readable notes that name one photo. The item, file and area notes share this format;
    // the signable documents have their own and are written out below.
    auto notesNaming = [](const char* photo) {
        TAreaItemNoteHelper notes;
        notes.FromJson(QString());
        notes.AddPhotoNote(QStringLiteral("hash"), QLatin1String(photo), QStringLiteral("a photo"));
        return notes.ToJson();
    };
    for (size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.document);
        Reset();
        QStringList photos;
        for (const Case& each : cases) {
            WritePhoto(QLatin1String(each.photo));
            photos << QLatin1String(each.photo);
        }
        WritePhoto(QStringLiteral("other.jpg"));
        TIBF_File* file = SeedFile(*app, {FileX, QStringLiteral("Xray"), FileSeed::Mark::Done});
        // The file for comparison: also done, but with readable documents, so it must leave the
        // device in the same run in which FileX stays.
        SeedFile(*app, {FileY, QStringLiteral("Yankee"), FileSeed::Mark::Done, TEnumFileType::SiteAssessmentData, 1, 1,
                        {QStringLiteral("other.jpg")}});
        {
            auto lock = app->Lock();
            // Exactly one of the four setters gets the broken text in each round. With k at 1 it
            // is the file notes, so item.jpg, area.jpg, page.jpg and then other.jpg should go up,
            // and file.jpg should not.
            file->SetAreaItemNotes(k == 0 ? broken : notesNaming(cases[0].photo));
            file->SetFileNotes(k == 1 ? broken : notesNaming(cases[1].photo));
            file->SetAreaNotes(k == 2 ? broken : notesNaming(cases[2].photo));
            file->SetSignableDocuments(k == 3 ? broken
                                              : QStringLiteral(R"({"documents":[{"pages":["mobile://page.jpg"],"isStoredAsPhotos":true}]})"));
            app->SaveAnchor();
        }
        // The photo stage comes before the file stage because a done file leaves in the latter,
        // and the notes that name its photos go with it.
        const JobResult r = Run({kvessConnect, kvessPostPhotos, kvessPostFiles, kvessPostUploadActivities, kvessDisConnect});
        EXPECT_EQ(r.outcome, TKVEJobOutcome::Completed);

        QStringList sent;
        for (const LoggedRequest& request : server->RequestsTo("PUT", QStringLiteral("Photos/Photo")))
            sent << QString::fromUtf8(request.body).section(QLatin1Char('"'), 3, 3);
        QStringList expected = photos;
        expected.removeAll(QLatin1String(c.photo));
        expected << QStringLiteral("other.jpg");
        EXPECT_EQ(sent, expected);
        for (const QString& name : expected) EXPECT_EQ(server->Photo(name), "jpeg of " + name.toUtf8()) << name.toStdString();

        // The file went up, and stays, still done; the other done file left.
        EXPECT_EQ(Uploads().size(), 2);
        const std::optional<StoredFile> stored = StoredFileOf(FileX);
        ASSERT_TRUE(stored.has_value());
        EXPECT_TRUE(stored->done);
        // Only FileX is left, so the other done file was removed.
        EXPECT_EQ(StoredFiles().size(), 1);
        EXPECT_EQ(r.keptFileIDs, QStringList{NoBraces(FileX)});
        const QString why = QLatin1String(c.document) + QStringLiteral(" cannot be read: ");
        // One notice from each stage: the first says that photos are left out, the second that the
        // file is therefore kept. Both end in the same reason, and only their beginnings are
        // compared because the details of the read error follow.
        ASSERT_EQ(r.notifications.size(), 2) << r.notifications.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(r.notifications[0].startsWith(QStringLiteral("Xray: WARNING: not every photo of file ") + NoBraces(FileX) +
                                                  QStringLiteral(" can be sent: ") + why))
            << r.notifications[0].toStdString();
        EXPECT_TRUE(r.notifications[1].startsWith(QStringLiteral("Xray: WARNING: file ") + NoBraces(FileX) +
                                                  QStringLiteral(" stays on this device because not every photo of it can be sent: ") + why))
            << r.notifications[1].toStdString();
        for (const QString& line : r.notifications) EXPECT_TRUE(r.Progress().contains(line));
    }
}

TEST_F(UploadStagesTest, TheCurrentFileStagesSendTheCurrentFileOnly) {
    struct Case {
        const char* label;
        bool current;
        bool locked;
        int uploads;
        QStringList localAfter;
        bool stillCurrent;
    };
    // FileY is modified too but never goes up, which the upload counts of 0 and 1 show. The locked
    // row also shows that a 409 is not tried again: one upload, and the file remains the current
    // one.
    const Case cases[] = {
        {"no current file", false, false, 0, {FileX, FileY}, false},
        // Not done: it stays for the download, no longer the current file.
        {"a current file", true, false, 1, {FileX, FileY}, false},
        {"a current file refused as locked", true, true, 1, {FileX, FileY}, true},
    };
    for (const Case& c : cases) {
        Reset();
        WritePhoto(QStringLiteral("x.jpg"));
        TIBF_File* file = SeedFile(*app, {FileX, QStringLiteral("Xray"), FileSeed::Mark::Modified,
                                          TEnumFileType::SiteAssessmentData, 1, 1, {QStringLiteral("x.jpg")}});
        SeedFile(*app, {FileY, QStringLiteral("Yankee")});
        if (c.current) app->SetCurrentFile(file);
        if (c.locked) server->RefuseUpload(FileX, 409);
        const JobResult r = Run({kvessConnect, kvessPostCurrentFilePhotos, kvessPostCurrentFile, kvessDisConnect});
        EXPECT_EQ(r.outcome, TKVEJobOutcome::Completed) << c.label;
        EXPECT_EQ(Uploads().size(), c.uploads) << c.label;
        // The photo goes up even when the file is refused as locked, because the photo stage runs
        // before the upload that meets the refusal.
        EXPECT_EQ(server->RequestsTo("PUT", QStringLiteral("Photos/Photo")).size(), c.current ? 1 : 0) << c.label;
        EXPECT_EQ(LocalFileIDs(), c.localAfter) << c.label;
        EXPECT_EQ(app->CurrentFile() != nullptr, c.stillCurrent) << c.label;
        if (c.current && !c.locked) {
            EXPECT_EQ(r.fileIDs, QStringList{NoBraces(FileX)}) << c.label;
            EXPECT_EQ(r.fileStates, QStringList{QStringLiteral("True")}) << c.label;
        }
        // The mark is cleared only in the middle row. Without a current file nothing was sent, and
        // a locked file still has its changes to send.
        EXPECT_EQ(Stored(FileX).modified, !c.current || c.locked) << c.label;
    }
}

TEST_F(UploadStagesTest, TheUserDataGoesBackOnlyWhenItsExternalIdWasChangedHere) {
    for (const bool changed : {false, true}) {
        {
            auto lock = app->Lock();
            TKOUserData* data = app->Settings()->UserData();
            data->SetexternalSystemUserID(QStringLiteral("ext-here"));
            // The id is set in both rounds and only this flag differs, so it is the flag, not the
            // presence of an id, that decides whether the data is posted.
            data->SetisExternalSystemUserIDUpdated(changed);
            app->SaveAnchor();
        }
        // There is no Reset between the rounds, so the log is emptied to count the requests of
        // this run only.
        server->ClearLog();
        const JobResult r = Run({kvessConnect, kvessUpdateUser, kvessDisConnect});
        EXPECT_EQ(r.outcome, TKVEJobOutcome::Completed);
        const QList<LoggedRequest> posts = server->RequestsTo("POST", QStringLiteral("Users/User"));
        ASSERT_EQ(posts.size(), changed ? 1 : 0);
        if (changed) {
            EXPECT_TRUE(posts[0].body.contains("\"ExternalSystemUserID\":\"ext-here\""));
            auto lock = app->Lock();
            // The default is true so that a missing value fails the check as well: the flag must
            // really be stored as false, or the next sync would post the data again.
            EXPECT_FALSE(app->Settings()->UserData()->isExternalSystemUserIDUpdated().ValueOrDefault(true));
        }
    }
}

TEST_F(UploadStagesTest, TheEmailIsSentAndARefusalIsTheStagesError) {
    // The function is given the job before its stages run, which is where the e-mail's fields have
    // to be filled in.
    const JobResult sent = Run({kvessConnect, kvessSendEmail}, {}, [](TKVESyncThread& job) {
        job.emailData->sendTo = QStringLiteral("client@example.com");
        job.emailData->subject = QStringLiteral("Your report");
    });
    EXPECT_EQ(sent.outcome, TKVEJobOutcome::Completed);
    ASSERT_EQ(server->RequestsTo("PUT", QStringLiteral("Email")).size(), 1);
    EXPECT_TRUE(server->RequestsTo("PUT", QStringLiteral("Email"))[0].body.contains("Your report"));

    // The status and the body of this answer both come back in the error text: 403 and "denied"
    // give "(HTTP 403): denied".
    server->Script("PUT", QStringLiteral("Email"), {403, "denied", "text/plain", 0});
    const JobResult refused = Run({kvessConnect, kvessSendEmail}, {}, [](TKVESyncThread& job) { job.maxRetryCount = 0; });
    EXPECT_EQ(refused.outcome, TKVEJobOutcome::Failed);
    EXPECT_EQ(refused.errorString, QStringLiteral("WARNING: Kelvane Cloud API Error: (HTTP 403): denied"));
}

// On the main thread, where the screens edit the files it rehashes.
TEST_F(UploadStagesTest, TheRehashStageRehashesThroughTheApplication) {
    // There is no connect stage, so the server's count of 0 below means that not even a token was
    // asked for.
    const JobResult r = Run({kvessRehashFiles});
    EXPECT_EQ(r.outcome, TKVEJobOutcome::Completed);
    EXPECT_EQ(app->rehashes.load(), 1);
    // Equal to the total of 1, so the one rehash there was ran on the main thread and none ran on
    // the job's.
    EXPECT_EQ(app->rehashesOnMainThread.load(), 1);
    EXPECT_EQ(server->Count(), 0);
}

}  // namespace
