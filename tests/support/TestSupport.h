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

// The run is one of continuous integration: the CI environment variable is set and
// not empty.
bool InContinuousIntegration();
// A test that needs a fixed port of the loopback interface (one that pages address by
// number) waits up to `waitMs`, running the main thread's calls, until nothing holds
// it. Empty when it is free; else what to tell, naming the port and what `needs` it.
QString WaitForFreePort(int port, int waitMs, const QString& needs);

// The waits of one program whose tests each need a fixed port: the first waits up to
// `waitMs`; once a wait has run out, the later ones look once and do not wait (the
// program's other tests are skipped at once, not each after a wait of its own). A look
// that finds the port free gives the next one its whole wait again.
class PortWait {
public:
    PortWait(int port, int waitMs) : m_port(port), m_waitMs(waitMs) {}
    // As WaitForFreePort, with the wait this program has left.
    QString Free(const QString& needs);

private:
    int m_port;
    int m_waitMs;
    bool m_ranOut = false;
};

}  // namespace testsupport

// In a test body or SetUp: `held` is what a wait for a port told (WaitForFreePort,
// PortWait::Free); when another program holds the port, the test is skipped, and in
// continuous integration it fails; either way the message names the port.
#define KELVANE_SKIP_WHEN_PORT_HELD(held)                                \
    do {                                                                \
        const QString kelvaneHeldPort = (held);                         \
        if (!kelvaneHeldPort.isEmpty()) {                               \
            if (::testsupport::InContinuousIntegration()) {             \
                FAIL() << kelvaneHeldPort.toStdString();                \
            }                                                           \
            GTEST_SKIP() << kelvaneHeldPort.toStdString();              \
        }                                                               \
    } while (false)
