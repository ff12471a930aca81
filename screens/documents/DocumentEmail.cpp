#include "screens/documents/DocumentEmail.h"

#include "app/ApplicationObject.h"
#include "app/StartupObject.h"
#include "documents/SignableDocuments.h"
#include "model/Settings.h"
#include "platform/log/Log.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Memo.h"
#include "screens/documents/DocumentPages.h"
#include "sync/EmailModel.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cstdint>
#include <vector>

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

// Bytes read per step: whole Base64 lines of 57 bytes (76 characters).
constexpr qsizetype kLineBytes = 57;
constexpr qsizetype kLineChars = 76;
constexpr qsizetype kChunkBytes = kLineBytes * 4096;

// Characters of `bytes` bytes in Base64 lines of 76 joined by CR LF.
qsizetype EncodedLength(qint64 bytes) {
    const qint64 chars = (bytes + 2) / 3 * 4;
    const qint64 lines = (chars + kLineChars - 1) / kLineChars;
    return qsizetype(chars + (lines > 1 ? 2 * (lines - 1) : 0));
}

// The file in Base64 lines of 76 characters joined by CR LF (rtl::EncodeBase64 of
// its content), read in steps and encoded straight into the text, which is made
// once at the file's size: no copy of the whole file or of its encoding is made.
// Reading stops at the end of the file or at an error, as a read of it all does.
QString EncodeFileBase64(QFile& file) {
    static constexpr char16_t alphabet[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    QString text;
    qsizetype length = 0;
    // A file that grows while it is read makes the text grow with it.
    auto room = [&text, &length](qsizetype n) {
        if (length + n > text.size()) text.resize(std::max(length + n, text.size() + text.size() / 2));
        return reinterpret_cast<char16_t*>(text.data()) + length;
    };
    text.resize(EncodedLength(std::max<qint64>(file.size(), 0)));
    std::vector<char> chunk(static_cast<size_t>(kChunkBytes));
    bool firstLine = true;
    for (;;) {
        // Fill the chunk, so that only the file's last line is shorter than 57 bytes.
        qsizetype filled = 0;
        while (filled < kChunkBytes) {
            const qint64 got = file.read(chunk.data() + filled, kChunkBytes - filled);
            if (got <= 0) break;
            filled += qsizetype(got);
        }
        const auto* in = reinterpret_cast<const uint8_t*>(chunk.data());
        for (qsizetype at = 0; at < filled; at += kLineBytes) {
            const qsizetype n = std::min(kLineBytes, filled - at);
            char16_t* out = room((firstLine ? 0 : 2) + (n + 2) / 3 * 4);
            if (!firstLine) {
                *out++ = u'\r';
                *out++ = u'\n';
            }
            firstLine = false;
            const uint8_t* line = in + at;
            qsizetype k = 0;
            for (; k + 3 <= n; k += 3) {
                const uint32_t v = uint32_t(line[k]) << 16 | uint32_t(line[k + 1]) << 8 | line[k + 2];
                *out++ = alphabet[v >> 18];
                *out++ = alphabet[(v >> 12) & 63];
                *out++ = alphabet[(v >> 6) & 63];
                *out++ = alphabet[v & 63];
            }
            if (k < n) {
                const uint32_t v = uint32_t(line[k]) << 16 | (k + 1 < n ? uint32_t(line[k + 1]) << 8 : 0);
                *out++ = alphabet[v >> 18];
                *out++ = alphabet[(v >> 12) & 63];
                *out++ = k + 1 < n ? alphabet[(v >> 6) & 63] : u'=';
                *out++ = u'=';
            }
            length = qsizetype(out - reinterpret_cast<char16_t*>(text.data()));
        }
        if (filled < kChunkBytes) break;
    }
    text.truncate(length);
    return text;
}

}  // namespace

std::unique_ptr<TKVEModel_Email> BuildEmail(const QString& sendTo, const QString& subject, const QString& body,
                                            const std::vector<TEmailDocument>& documents, QString& unreadable) {
    auto message = std::make_unique<TKVEModel_Email>();
    message->sendTo = sendTo;
    message->subject = subject;
    message->body = body;
    for (const TEmailDocument& document : documents) {
        QFile file(document.path);
        if (!file.open(QIODevice::ReadOnly)) {
            LogMessage(ltExcept, QStringLiteral("E-mail: %1 cannot be read: %2").arg(document.path, file.errorString()));
            unreadable = document.path;
            return nullptr;
        }
        message->AddAttachment(QStringLiteral("application/pdf"), document.name + QStringLiteral(".pdf"),
                               EncodeFileBase64(file));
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
