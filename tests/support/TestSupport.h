#pragma once
// Shared fixtures for the unit tests.

#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace testsupport {

// A fresh temporary folder per test; removed afterwards.
class TempFolder {
public:
    TempFolder();
    const QString& Path() const { return m_path; }
    QString File(const QString& name) const;

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

// Runs the main thread's queued calls until `done` or `timeoutMs` elapse.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000);

}  // namespace testsupport
