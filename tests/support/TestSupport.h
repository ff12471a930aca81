#pragma once
// Shared fixtures for the unit tests.

#include "tests/support/QtPrinters.h"

#include <QByteArray>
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

// A fresh temporary folder set as the application's documents folder for the life
// of the object; the previous one is restored after. With `subfolder`, that folder
// inside it (not made) is the documents folder instead.
class TempDocuments {
public:
    explicit TempDocuments(const QString& subfolder = QString());
    ~TempDocuments();
    TempDocuments(const TempDocuments&) = delete;
    TempDocuments& operator=(const TempDocuments&) = delete;
    const QString& Path() const { return m_path; }

private:
    TempFolder m_folder;
    QString m_path;
    QString m_previous;
};

// Sets the process time zone (TZ) for the life of the object; the setting it found
// comes back afterwards. A fixture that derives from it offers SetZone to its tests.
class TimeZoneOverride {
public:
    TimeZoneOverride();
    ~TimeZoneOverride();
    TimeZoneOverride(const TimeZoneOverride&) = delete;
    TimeZoneOverride& operator=(const TimeZoneOverride&) = delete;
    // Sets an IANA zone such as "America/New_York"; fails the test when the system
    // has no data for it.
    void SetZone(const char* zone);

private:
    bool m_hadTz;
    QByteArray m_previous;
};

// Runs the main thread's queued calls until `done` or `timeoutMs` elapse.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000);

}  // namespace testsupport
