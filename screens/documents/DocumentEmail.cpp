#include "screens/documents/DocumentEmail.h"

#include "app/ApplicationObject.h"
#include "app/StartupObject.h"
#include "documents/SignableDocuments.h"
#include "model/Settings.h"
#include "platform/log/Log.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Memo.h"
#include "screens/documents/DocumentPages.h"
#include "sync/EmailModel.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace documentemail {

bool IsValidEmailAddress(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral(
        R"(^[a-zA-Z0-9._+\-]+@[a-zA-Z0-9](?:[a-zA-Z0-9\-]{0,61}[a-zA-Z0-9])?(?:\.[a-zA-Z0-9](?:[a-zA-Z0-9\-]{0,61}[a-zA-Z0-9])?)*$)"));
    if (text.isEmpty()) return false;
    // Anchored at both ends of the whole text: "$" must not accept a final line break.
    const QRegularExpressionMatch match = pattern.match(text, 0, QRegularExpression::NormalMatch);
    return match.hasMatch() && match.capturedStart() == 0 && match.capturedLength() == text.size();
}

bool DocumentFilePath(const TSignableDocument& document, QString& path) {
    if (document.pages.Count() == 0) {
        path.clear();
        return false;
    }
    const QString entry = document.pages[0];
    if (documentpages::PageFilePath(entry, path)) return true;
    path = entry;
    return false;
}

QString SelectionSummary(int count, qint64 bytes) {
    return rtl::Format(QStringLiteral("Select Documents to Send   (%d selected / Approximate Email size: %.1f MB)"),
                       {count, double(bytes) * 1.37 / 1024 / 1024});
}

QString StartText(TKVESyncStage stage) {
    switch (stage) {
    case kvessConnect: return QStringLiteral("Connecting to server...\r\n");
    case kvessSendEmail: return QStringLiteral("Sending Email...\r\n");
    case kvessDisConnect: return QStringLiteral("Disconnecting from server...\r\n");
    default: return QString();
    }
}

QString ProgressPrefix(TKVESyncStage stage) {
    switch (stage) {
    case kvessConnect: return QStringLiteral("Stage connect: \r\n");
    case kvessSendEmail: return QStringLiteral("Send Email:\r\n");
    case kvessDisConnect: return QStringLiteral("Stage disconnect: \r\n");
    default: return QString();
    }
}

QString EndText(TKVESyncStage stage) {
    switch (stage) {
    case kvessConnect: return QStringLiteral("Connected to server\r\n");
    case kvessSendEmail: return QStringLiteral("Sending Email finished\r\n");
    case kvessDisConnect: return QStringLiteral("Disconnected from server\r\n");
    default: return QString();
    }
}

namespace {

// Characters that Windows, macOS and Linux file names cannot hold, beside control
// characters.
bool UnfitForFileName(QChar c) {
    return c.category() == QChar::Other_Control || QStringView(u"/\\:*?\"<>|").contains(c);
}

const QString kPdfSuffix = QStringLiteral(".pdf");

// Cuts the base so that base + suffix fits the file system's name limit, never
// inside a surrogate pair.
QString FitBase(QString base, const QString& suffix) {
    while (!base.isEmpty() && !rtl::FileNameFits(base + suffix)) {
        base.chop(1);
        if (!base.isEmpty() && base.back().isHighSurrogate()) base.chop(1);
    }
    return base;
}

QString SafeBase(const QString& documentName) {
    QString base = documentName;
    for (qsizetype i = 0; i < base.size(); ++i) {
        const QChar c = base[i];
        // A surrogate pair stays; half of one cannot be written as a file name.
        if (c.isHighSurrogate() && i + 1 < base.size() && base[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate() || UnfitForFileName(c)) base[i] = u'_';
    }
    // Blanks and dots at the ends: hidden files, and names some systems cut.
    const auto trimmable = [](QChar c) { return c.isSpace() || c == u'.'; };
    qsizetype start = 0, end = base.size();
    while (start < end && trimmable(base[start])) ++start;
    while (end > start && trimmable(base[end - 1])) --end;
    base = base.mid(start, end - start);
    if (base.isEmpty()) base = QStringLiteral("Document");
    return base;
}

// Bytes encoded per step: whole Base64 lines of 57 bytes, so that the encodings of
// the steps joined by CR LF are the encoding of the whole file.
constexpr qsizetype kLineBytes = 57;
constexpr qsizetype kChunkBytes = kLineBytes * 4096;

// Characters of `bytes` bytes in Base64 lines of 76 joined by CR LF.
qsizetype EncodedLength(qint64 bytes) {
    const qint64 chars = (bytes + 2) / 3 * 4;
    const qint64 lines = (chars + 75) / 76;
    return qsizetype(chars + (lines > 1 ? 2 * (lines - 1) : 0));
}

// The file as rtl::EncodeBase64 of its content, read and encoded a step at a time
// into one text made at the file's size: no copy of the whole file or of its
// encoding is made. Reading stops at the end of the file or at an error, as a read
// of it all does.
QString EncodeFileBase64(QFile& file) {
    QString text;
    text.reserve(EncodedLength(std::max<qint64>(file.size(), 0)));
    for (;;) {
        // Only the file's last step may be shorter than a whole number of lines.
        QByteArray chunk = file.read(kChunkBytes);
        while (!chunk.isEmpty() && chunk.size() < kChunkBytes) {
            const QByteArray more = file.read(kChunkBytes - chunk.size());
            if (more.isEmpty()) break;
            chunk += more;
        }
        if (chunk.isEmpty()) break;
        if (!text.isEmpty()) text += QLatin1String("\r\n");
        text += rtl::EncodeBase64(chunk);
        if (chunk.size() < kChunkBytes) break;
    }
    return text;
}

}  // namespace

QString OutgoingFileName(const QString& documentName) { return OutgoingFileNames({documentName}).first(); }

QStringList OutgoingFileNames(const QStringList& documentNames) {
    QStringList names;
    QSet<QString> taken;
    for (const QString& documentName : documentNames) {
        const QString base = SafeBase(documentName);
        QString name = FitBase(base, kPdfSuffix) + kPdfSuffix;
        for (int n = 2; taken.contains(name.toLower()); ++n) {
            const QString number = QStringLiteral(" (%1)").arg(n) + kPdfSuffix;
            name = FitBase(base, number) + number;
        }
        taken.insert(name.toLower());
        names << name;
    }
    return names;
}

std::unique_ptr<TKVEModel_Email> BuildEmail(const QString& sendTo, const QString& subject, const QString& body,
                                            const std::vector<TEmailDocument>& documents, QString& unreadable) {
    auto message = std::make_unique<TKVEModel_Email>();
    message->sendTo = sendTo;
    message->subject = subject;
    message->body = body;
    QStringList documentNames;
    for (const TEmailDocument& document : documents) documentNames << document.name;
    const QStringList attachmentNames = OutgoingFileNames(documentNames);
    for (size_t i = 0; i < documents.size(); ++i) {
        const TEmailDocument& document = documents[i];
        QFile file(document.path);
        if (!file.open(QIODevice::ReadOnly)) {
            LogMessage(ltExcept, QStringLiteral("E-mail: %1 cannot be read: %2").arg(document.path, file.errorString()));
            unreadable = document.path;
            return nullptr;
        }
        message->AddAttachment(QStringLiteral("application/pdf"), attachmentNames[qsizetype(i)], EncodeFileBase64(file));
    }
    return message;
}

// ---- the send procedure -----------------------------------------------------------------------

const std::vector<TKVESyncStage>& TDocumentEmailSend::Stages() {
    static const std::vector<TKVESyncStage> stages{kvessConnect, kvessSendEmail, kvessDisConnect};
    return stages;
}

TDocumentEmailSend::TDocumentEmailSend(TKOApplication& application, ui::Memo& status, TDocumentEmailConnection connection)
    : application(application), status(status), connection(std::move(connection)) {}

TDocumentEmailSend::~TDocumentEmailSend() {
    if (!syncThread) return;
    const bool sent = messageSent;
    ReleaseJob();
    if (!sent) ui::Dialogs::ShowMessage(kCouldNotSend);
}

void TDocumentEmailSend::ReleaseJob() {
    // Its events are detached first: nothing of the job reaches the form any more.
    if (TKVESyncThread* job = std::exchange(syncThread, nullptr)) job->CancelAndDispose(0);
}

void TDocumentEmailSend::AddLine(const QString& text) {
    QString line = text;
    line.remove(QStringLiteral("\r\n"));
    status.AppendLine(line);
    status.GoToTextEnd();
}

bool TDocumentEmailSend::Send(const QString& sendTo, const QString& subject, const QString& body,
                              const std::vector<TEmailDocument>& documents) {
    TKOSettings* settings = application.StartupObject().Settings();
    const QString url = settings ? settings->PortalURL() : QString();
    const QString user = settings ? settings->Username() : QString();
    AddLine(QStringLiteral("User: ") + user);
    AddLine(QStringLiteral("URL: ") + url);
    AddLine(QStringLiteral("Date: ") + rtl::DateTimeToStr(rtl::Now()));

    ReleaseJob();
    if (!IsValidEmailAddress(sendTo)) {
        ui::Dialogs::ShowMessage(kInvalidAddress);
        return false;
    }
    if (subject.trimmed().isEmpty()) {
        ui::Dialogs::ShowMessage(kNoSubject);
        return false;
    }
    if (body.trimmed().isEmpty()) {
        ui::Dialogs::ShowMessage(kNoBody);
        return false;
    }

    QString unreadable;
    std::unique_ptr<TKVEModel_Email> message = BuildEmail(sendTo, subject, body, documents, unreadable);
    if (!message) {
        ui::Dialogs::ShowMessage(kDocumentNotFound + unreadable);
        return false;
    }

    messageSent = false;
    syncThread = new TKVESyncThread(url, user, settings ? settings->Password() : QString(), &application);
    syncThread->maxRetryCount = 3;
    syncThread->emailData = std::move(message);
    syncThread->OnStageStart = [this](rtl::TObject*, TKVESyncStage, TKVESyncStage current, bool) {
        const QString text = StartText(current);
        if (!text.isNull()) AddLine(text);
    };
    syncThread->OnStageProgress = [this](rtl::TObject*, TKVESyncStage current, const QString& text, bool) {
        const QString prefix = ProgressPrefix(current);
        if (!prefix.isNull()) AddLine(prefix + text);
    };
    syncThread->OnStageEnd = [this](rtl::TObject*, TKVESyncStage, TKVESyncStage current, bool succeeded) {
        if (!syncThread) return;
        if (succeeded) {
            if (current == kvessSendEmail) messageSent = true;
            const QString text = EndText(current);
            if (!text.isNull()) AddLine(text);
        } else {
            AddLine(QStringLiteral("Failed: ") + syncThread->errorString);
        }
        if (OnStageEnd) OnStageEnd(current, succeeded);
    };
    syncThread->OnDone = [this](rtl::TObject*) { JobDone(); };
    syncThread->SetStages(Stages());
    if (connection.OnJobCreated) connection.OnJobCreated(*syncThread);
    syncThread->Execute();
    return true;
}

void TDocumentEmailSend::JobDone() {
    // Done is the job's last event: it is freed here.
    std::unique_ptr<TKVESyncThread> job(std::exchange(syncThread, nullptr));
    const bool succeeded = job && job->Outcome() == TKVEJobOutcome::Completed && messageSent;
    job.reset();
    if (!succeeded) ui::Dialogs::ShowMessage(kCouldNotSend);
    if (OnDone) OnDone(succeeded);
}

}  // namespace documentemail
