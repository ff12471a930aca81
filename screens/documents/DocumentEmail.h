#pragma once
// E-mail of PDF documents through the server. The device sends no mail itself: it runs
// a three-stage job of the synchronisation (connect, send e-mail, disconnect, three
// retries) whose e-mail stage puts the message with the documents attached to the
// server's e-mail resource. TDocumentEmailSend is the send procedure and its status
// log, shared by the e-mail forms: it checks the form, fills the message, runs the job
// and writes each stage's texts into the status memo.
//
// The job reports the final outcome: "Could not send email." whenever it did not
// finally succeed, also when the form goes while the job runs. Change tracking is
// off only on the job's own thread, so edits of the open file on the main thread
// during a send still mark it changed.

#include "sync/SyncJob.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TKOApplication;
class TKVEModel_Email;
class TSignableDocument;
namespace ui {
class Memo;
}

namespace documentemail {

inline const QString kInvalidAddress = QStringLiteral("Please enter a valid email address to send to.");
inline const QString kNoSubject = QStringLiteral("Please enter a subject for the email.");
inline const QString kNoBody = QStringLiteral("Please enter a body for the email.");
inline const QString kNothingSelected = QStringLiteral("You have not selected any documents to send...");
inline const QString kDocumentNotFound = QStringLiteral("Document not found in file: ");
inline const QString kCouldNotSend = QStringLiteral("Could not send email.");

// One address: a local part of letters, digits, ".", "_", "+" and "-", "@", and a
// domain of labels of 1 to 63 letters, digits and inner hyphens separated by dots.
bool IsValidEmailAddress(const QString& text);

// The file of a document: its first page entry in the photo folder. False when the
// document has no pages or its name is refused (logged); `path` then holds the entry.
bool DocumentFilePath(const TSignableDocument& document, QString& path);

// "Select Documents to Send   (%d selected / Approximate Email size: %.1f MB)".
QString SelectionSummary(int count, qint64 bytes);

// The texts of a stage in the status log (null for other stages).
QString StartText(TKVESyncStage stage);
QString ProgressPrefix(TKVESyncStage stage);
QString EndText(TKVESyncStage stage);

// What the forms' jobs talk to; tests shorten the job's pauses here.
struct TDocumentEmailConnection {
    std::function<void(TKVESyncThread& job)> OnJobCreated;
};

// One document to attach: its name and its file.
struct TEmailDocument {
    QString name;
    QString path;
};

// The file name a document goes out under (an attachment, a shared copy): its name and
// ".pdf". Characters a file name cannot hold on the systems that receive it (path
// separators, the characters desktop systems refuse, control characters) become "_",
// blanks and dots at either end go, a name with nothing left is "Document", and a long
// name is cut so that the whole stays within the file system's limit.
QString OutgoingFileName(const QString& documentName);
// The names of several documents going out together, in their order: each its
// OutgoingFileName, and a name already given (in any letter case) gets " (2)",
// " (3)" ... before ".pdf", so two documents of one name stay apart.
QStringList OutgoingFileNames(const QStringList& documentNames);

// The message with one attachment per document (type "application/pdf", the names of
// OutgoingFileNames, the file in Base64 lines of 76 characters joined by CR LF). Null
// when a file cannot be read; `unreadable` then holds its path.
std::unique_ptr<TKVEModel_Email> BuildEmail(const QString& sendTo, const QString& subject, const QString& body,
                                            const std::vector<TEmailDocument>& documents, QString& unreadable);

class TDocumentEmailSend {
public:
    static const std::vector<TKVESyncStage>& Stages();

    TDocumentEmailSend(TKOApplication& application, ui::Memo& status, TDocumentEmailConnection connection);
    // A job still running is cancelled without waiting; when it had not sent the
    // message, "Could not send email." is shown.
    ~TDocumentEmailSend();
    TDocumentEmailSend(const TDocumentEmailSend&) = delete;
    TDocumentEmailSend& operator=(const TDocumentEmailSend&) = delete;

    // Writes the status header, checks the form (a failed check shows its message and
    // returns false, nothing sent), attaches the files and starts the job. A file that
    // cannot be read is reported as not found (false).
    bool Send(const QString& sendTo, const QString& subject, const QString& body,
              const std::vector<TEmailDocument>& documents);
    bool IsRunning() const { return syncThread != nullptr; }
    TKVESyncThread* Job() const { return syncThread; }

    // A stage ended (after its log line).
    std::function<void(TKVESyncStage stage, bool succeeded)> OnStageEnd;
    // The job ended; `succeeded` is its final outcome ("Could not send email." was
    // shown otherwise).
    std::function<void(bool succeeded)> OnDone;

private:
    void AddLine(const QString& text);
    void JobDone();
    void ReleaseJob();

    TKOApplication& application;
    ui::Memo& status;
    TDocumentEmailConnection connection;
    TKVESyncThread* syncThread = nullptr;
    bool messageSent = false;
};

}  // namespace documentemail
