// E-mail of PDF documents: the address check and the selection summary as tables; the
// multiple e-mail pop-up driven through the window (typing the address, subject and
// body, checking rows) against the fake server: the form checks send nothing; no row
// checked; a missing file closes the pop-up; a send puts the message with the
// attachments in Base64 lines and logs each stage, then the pop-up closes; a failing
// send is retried three times and ends with "Could not send email."; edits of the open
// file on the main thread during and after a send mark it changed; the body memo takes
// the focus on the next turn; a pop-up freed while its job runs reports the failure.

#include "app/ApplicationObject.h"
#include "app/StyledButtons.h"
#include "casefile/FileStates.h"
#include "documents/SignableDocuments.h"
#include "model/ApplicationFolders.h"
#include "model/ApplicationServices.h"
#include "model/FileInfo.h"
#include "model/ProjectFile.h"
#include "model/Settings.h"
#include "platform/json/JsonBinding.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/MainThread.h"
#include "platform/rtl/StrUtils.h"
#include "platform/ui/Edit.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/Memo.h"
#include "platform/ui/TextControl.h"
#include "platform/ui/VirtualKeyboard.h"
#include "screens/documents/AttachmentsScreen.h"
#include "screens/documents/DocumentEmail.h"
#include "screens/documents/MemoFocus.h"
#include "screens/documents/MultipleEmailPopup.h"
#include "sync/EmailModel.h"
#include "sync/SyncRegistration.h"
#include "tests/screens/documents/support/DocumentsFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <iterator>

using namespace documentstest;
using namespace documentemail;

namespace {

// Each refused row breaks one rule: a label after the @ may not begin or end with a hyphen, an
// empty label between or after dots fails, and the address has to be the complete text, which
// refuses two addresses joined by a comma or a space.
TEST(EmailAddress, OneAddressOfLettersDigitsAndLabelsIsAccepted) {
    struct Case {
        const char* address;
        bool valid;
    };
    // x@localhost passes, so no dot is required after the @. The row with a trailing line feed
    // matters because a pattern ending in a dollar sign can match just before a final line feed;
    // the check has to cover the text to its last character.
    const Case cases[] = {
        {"a.b+c@mail-x.example.org", true},
        {"x@localhost", true},
        {"first_last-2@a.b.c.d", true},
        {"x@-bad.org", false},
        {"x@bad-.org", false},
        {"x@a..org", false},
        {"a b@x.org", false},
        {"a@x.org,b@y.org", false},
        {"a@x.org b@y.org", false},
        {"", false},
        {"@x.org", false},
        {"a@", false},
        {"a@x.org\n", false},
        {"a@x.org.", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsValidEmailAddress(QString::fromUtf8(c.address)), c.valid) << c.address;
    // A label of 63 characters is the longest.
    EXPECT_TRUE(IsValidEmailAddress(QStringLiteral("a@") + QString(63, u'b') + QStringLiteral(".org")));
    // One character more than the line above. The limit is on a single label and not on the whole
    // domain, which already has 67 characters in the accepted address.
    EXPECT_FALSE(IsValidEmailAddress(QStringLiteral("a@") + QString(64, u'b') + QStringLiteral(".org")));
}

// The expected figures are larger than the file sizes because attachments travel as Base64 in
// lines. A growth of exactly four thirds would not pass: counted in units of 1,000,000 bytes the
// first row would read 4.0 MB, and in units of 1,048,576 the last would read 1.3 MB.
TEST(EmailSummary, CountsAndApproximateSizeInMegabytes) {
    struct Case {
        int count;
        qint64 bytes;
        const char* text;
    };
    const Case cases[] = {
        {3, 3000000, "Select Documents to Send   (3 selected / Approximate Email size: 3.9 MB)"},
        {0, 0, "Select Documents to Send   (0 selected / Approximate Email size: 0.0 MB)"},
        {1, 1048576, "Select Documents to Send   (1 selected / Approximate Email size: 1.4 MB)"},
    };
    for (const Case& c : cases) EXPECT_EQ(SelectionSummary(c.count, c.bytes), QString::fromUtf8(c.text));
}

// A file of `size` bytes of a fixed pattern, in `folder`.
QString PatternFile(const QTemporaryDir& folder, const QString& name, qsizetype size) {
    QByteArray content(size, Qt::Uninitialized);
    // 37 is odd, so the pattern runs through the 256 byte values before it repeats. The first
    // three bytes are 11, 48 and 85, which Base64 turns into CzBV, the start of the attachment in
    // the literal body further down.
    for (qsizetype k = 0; k < size; ++k) content[k] = char((k * 37 + 11) % 256);
    const QString path = QDir(folder.path()).filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return path;
}

// The request body the server receives for the message.
QByteArray SentBody(const TKVEModel_Email& message) {
    RegisterSyncTypes();
    return json::ObjectToJsonString(&message).toUtf8();
}

// One message from fifteen files is compared with an expected one whose files are read and encoded
// in one piece. A mistake at the seam between two read steps would shift or split a Base64 group,
// and the sizes just below, at and just above the limits would show it.
TEST(EmailMessage, TheSentMessageIsTheFilesInBase64LinesAtEverySize) {
    QTemporaryDir folder;
    // Around the Base64 groups (3 bytes), the lines (57 bytes) and the steps the files
    // are read in (4,096 lines).
    const qsizetype sizes[] = {0, 1, 2, 3, 4, 56, 57, 58, 113, 114, 115, 57 * 4096 - 1, 57 * 4096, 57 * 4096 + 1,
                               3 * 57 * 4096 + 5};
    std::vector<TEmailDocument> documents;
    TKVEModel_Email expected;
    expected.sendTo = QStringLiteral("a@x.org");
    expected.subject = QStringLiteral("Offer");
    expected.body = QStringLiteral("Hello");
    // 57 bytes make one line of 76 characters, so 57 * 4096 = 233,472 bytes fill one read step
    // exactly. The last size, 700,421, takes three full steps and leaves 5 bytes, which need a
    // padded group at the end.
    for (const qsizetype size : sizes) {
        const QString name = QStringLiteral("Document %1").arg(size);
        const QString path = PatternFile(folder, QStringLiteral("%1.pdf").arg(size), size);
        documents.push_back({name, path});
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The whole file read and encoded at once.
        expected.AddAttachment(QStringLiteral("application/pdf"), name + QStringLiteral(".pdf"), rtl::EncodeBase64(file.readAll()));
    }
    QString unreadable;
    const std::unique_ptr<TKVEModel_Email> message =
        BuildEmail(QStringLiteral("a@x.org"), QStringLiteral("Offer"), QStringLiteral("Hello"), documents, unreadable);
    ASSERT_TRUE(message);
    EXPECT_TRUE(unreadable.isEmpty());
    ASSERT_EQ(message->attachments.Count(), int(std::size(sizes)));
    // Compared one by one first, so that a failure names the file size. The comparison of the
    // whole bodies after it adds the names, the types and the order, but would not tell which file
    // differs.
    for (int i = 0; i < message->attachments.Count(); ++i)
        EXPECT_EQ(message->attachments[i]->attachment, expected.attachments[i]->attachment) << sizes[i];
    EXPECT_EQ(SentBody(*message), SentBody(expected));

    // A small one as the server receives it.
    const std::unique_ptr<TKVEModel_Email> small = BuildEmail(
        QStringLiteral("a@x.org"), QStringLiteral("Offer"), QStringLiteral("Hello"),
        {{QStringLiteral("Small"), PatternFile(folder, QStringLiteral("small.pdf"), 60)}}, unreadable);
    ASSERT_TRUE(small);
    // 60 bytes are one full line of 57 and 3 more: 76 characters, a line break, then SG2S for the
    // bytes 72, 109 and 146. The break stands escaped in the JSON. The literal also fixes the
    // order of the fields, with the attachment ahead of its type and name.
    EXPECT_EQ(SentBody(*small),
              QByteArray(R"({"sendTo":"a@x.org","subject":"Offer","body":"Hello","attachments":[{"attachment":)"
                         R"("CzBVep/E6Q4zWH2ix+wRNluApcrvFDleg6jN8hc8YYar0PUaP2SJrtP4HUJnjLHW+yBFao+02f4j\r\nSG2S",)"
                         R"("attachmentType":"application/pdf","attachmentFilename":"Small.pdf"}]})"));
}

// The readable file comes first in the list, so the test also shows that an attachment already
// read does not lead to a partial message: the returned pointer is null and the out parameter
// holds the full path of the second file.
TEST(EmailMessage, AnUnreadableFileIsNamedAndNoMessageIsMade) {
    QTemporaryDir folder;
    const QString present = PatternFile(folder, QStringLiteral("present.pdf"), 100);
    const QString missing = QDir(folder.path()).filePath(QStringLiteral("missing.pdf"));
    QString unreadable;
    EXPECT_FALSE(BuildEmail(QStringLiteral("a@x.org"), QStringLiteral("Offer"), QStringLiteral("Hello"),
                            {{QStringLiteral("Present"), present}, {QStringLiteral("Missing"), missing}}, unreadable));
    EXPECT_EQ(unreadable, missing);
}

// A document goes out as its name and ".pdf": what a file name cannot hold is made
// safe, and a name met before in the same message is numbered.
TEST(EmailMessage, DocumentsGoOutUnderTheirNamesMadeSafeAndKeptApart) {
    // Longer than a result may be: 251 of these characters and the four of .pdf make 255. A number
    // is fitted into the same length, so the second long name keeps 247 characters, then 4 for the
    // number and 4 for .pdf.
    const QString longName = QString(300, u'a');
    const struct {
        QString document;
        QString file;
    } names[] = {
        {QStringLiteral("Service Agreement"), QStringLiteral("Service Agreement.pdf")},
        {QStringLiteral("Offer 2024"), QStringLiteral("Offer 2024.pdf")},
        {QStringLiteral("Angebot Müller – Büro"), QStringLiteral("Angebot Müller – Büro.pdf")},
        {QStringLiteral("Plan A/B: final? <v2> \"signed\" | copy\\*"), QStringLiteral("Plan A_B_ final_ _v2_ _signed_ _ copy__.pdf")},
        {QStringLiteral("Tab\there\nnext"), QStringLiteral("Tab_here_next.pdf")},
        {QStringLiteral("  .hidden. "), QStringLiteral("hidden.pdf")},
        {QStringLiteral("../../etc/passwd"), QStringLiteral("_.._etc_passwd.pdf")},
        {QStringLiteral("..."), QStringLiteral("Document.pdf")},
        {QString(), QStringLiteral("Document.pdf")},
        {QStringLiteral("Site \U0001F3E0 sketch"), QStringLiteral("Site \U0001F3E0 sketch.pdf")},
        {QStringLiteral("Half ") + QChar(0xD83C) + QStringLiteral(" pair"), QStringLiteral("Half _ pair.pdf")},
        {longName, QString(251, u'a') + QStringLiteral(".pdf")},
    };
    // ../../etc/passwd loses its leading dots and has its slashes replaced, which leaves
    // _.._etc_passwd; the dots in the middle may stay because no separator is left. A name with
    // nothing left after trimming becomes Document. A complete surrogate pair is kept, while a
    // lone half turns into an underscore.
    for (const auto& n : names) {
        SCOPED_TRACE(n.document.toStdString());
        EXPECT_EQ(OutgoingFileName(n.document), n.file);
        EXPECT_TRUE(rtl::IsSafeFileName(n.file));
    }
    // Kept apart in one message, in any letter case, after making them safe.
    EXPECT_EQ(OutgoingFileNames({QStringLiteral("Offer"), QStringLiteral("offer"), QStringLiteral("Offer"), QStringLiteral("Plan/1"),
                                 QStringLiteral("Plan_1"), longName, longName}),
              (QStringList{"Offer.pdf", "offer (2).pdf", "Offer (3).pdf", "Plan_1.pdf", "Plan_1 (2).pdf", QString(251, u'a') + ".pdf",
                           QString(247, u'a') + " (2).pdf"}));

    QTemporaryDir folder;
    QString unreadable;
    const std::unique_ptr<TKVEModel_Email> message =
        BuildEmail(QStringLiteral("a@x.org"), QStringLiteral("Offer"), QStringLiteral("Hello"),
                   {{QStringLiteral("Offer: final"), PatternFile(folder, QStringLiteral("1.pdf"), 10)},
                    {QStringLiteral("Offer: final"), PatternFile(folder, QStringLiteral("2.pdf"), 20)}},
                   unreadable);
    ASSERT_TRUE(message);
    ASSERT_EQ(message->attachments.Count(), 2);
    EXPECT_EQ(message->attachments[0]->attachmentFilename, QStringLiteral("Offer_ final.pdf"));
    EXPECT_EQ(message->attachments[1]->attachmentFilename, QStringLiteral("Offer_ final (2).pdf"));
}

// OpenWithPdfs comes first, then OpenPopup and Fill; onJob has to be set before the tap on Send,
// which creates the job. The pop-up belongs to Controller().tempSubController, so a pointer or
// frame reference taken from it must not be used once that is reset or a tick has followed the
// close.
class MultipleEmail : public DocumentsFixture {
protected:
    // Three PDF documents of 1,000,000 bytes and an image document; the client's
    // address.
    void OpenWithPdfs(QStringList names = {QStringLiteral("Offer 2024"), QStringLiteral("Contract"),
                                           QStringLiteral("Terms")}) {
        std::vector<StoredDocument> documents;
        for (int i = 0; i < names.size(); ++i) {
            const QString fileName = QStringLiteral("doc%1.pdf").arg(i);
            QFile pdf(PagePath(fileName));
            pdf.open(QIODevice::WriteOnly);
            QByteArray bytes(1000000, 'x');
            bytes.replace(0, 5, "%PDF-");
            for (int k = 0; k < bytes.size(); k += 997) bytes[k] = char(k * 7 + i);
            pdf.write(bytes);
            documents.push_back({names[i], {fileName}, false, false, true});
        }
        documents.push_back({QStringLiteral("Photos"), {QStringLiteral("mobile://p.jpg")}});
        OpenFile(documents);
        file->ClientInfo()->SetEmailPrimary(QStringLiteral("client@example.com"));
        app->SaveAnchor();
        EnterDocuments();
        // With no pause the retries follow one another at once and the failing send does not slow
        // the test. onJob is looked up when a job is created, so a test can set it long after this
        // call.
        Controller().emailConnection.OnJobCreated = [this](TKVESyncThread& job) {
            job.firstRetryPauseMs = 0;
            if (onJob) onJob(job);
        };
    }
    TSubControllerMultipleEmail* OpenPopup() {
        Tap(Screen()->btnSendMultiple);
        return dynamic_cast<TSubControllerMultipleEmail*>(Controller().tempSubController.get());
    }
    void Fill(TSubControllerMultipleEmail* popup, const QString& to, const QString& subject, const QString& body) {
        TSubViewMultipleEmail& frame = *popup->EmailView();
        TypeInto(frame.edtSendTo, to);
        TypeInto(frame.edtSubject, subject);
        TypeInto(frame.memBody, body);
        Drain();
    }
    // Taps the check box of the row through the window.
    void ToggleRow(TSubControllerMultipleEmail* popup, int row) {
        // The check box rectangle is relative to its row, so its centre is added to the row's
        // place in the window. For a row at left 20 and a box from 4 to 24 the tap lands at 20 +
        // 14 = 34.
        ui::ListBoxItem* item = popup->EmailView()->lbDocuments->ItemByIndex(row);
        const ui::RectF box = item->CheckRect();
        const ui::RectF r = item->AbsoluteRect();
        TapAt(QPointF(r.left + (box.left + box.right) / 2, r.top + (box.top + box.bottom) / 2));
    }
    QStringList Messages(size_t from) const {
        QStringList out;
        for (size_t i = from; i < dialogs.Records().size(); ++i) out << dialogs.Records()[i].text;
        return out;
    }
    // Pumps instead of blocking, because the job's stage handlers need their turn on the main
    // thread while the worker runs. False means that a worker was still active when the time ran
    // out. Queued work may remain after it, so the callers drain next.
    bool WaitForJob() {
        return Pump([] { return !TKVESyncThread::HasActiveWorker(); }, 60000);
    }

    // Empty unless a test sets it. The lambdas put here refer to locals of the test, so a test
    // that sets it has to wait for the job before it returns.
    std::function<void(TKVESyncThread&)> onJob;
};

TEST_F(MultipleEmail, ThePopupListsThePdfsCheckedWithTheirSize) {
    OpenWithPdfs();
    TSubControllerMultipleEmail* popup = OpenPopup();
    ASSERT_TRUE(popup);
    TSubViewMultipleEmail& frame = *popup->EmailView();
    EXPECT_EQ(frame.lbDocuments->Texts(), QStringList({"Offer 2024", "Contract", "Terms"}));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(frame.lbDocuments->ItemByIndex(i)->IsChecked());
    EXPECT_EQ(frame.lblSelectDocuments->GetText(),
              QStringLiteral("Select Documents to Send   (3 selected / Approximate Email size: 3.9 MB)"));
    EXPECT_EQ(frame.edtSendTo->GetText(), QStringLiteral("client@example.com"));
    EXPECT_EQ(frame.edtSubject->GetText(), QString());
    EXPECT_EQ(frame.memBody->GetText(), QString());

    ToggleRow(popup, 1);
    EXPECT_FALSE(frame.lbDocuments->ItemByIndex(1)->IsChecked());
    EXPECT_EQ(frame.lblSelectDocuments->GetText(),
              QStringLiteral("Select Documents to Send   (2 selected / Approximate Email size: 2.6 MB)"));
    // A checked document whose file is gone is not counted.
    QFile::remove(PagePath(QStringLiteral("doc2.pdf")));
    // Deleting a file on disk does not tell the pop-up, so the summary is asked for directly. Row
    // 2 stays checked, yet its file no longer counts: with row 1 unchecked before, one document of
    // 1,000,000 bytes is left.
    popup->UpdateSelectionSummary();
    EXPECT_EQ(frame.lblSelectDocuments->GetText(),
              QStringLiteral("Select Documents to Send   (1 selected / Approximate Email size: 1.3 MB)"));

    Tap(frame.btnEmailCancel);
    Tick();
    EXPECT_FALSE(Controller().tempSubController);
}

// A refusal leaves the pop-up open, so a single pop-up serves the whole table. In each row just
// one field is wrong, which ties the message to that field. The empty selection comes last, with
// the three fields valid.
TEST_F(MultipleEmail, TheFormChecksAndAnEmptySelectionSendNothing) {
    OpenWithPdfs();
    struct Case {
        QString to, subject, body, message;
    };
    const Case cases[] = {
        {QStringLiteral("x@a..org"), QStringLiteral("Offer"), QStringLiteral("Hello"), kInvalidAddress},
        {QStringLiteral("a@x.org,b@y.org"), QStringLiteral("Offer"), QStringLiteral("Hello"), kInvalidAddress},
        {QStringLiteral("a@x.org"), QStringLiteral("   "), QStringLiteral("Hello"), kNoSubject},
        {QStringLiteral("a@x.org"), QStringLiteral("Offer"), QString(), kNoBody},
        {QStringLiteral("a@x.org"), QStringLiteral("Offer"), QStringLiteral("  "), kNoBody},
    };
    TSubControllerMultipleEmail* popup = OpenPopup();
    ASSERT_TRUE(popup);
    TSubViewMultipleEmail& frame = *popup->EmailView();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        Fill(popup, c.to, c.subject, c.body);
        const size_t before = dialogs.Records().size();
        Tap(frame.btnEmailSend);
        Drain();
        EXPECT_EQ(Messages(before), QStringList({c.message}));
        EXPECT_FALSE(popup->Sender()->IsRunning());
        EXPECT_TRUE(frame.btnEmailSend->Enabled());
        // The fields keep their texts; the log has the header lines.
        EXPECT_EQ(frame.edtSendTo->GetText(), c.to);
        EXPECT_EQ(frame.memStatus->Lines().filter(QStringLiteral("User: auditor")).size() > 0, true);
    }
    for (int row = 0; row < 3; ++row) ToggleRow(popup, row);
    Fill(popup, QStringLiteral("a@x.org"), QStringLiteral("Offer"), QStringLiteral("Hello"));
    const size_t before = dialogs.Records().size();
    Tap(frame.btnEmailSend);
    Drain();
    EXPECT_EQ(Messages(before), QStringList({kNothingSelected}));
    EXPECT_TRUE(server->RequestsTo("PUT", QStringLiteral("Email")).isEmpty());
    EXPECT_TRUE(server->RequestsTo("POST", QStringLiteral("Token")).isEmpty() ||
                server->RequestsTo("PUT", QStringLiteral("Email")).isEmpty());
    Tap(frame.btnEmailCancel);
    Tick();
}

// The file disappears after the pop-up has listed it, so its row is still checked when Send is
// tapped. Unlike a refusal by the form checks, this failure closes the pop-up, and the message
// ends with the full path of the file.
TEST_F(MultipleEmail, AMissingFileIsNamedAndClosesThePopup) {
    OpenWithPdfs();
    TSubControllerMultipleEmail* popup = OpenPopup();
    ASSERT_TRUE(popup);
    QFile::remove(PagePath(QStringLiteral("doc1.pdf")));
    Fill(popup, QStringLiteral("a@x.org"), QStringLiteral("Offer"), QStringLiteral("Hello"));
    const size_t before = dialogs.Records().size();
    Tap(popup->EmailView()->btnEmailSend);
    Drain();
    EXPECT_EQ(Messages(before), QStringList({kDocumentNotFound + PagePath(QStringLiteral("doc1.pdf"))}));
    Tick();
    EXPECT_FALSE(Controller().tempSubController);
    EXPECT_TRUE(server->RequestsTo("PUT", QStringLiteral("Email")).isEmpty());
}

// The order of the steps matters: onJob is set before the tap that creates the job, and the log is
// read after the job has ended but before the tick frees the pop-up.
TEST_F(MultipleEmail, ASendPutsTheMessageWithItsAttachmentsAndLogsEachStage) {
    OpenWithPdfs();
    TSubControllerMultipleEmail* popup = OpenPopup();
    ASSERT_TRUE(popup);
    TSubViewMultipleEmail& frame = *popup->EmailView();
    ToggleRow(popup, 2);  // Terms stays at home
    const QString body = QStringLiteral("  Dear client, please find the offer.  ");
    Fill(popup, QStringLiteral("a.b+c@mail-x.example.org"), QStringLiteral("Your offer"), body);

    // An edit of the open file on the main thread while the job runs marks it.
    SetFileModified(file);
    // The flag is cleared and the count noted before the tap, so what the checks find after the
    // job comes from the time of the send.
    GetFileState(file)->SetIsModified(false);
    const uint64_t changesBefore = ReportedChangeCount(file);
    QStringList statusAtDisconnect;
    onJob = [&](TKVESyncThread& job) {
        EXPECT_EQ(job.maxRetryCount, 3);
        // start keeps the handler that was set already, copied before the field is replaced. It
        // runs first, so the pop-up has dealt with the stage before the edit is made or the
        // screenshot taken. Leaving out the call would cut the pop-up off from the stages.
        job.OnStageStart = [&, start = job.OnStageStart](rtl::TObject* s, TKVESyncStage l, TKVESyncStage c, bool f) {
            start(s, l, c, f);
            if (c == kvessSendEmail) file->ClientInfo()->SetCompany(QStringLiteral("Acme Edited"));
            if (c == kvessDisConnect) Screenshot(QStringLiteral("documents_multiple_email_status_log"));
        };
    };
    Tap(frame.btnEmailSend);
    EXPECT_FALSE(frame.btnEmailSend->Enabled());
    EXPECT_FALSE(frame.btnEmailCancel->Enabled());
    ASSERT_TRUE(WaitForJob());
    Drain();
    EXPECT_GT(ReportedChangeCount(file), changesBefore);
    EXPECT_TRUE(IsFileModified(file));

    const QList<testsupport::LoggedRequest> puts = server->RequestsTo("PUT", QStringLiteral("Email"));
    ASSERT_EQ(puts.size(), 1);
    const auto sent = json::JsonToObject<TKVEModel_Email>(QStringView(QString::fromUtf8(puts[0].body)));
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->sendTo, QStringLiteral("a.b+c@mail-x.example.org"));
    EXPECT_EQ(sent->subject, QStringLiteral("Your offer"));
    // The body goes out with its outer spaces, although the form check treats a body of spaces
    // alone as empty.
    EXPECT_EQ(sent->body, body);
    ASSERT_EQ(sent->attachments.Count(), 2);
    const TKVEModel_EmailAttachment& offer = *sent->attachments[0];
    EXPECT_EQ(offer.attachmentFilename, QStringLiteral("Offer 2024.pdf"));
    EXPECT_EQ(offer.attachmentType, QStringLiteral("application/pdf"));
    EXPECT_EQ(sent->attachments[1]->attachmentFilename, QStringLiteral("Contract.pdf"));
    // 1,000,000 bytes are 17,543 full lines of 57 bytes and 49 bytes more, so 17,544 lines are
    // expected and the last one is shorter than 76 characters.
    const QStringList lines = offer.attachment.split(QStringLiteral("\r\n"));
    ASSERT_GT(lines.size(), 1);
    for (int i = 0; i < lines.size(); ++i) {
        if (i + 1 < lines.size()) {
            EXPECT_EQ(lines[i].size(), 76) << i;
        }
        EXPECT_FALSE(lines[i].contains(u'\n')) << i;
    }
    QFile original(PagePath(QStringLiteral("doc0.pdf")));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(QByteArray::fromBase64(lines.join(QString()).toLatin1()), original.readAll());

    // The log: the header, then each stage's texts on lines of their own.
    const QStringList log = frame.memStatus->Lines();
    ASSERT_GE(log.size(), 3);
    EXPECT_EQ(log[0], QStringLiteral("User: auditor"));
    EXPECT_EQ(log[1], QStringLiteral("URL: ") + server->Address());
    EXPECT_TRUE(log[2].startsWith(QStringLiteral("Date: ")));
    QStringList stages;
    for (const QString& line : log)
        if (line.endsWith(QStringLiteral("...")) || line.endsWith(QStringLiteral("server")) || line.endsWith(QStringLiteral("finished")))
            stages << line;
    EXPECT_EQ(stages, QStringList({"Connecting to server...", "Connected to server", "Sending Email...", "Sending Email finished",
                                   "Disconnecting from server...", "Disconnected from server"}));
    for (const QString& line : log) EXPECT_FALSE(line.contains(u'\r')) << line.toStdString();

    // Closed at the end of the disconnect stage; freed on the screen's tick.
    EXPECT_FALSE(frame.rectEmail->Visible());
    Tick();
    EXPECT_FALSE(Controller().tempSubController);
    EXPECT_EQ(dialogs.Texts().filter(kCouldNotSend).size(), 0);

    // After the send, edits mark the file again.
    GetFileState(file)->SetIsModified(false);
    file->ClientInfo()->SetCompany(QStringLiteral("Acme Again"));
    EXPECT_TRUE(IsFileModified(file));
}

// The server is told to fail ten requests, more than the job makes, so no retry can succeed. One
// first try and three retries give the four PUTs, and the user still sees a single message for the
// four failures.
TEST_F(MultipleEmail, AFailingSendIsRetriedAndEndsWithCouldNotSend) {
    OpenWithPdfs({QStringLiteral("Offer 2024")});
    server->FailFirst("PUT", QStringLiteral("Email"), 10, 500);
    TSubControllerMultipleEmail* popup = OpenPopup();
    ASSERT_TRUE(popup);
    Fill(popup, QStringLiteral("x@localhost"), QStringLiteral("Offer"), QStringLiteral("Hello"));
    QStringList log;
    onJob = [&](TKVESyncThread& job) {
        // The lines are copied before the earlier handler runs, since they are compared after the
        // job, when the pop-up is on its way out.
        job.OnDone = [&, done = job.OnDone](rtl::TObject* s) {
            log = popup->EmailView()->memStatus->Lines();
            done(s);
        };
    };
    Tap(popup->EmailView()->btnEmailSend);
    ASSERT_TRUE(WaitForJob());
    Drain();
    EXPECT_EQ(server->RequestsTo("PUT", QStringLiteral("Email")).size(), 4);
    EXPECT_FALSE(log.filter(QStringLiteral("Failed: ")).isEmpty());
    EXPECT_TRUE(log.filter(QStringLiteral("Sending Email finished")).isEmpty());
    EXPECT_EQ(dialogs.Texts().filter(kCouldNotSend).size(), 1);
    Tick();
    EXPECT_FALSE(Controller().tempSubController);
}

// The reply is held back for 3,000 ms, so the pop-up is freed while the send is still under way.
// The message has to appear right after that, without waiting for the job's own end. popup must
// not be used after the reset.
TEST_F(MultipleEmail, APopupFreedWhileItsJobRunsReportsTheFailure) {
    OpenWithPdfs({QStringLiteral("Offer 2024")});
    testsupport::ScriptedReply slow;
    slow.delayMs = 3000;
    server->Script("PUT", QStringLiteral("Email"), slow);
    TSubControllerMultipleEmail* popup = OpenPopup();
    ASSERT_TRUE(popup);
    Fill(popup, QStringLiteral("x@localhost"), QStringLiteral("Offer"), QStringLiteral("Hello"));
    bool sending = false;
    onJob = [&](TKVESyncThread& job) {
        job.OnStageStart = [&, start = job.OnStageStart](rtl::TObject* s, TKVESyncStage l, TKVESyncStage c, bool f) {
            start(s, l, c, f);
            if (c == kvessSendEmail) sending = true;
        };
    };
    Tap(popup->EmailView()->btnEmailSend);
    ASSERT_TRUE(Pump([&] { return sending; }));
    Controller().tempSubController.reset();
    Drain();
    EXPECT_EQ(dialogs.Texts().filter(kCouldNotSend).size(), 1);
    // The worker outlives the pop-up, and the stage handler refers to a local of this test, so the
    // test stays until the worker has ended.
    ASSERT_TRUE(WaitForJob());
    Drain();
}

// With the automatic mode set to Never, the keyboard is not expected to come up from the focus
// alone, so its appearance after Drain has to come from the deferred focus itself.
TEST_F(MultipleEmail, TheBodyMemoTakesTheFocusOnTheNextTurn) {
    ui::SimulatedVirtualKeyboard keyboard;
    ui::VirtualKeyboardScope keyboardScope(keyboard);
    ui::VirtualKeyboard::SetAutoShowMode(ui::VKAutoShowMode::Never);
    OpenWithPdfs();
    TSubControllerMultipleEmail* popup = OpenPopup();
    ASSERT_TRUE(popup);
    ui::Memo* body = popup->EmailView()->memBody;
    Tap(body);
    EXPECT_EQ(memofocus::PendingControl(), body);
    EXPECT_FALSE(keyboard.IsVisible());
    Drain();
    EXPECT_EQ(memofocus::PendingControl(), nullptr);
    EXPECT_TRUE(body->IsFocused());
    EXPECT_TRUE(keyboard.IsVisible());
    EXPECT_EQ(keyboard.Target(), body);

    // A press on the overlay takes the focus away and cancels a pending one.
    memofocus::FocusControlDeferred(body);
    TapAt(QPointF(3, 3));
    EXPECT_EQ(memofocus::PendingControl(), nullptr);
    EXPECT_FALSE(body->IsFocused());
    Drain();
    // Freeing the pop-up cancels its pending focus.
    memofocus::FocusControlDeferred(body);
    Controller().tempSubController.reset();
    EXPECT_EQ(memofocus::PendingControl(), nullptr);
    // Runs the turn that was queued for the freed memo, which must no longer reach it.
    Drain();
    // The mode is static and would carry over to later tests, so it is set back here.
    ui::VirtualKeyboard::SetAutoShowMode(ui::VKAutoShowMode::DefinedBySystem);
}

}  // namespace
