#pragma once
// Small helpers for the run-time helper tests: readable text comparisons and the
// message of an expected exception.

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace rtltest {

inline std::string S(const QString& s) { return s.toStdString(); }

// A list of texts as standard strings, so that a failed comparison prints every item.
inline std::vector<std::string> V(const QStringList& list) {
    std::vector<std::string> out;
    for (const QString& s : list) out.push_back(S(s));
    return out;
}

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
