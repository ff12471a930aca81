#pragma once
// What happens to an exception that nothing caught before it would reach the event
// loop (a screen hook run by a timer, a handler of a tap, a queued call): its message
// is logged and shown in a message box, and the application keeps running. Nothing is
// saved on the way: what a half-done operation changed in memory reaches the store
// only with the next save the user causes.

#include <QString>
#include <exception>
#include <functional>

// Logs "Unhandled exception in <where>: <message>" and shows the message.
void ReportUnhandledException(const QString& where, const std::exception& error);
// Runs `fn`, reporting what it throws; true when it ended normally.
bool RunReportingExceptions(const QString& where, const std::function<void()>& fn);
