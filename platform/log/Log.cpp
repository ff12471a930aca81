#include "platform/log/Log.h"

#include "platform/log/Version.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/MainThread.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <unistd.h>

namespace logging {
namespace {

// What the log folder keeps of earlier starts: logs written to within these days, and
// of those the newest that take these bytes together (a working day writes a few MB).
constexpr int kMaxLogAgeDays = 30;
constexpr qint64 kMaxLogFolderBytes = 200LL * 1024 * 1024;

constexpr TEventType kEventTypeOf[8] = {etSuccess, etWarning, etError, etCritical, etTrace, etInfo, etException, etDebug};

// One logger for the process. Entries are written synchronously under one lock,
// so lines from many threads never interleave and none is lost; the file is
// flushed after every entry.
struct Logger {
    std::mutex mutex;
    FILE* file = nullptr;
    QString path;
    std::function<void(const QString&)> debugSink;
};

Logger& L() {
    static Logger logger;
    return logger;
}

QString EntryLine(TEventType type, const QString& message) {
    thread_local const long long threadId = static_cast<long long>(gettid());
    const QString stamp = rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss.zzz"), rtl::Now());
    return QStringLiteral("%1 [%2] %3 [ThreadId: %4]")
        .arg(stamp, EventTypeName(type), message, QString::number(threadId));
}

void Write(TEventType type, const QString& message) {
    const unsigned bit = 1u << static_cast<unsigned>(type);
    const QString line = EntryLine(type, message);
    Logger& l = L();
    std::lock_guard lock(l.mutex);
    if (l.file && (kFileMask & bit)) {
        const QByteArray bytes = line.toUtf8() + '\n';
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), l.file);
        std::fflush(l.file);
    }
    if (kDebugOutputMask & bit) {
        if (l.debugSink)
            l.debugSink(line);
        else if (kConsoleMask & bit) {
            const QByteArray bytes = line.toUtf8() + '\n';
            std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
        }
    }
}

// The logs of earlier starts in `folder` (named as the logger names them), the
// current one left out, removed when older than kMaxLogAgeDays (their last entry, the
// file's time), then the oldest until the rest take at most kMaxLogFolderBytes
// together. A log that cannot be removed stays and the current log says so.
void RemoveOldLogs(const QString& folder, const QString& current) {
    static const QRegularExpression logName(QStringLiteral("^\\d{6}_\\d{6}\\.log$"));
    QFileInfoList logs;
    qint64 total = 0;
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!logName.match(info.fileName()).hasMatch()) continue;
        total += info.size();
        if (info.absoluteFilePath() != QFileInfo(current).absoluteFilePath()) logs << info;
    }
    std::sort(logs.begin(), logs.end(), [](const QFileInfo& a, const QFileInfo& b) {
        const QDateTime ta = a.lastModified(), tb = b.lastModified();
        return ta != tb ? ta < tb : a.fileName() < b.fileName();
    });
    // The clock's time, which tests set.
    const rtl::TDateTime now = rtl::NowUtc();
    int removed = 0;
    qint64 removedBytes = 0;
    for (const QFileInfo& log : logs) {
        const rtl::TDateTime written = rtl::TDateTime(log.lastModified().toMSecsSinceEpoch()) / 86400000.0 + 25569.0;
        if (now - written <= kMaxLogAgeDays && total <= kMaxLogFolderBytes) break;
        QFile file(log.absoluteFilePath());
        if (file.remove()) {
            ++removed;
            removedBytes += log.size();
            total -= log.size();
        } else {
            Write(etException, QStringLiteral("The old log %1 cannot be removed: %2").arg(log.fileName(), file.errorString()));
        }
    }
    if (removed > 0)
        Write(etInfo, QStringLiteral("Old logs removed: %1 of %2 bytes (older than %3 days, or the oldest beyond %4 MB)")
                          .arg(removed)
                          .arg(removedBytes)
                          .arg(kMaxLogAgeDays)
                          .arg(kMaxLogFolderBytes / (1024 * 1024)));
}

}  // namespace

TEventType EventTypeOf(TLogType logType) {
    const int i = static_cast<int>(logType);
    return (i >= 0 && i < 8) ? kEventTypeOf[i] : etInfo;
}

QString EventTypeName(TEventType eventType) {
    switch (eventType) {
        case etHeader: return QStringLiteral("HEADER");
        case etInfo: return QStringLiteral("INFO");
        case etSuccess: return QStringLiteral("SCRIPT INFO");
        case etWarning: return QStringLiteral("SCRIPT ERROR");
        case etError: return QStringLiteral("SCRIPT LOG");
        case etCritical: return QStringLiteral("SCRIPT STATE");
        case etException: return QStringLiteral("EXCEPT");
        case etDebug: return QStringLiteral("TAVO DEBUG");
        case etTrace: return QStringLiteral("SCRIPT CODE");
        case etDone: return QStringLiteral("DONE");
        case etCustom1: return QStringLiteral("CUSTOM1");
        case etCustom2: return QStringLiteral("CUSTOM2");
    }
    return QString();
}

QString InitializeLogging(const QString& documentsFolder) {
    const QString folder = rtl::PathCombine(documentsFolder, QStringLiteral("TAVO/Logs"));
    rtl::ForceDirectories(folder);
    const QString name = rtl::FormatDateTime(QStringLiteral("yymmdd_hhnnss"), rtl::Now()) + QStringLiteral(".log");
    const QString path = rtl::PathCombine(folder, name);
    // Append: a second start within the same second keeps the first start's entries.
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "abe");
    if (!file) throw rtl::EInOutError(QStringLiteral("Cannot open log file ") + path);
    {
        Logger& l = L();
        std::lock_guard lock(l.mutex);
        if (l.file) std::fclose(l.file);
        l.file = file;
        l.path = path;
    }
    Write(etHeader, QStringLiteral("Log started, version ") + GetAppVersion());
    RemoveOldLogs(folder, path);
    // Exceptions escaping calls queued onto the main thread end up in the log.
    rtl::MainThread::SetExceptionHandler([](const std::exception& e) {
        LogMessage(ltExcept, QStringLiteral("Exception in queued call: ") + QString::fromUtf8(e.what()));
    });
    return path;
}

void FinalizeLogging() {
    Logger& l = L();
    std::lock_guard lock(l.mutex);
    if (l.file) std::fclose(l.file);
    l.file = nullptr;
    l.path.clear();
}

QString CurrentLogFile() {
    Logger& l = L();
    std::lock_guard lock(l.mutex);
    return l.path;
}

void SetDebugOutputSink(std::function<void(const QString&)> sink) {
    Logger& l = L();
    std::lock_guard lock(l.mutex);
    l.debugSink = std::move(sink);
}

}  // namespace logging

void LogMessage(TLogType logType, const QString& message) {
    logging::Write(logging::EventTypeOf(logType), message);
}

void LogFormat(TLogType logType, const QString& format, const QVector<rtl::Variant>& args) {
    QString text;
    try {
        text = rtl::Format(format, args);
    } catch (const rtl::Exception& e) {
        text = format + QStringLiteral(" [") + e.Message() + QStringLiteral("]");
    }
    LogMessage(logType, text);
}
