#pragma once
// What happens to an exception that nothing caught before it would reach the event
// loop (a screen hook run by a timer, a handler of a tap, a queued call): its message
// is logged and shown in a message box, and the application keeps running. Nothing is
// saved on the way: what a half-done operation changed in memory reaches the store
// only with the next save the user causes.

#include <QString>
#include <exception>
#include <functional>

// Logs "Unhandled exception in <where>: <message>" and shows the message; `answered`
// (when given) runs once the message has been answered.
void ReportUnhandledException(const QString& where, const std::exception& error,
                              const std::function<void()>& answered = {});
// Runs `fn`, reporting what it throws (`answered` as above); true when it ended
// normally, else `message` (when given) holds the message shown.
bool RunReportingExceptions(const QString& where, const std::function<void()>& fn, QString* message = nullptr,
                            const std::function<void()>& answered = {});
