#include "app/UnhandledException.h"

#include "platform/log/Log.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/Dialogs.h"

namespace {

using rtl::MessageOf;

}  // namespace

void ReportUnhandledException(const QString& where, const std::exception& error) {
    const QString message = MessageOf(error);
    LogMessage(ltExcept, QStringLiteral("Unhandled exception in %1: %2").arg(where, message));
    ui::Dialogs::ShowMessage(message);
}

bool RunReportingExceptions(const QString& where, const std::function<void()>& fn) {
    try {
        fn();
        return true;
    } catch (const std::exception& e) {
        ReportUnhandledException(where, e);
    } catch (...) {
        ReportUnhandledException(where, std::runtime_error("unknown exception"));
    }
    return false;
}
