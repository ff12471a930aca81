/*
 * Turns an exception into a log line and a message box, either directly or by running a function
 * under a catch-all that passes what it caught to the same report.
 */
#include "app/UnhandledException.h"

#include "platform/log/Log.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/Dialogs.h"

namespace {

using rtl::MessageOf;

}  // namespace

void ReportUnhandledException(const QString& where, const std::exception& error,
                              const std::function<void()>& answered) {
    const QString message = MessageOf(error);
    LogMessage(ltExcept, QStringLiteral("Unhandled exception in %1: %2").arg(where, message));
    // Captures a copy, since the box may be answered after the caller's function object is gone.
    ui::Dialogs::ShowMessage(message, [answered](ui::TModalResult) {
        if (answered) answered();
    });
}

bool RunReportingExceptions(const QString& where, const std::function<void()>& fn, QString* message,
                            const std::function<void()>& answered) {
    const auto report = [&](const std::exception& e) {
        if (message) *message = MessageOf(e);
        ReportUnhandledException(where, e, answered);
    };
    try {
        fn();
        return true;
    } catch (const std::exception& e) {
        report(e);
    } catch (...) {
        // Something thrown that is no std::exception carries no readable text, so a fixed one
        // stands in.
        report(std::runtime_error("unknown exception"));
    }
    return false;
}
