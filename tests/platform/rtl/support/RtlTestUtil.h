#pragma once
// Small helpers for the run-time helper tests: readable text comparisons and the
// message of an expected exception.

#include <QString>
#include <string>

namespace rtltest {

inline std::string S(const QString& s) { return s.toStdString(); }

// Runs `f` and returns the message of the exception of type E it throws, or a
// marker when it throws nothing. Other exception types propagate and fail the test.
template <typename E, typename F>
std::string ThrownMessage(F&& f) {
    try {
        f();
    } catch (const E& e) {
        return e.Message().toStdString();
    }
    return "<no exception>";
}

}  // namespace rtltest
