#pragma once
// Collects the log's lines for the life of the object (tests of code that logs).
// Header-only: only tests that link the model layer include it.

#include "platform/log/Log.h"

#include <QRegularExpression>
#include <QStringList>
#include <memory>
#include <mutex>

namespace testsupport {

class LogCapture {
public:
    LogCapture() : m_state(std::make_shared<State>()) {
        logging::SetDebugOutputSink([state = m_state](const QString& line) {
            std::lock_guard lock(state->mutex);
            state->lines << line;
        });
    }
    ~LogCapture() { logging::SetDebugOutputSink(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Every line as the log wrote it.
    QStringList Lines() const {
        std::lock_guard lock(m_state->mutex);
        return m_state->lines;
    }
    // The lines holding `text`.
    QStringList LinesWith(const QString& text) const { return Lines().filter(text); }
    // The messages of the information lines, without time stamp, kind and thread.
    QStringList InfoMessages() const {
        static const QRegularExpression entry(QStringLiteral("^\\S+ \\S+ \\[INFO\\] (.*) \\[ThreadId: \\d+\\]$"),
                                              QRegularExpression::DotMatchesEverythingOption);
        QStringList messages;
        for (const QString& line : Lines()) {
            const QRegularExpressionMatch m = entry.match(line);
            if (m.hasMatch()) messages << m.captured(1);
        }
        return messages;
    }
    void Clear() {
        std::lock_guard lock(m_state->mutex);
        m_state->lines.clear();
    }

private:
    // Shared with the sink, which a thread may still be calling while the capture ends.
    struct State {
        std::mutex mutex;
        QStringList lines;
    };
    std::shared_ptr<State> m_state;
};

}  // namespace testsupport
