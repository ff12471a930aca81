#include "platform/log/Log.h"

#include "platform/log/Version.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/MainThread.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <mutex>
#include <unistd.h>

namespace logging {
namespace {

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
