#pragma once
// Logging of the whole application.
//
// Every start writes one log file <documents>/TAVO/Logs/<yymmdd_hhnnss>.log with
// every entry. The same entries (except debug and script-code entries) go to the
// debug output: a sink a test or tool installs (SetDebugOutputSink), else the
// console (the error output), which shows the warnings and errors alone (script
// errors and exceptions), so that the lines the program prints for its user are
// not buried.

#include "platform/rtl/Variant.h"

#include <QString>
#include <QVector>
#include <functional>
#include <initializer_list>

enum TLogType {
    ltScriptInfo = 0,
    ltScriptError = 1,
    ltScriptLog = 2,
    ltScriptState = 3,
    ltScriptCode = 4,
    ltInfo = 5,
    ltExcept = 6,
    ltDebug = 7,
};

// Hands a message to the logger. Never raises.
void LogMessage(TLogType logType, const QString& message);
// Formats with rtl::Format and logs the text. A format that does not fit its
// arguments is logged as it stands, with the formatting error appended.
void LogFormat(TLogType logType, const QString& format, const QVector<rtl::Variant>& args);
inline void LogFormat(TLogType logType, const QString& format, std::initializer_list<rtl::Variant> args) {
    LogFormat(logType, format, QVector<rtl::Variant>(args));
}

namespace logging {

// Event types of the logger, with their ordinals.
enum TEventType {
    etHeader = 0, etInfo = 1, etSuccess = 2, etWarning = 3, etError = 4, etCritical = 5,
    etException = 6, etDebug = 7, etTrace = 8, etDone = 9, etCustom1 = 10, etCustom2 = 11,
};

// The event type each TLogType is logged as, indexed by the TLogType ordinal.
TEventType EventTypeOf(TLogType logType);
// The name an event type shows in the log ("SCRIPT INFO", "INFO", "TAVO DEBUG", ...).
QString EventTypeName(TEventType eventType);

// Level masks: bit n set means event type n is written.
constexpr unsigned kDebugOutputMask = 0xE7F;  // all but etDebug and etTrace
constexpr unsigned kFileMask = 0x3FF;         // etHeader .. etDone
// The debug output's entries the console shows without a sink: etWarning (script
// errors) and etException.
constexpr unsigned kConsoleMask = (1u << etWarning) | (1u << etException);

// Opens the log file of this start under <documentsFolder>/TAVO/Logs (creating the
// folder) and enables the file and debug-output providers. Returns the file path.
// Raises rtl::EInOutError when the folder or file cannot be created.
QString InitializeLogging(const QString& documentsFolder);
// Closes the log file; later entries go to the debug output only.
void FinalizeLogging();
// Path of the current log file, empty before InitializeLogging.
QString CurrentLogFile();

// Replaces where debug-output entries go (all of them); an empty function restores
// the console, which shows only those of kConsoleMask.
void SetDebugOutputSink(std::function<void(const QString& line)> sink);

}  // namespace logging
